// Entry point of the window module, looked up by name when the program
// starts without --batch.
#include "ui/window_main.h"

// Nothing of C++ crosses into the program, which carries a C++ runtime of
// its own: what the window throws ends here, as the program's own catch
// would end it.
extern "C" __attribute__((visibility("default"))) int lintrova_run_window(int argc, char** argv) {
  try {
    return lintrova::ui::RunWindow(argc, argv);
  } catch (...) {
    return 2;
  }
}
