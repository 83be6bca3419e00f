// Moved-line detection among the lines the sequential matcher left unpaired.
#pragma once

#include <vector>

#include "engine/line_matcher.h"

namespace lintrova {

// Takes over the matcher's key table and run list.
void FindMovedLines(CompareRun& run, std::vector<int32_t>& keyHashTable, TRunList& runList);

}  // namespace lintrova
