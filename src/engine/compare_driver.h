// The sequential compare from the option decoding to the result text.
#pragma once

#include <string>

#include "engine/compare_result.h"
#include "engine/run_context.h"

namespace lintrova {

inline constexpr int32_t kRunErrorOpen = 8;            // an input file could not be opened
inline constexpr int32_t kRunErrorInvalidNumber = 16;  // an option text is not a valid number
inline constexpr int32_t kRunErrorFileChanged = 32;    // an input file changed during the run

// Runs one compare (the line-list compare when Clnc is ticked is dispatched by
// the caller). Fills resultText (at most 70 characters) and returns what the
// run came to; RunError is left on the run as well. On kInvalidNumber nothing
// was compared and nothing was listed; the message was shown through the host.
CompareOutcome RunCompare(CompareRun& run, std::string& resultText);

// Steps of RunCompare, shared with the line-list compare.
void PrepareRun(CompareRun& run);
void ComparePasses(CompareRun& run);
CompareOutcome ResultMessage(CompareRun& run, std::string& resultText, std::size_t maxLength);
void FreeLineTexts(CompareRun& run);

}  // namespace lintrova
