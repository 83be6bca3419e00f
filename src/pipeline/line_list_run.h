// The line-list compare from the option decoding to the result text.
#pragma once

#include <string>

#include "engine/compare_result.h"
#include "engine/run_context.h"

namespace lintrova {

// The whole compare: options, files and lists, the pass, the result text
// (at most 70 characters). RunError is left on the run as well.
CompareOutcome RunLineListCompare(CompareRun& run, std::string& resultText);

void LineListPasses(CompareRun& run);

}  // namespace lintrova
