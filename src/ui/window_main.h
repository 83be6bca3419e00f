// Start-up of the window program.
#pragma once

namespace lintrova::ui {

// Creates the application, the main window (which reads the settings file
// and takes the New and Old names from the command line), then the viewers,
// and runs the message loop until the main window closes.
int RunWindow(int argc, char** argv);

}  // namespace lintrova::ui
