// Start-up: --batch runs one compare without a window; everything else is
// for the window.
#include <cstdio>
#include <cstring>
#include <vector>

#include "batch/batch_main.h"

int main(int argc, char** argv) {
  try {
    static char programName[] = "lintrova";
    std::vector<char*> rest;
    rest.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : programName);
    bool batch = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
      if (!optionsEnded && std::strcmp(argv[i], "--") == 0) optionsEnded = true;
      // Only the first one: a later "--batch" may be an option's value.
      if (!batch && !optionsEnded && std::strcmp(argv[i], "--batch") == 0) {
        batch = true;
        continue;
      }
      rest.push_back(argv[i]);
    }
    rest.push_back(nullptr);
    if (batch) return lintrova::RunBatch(static_cast<int>(rest.size() - 1), rest.data());
    std::fputs("lintrova: the window is not available in this build; use --batch (see --help).\n", stderr);
  } catch (...) {
  }
  return 2;
}
