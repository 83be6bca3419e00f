// The headless compare: lintrova --batch [OPTIONS] NEW OLD.
#pragma once

namespace lintrova {

// argv holds the program name and the arguments without "--batch". Returns
// the exit status: 0 equivalent files, 1 differences, 2 trouble.
int RunBatch(int argc, char** argv);

}  // namespace lintrova
