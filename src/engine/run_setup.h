// The start of a run: the host's options decoded into the run record and
// both input files opened.
#pragma once

#include <cstdint>

#include "engine/run_context.h"

namespace lintrova {

inline constexpr int32_t kRunErrorOpen = 8;            // an input file could not be opened
inline constexpr int32_t kRunErrorInvalidNumber = 16;  // an option text is not a valid number
inline constexpr int32_t kRunErrorFileChanged = 32;    // an input file changed during the run

// Resets the run, opens both files and decodes the options. Leaves RunError
// at kRunErrorOpen (the files that opened stay open) or at
// kRunErrorInvalidNumber (both closed, the message shown through the host).
void PrepareRun(CompareRun& run);
// The line texts of the set just listed are done with.
void FreeLineTexts(CompareRun& run);

}  // namespace lintrova
