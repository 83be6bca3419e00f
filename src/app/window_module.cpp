// Entry point of the window module, looked up by name when the program
// starts without --batch.
#include "ui/window_main.h"

extern "C" __attribute__((visibility("default"))) int lintrova_run_window(int argc, char** argv) {
  return lintrova::ui::RunWindow(argc, argv);
}
