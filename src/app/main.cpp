// Start-up: --batch runs one compare without a window; everything else is
// for the window.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "batch/batch_main.h"
#ifdef LINTROVA_HAVE_GUI
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "ui/window_main.h"

// Where the installed module lies, relative to the program's folder.
#ifndef LINTROVA_MODULE_FROM_BIN
#define LINTROVA_MODULE_FROM_BIN "../lib/lintrova"
#endif
#endif

int main(int argc, char** argv) {
  // Every compare set allocates and frees its working tables; handing the
  // heap's top back to the system after each set and faulting it in again
  // for the next one cost a tenth of a large compare.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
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
    // Usage and version are the same with or without --batch; for the window
    // they win over whatever else is on the command line, Qt's options included.
    for (std::size_t i = 1; i + 1 < rest.size(); ++i) {
      if (std::strcmp(rest[i], "--") == 0) break;
      if (std::strcmp(rest[i], "--help") == 0 || std::strcmp(rest[i], "--version") == 0) {
        char* only[] = {rest[0], rest[i], nullptr};
        return lintrova::RunBatch(2, only);
      }
    }
#ifdef LINTROVA_HAVE_GUI
    // Without any display Qt would abort; say what to do instead.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((platform == nullptr || *platform == 0) && (display == nullptr || *display == 0) &&
        (wayland == nullptr || *wayland == 0)) {
      std::fputs(lintrova::ui::kNoDisplayMessage, stderr);
      return 2;
    }
    // The module is taken only from places fixed relative to the program's
    // real path (never from the library search path): beside it, as in the
    // build tree, or in its installed folder.
    std::string self(4096, '\0');
    const ssize_t got = readlink("/proc/self/exe", self.data(), self.size() - 1);
    self.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    // Without the real path (no /proc) no place is tried: a bare name would
    // be looked up in the current folder or the library search path.
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    const std::string places[] = {folder + "lintrova-window.so",
                                  folder + LINTROVA_MODULE_FROM_BIN "/lintrova-window.so"};
    const std::string* module = nullptr;
    for (const std::string& place : places) {
      if (!folder.empty() && access(place.c_str(), F_OK) == 0) {
        module = &place;
        break;
      }
    }
    if (module == nullptr) {
      std::fprintf(stderr,
                   "lintrova: the window could not be loaded (no lintrova-window.so beside the program "
                   "or at %s); use --batch (see --help).\n",
                   places[1].c_str());
      return 2;
    }
    void* handle = dlopen(module->c_str(), RTLD_NOW | RTLD_LOCAL);
    using RunWindowFn = int (*)(int, char**);
    auto run = handle ? reinterpret_cast<RunWindowFn>(dlsym(handle, "lintrova_run_window")) : nullptr;
    if (run == nullptr) {
      const char* why = dlerror();
      std::fprintf(stderr, "lintrova: the window could not be loaded (%s); use --batch (see --help).\n",
                   why ? why : module->c_str());
      return 2;
    }
    return run(argc, argv);
#else
    std::fputs("lintrova: the window is not available in this build; use --batch (see --help).\n", stderr);
#endif
  } catch (...) {
  }
  return 2;
}
