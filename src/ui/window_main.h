// Start-up of the window program.
#pragma once

namespace lintrova::ui {

// Said, with exit status 2, when there is no display to open the window on:
// none named, or one named that does not answer.
inline constexpr const char* kNoDisplayMessage =
    "lintrova: no display to open the window on; use --batch for a compare without a window (see --help).\n";

// Creates the application, the main window (which reads the settings file
// and takes the New and Old names from the command line), then the viewers,
// and runs the message loop until the main window closes.
int RunWindow(int argc, char** argv);

}  // namespace lintrova::ui
