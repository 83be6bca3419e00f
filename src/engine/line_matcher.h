// Pairs the lines of the two line tables of one compare set in blocks of
// equal lines, longest first.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/run_context.h"

namespace lintrova {

struct RunRecord {
  int32_t Pairs = 0;
  int32_t NewFirst = 0;
  int32_t OldFirst = 0;
  int32_t NewLast = 0;
  int32_t OldLast = 0;
};

// Slots 1..9 hold runs; 10 and 11 take the end marker behind a full list.
struct TRunList {
  RunRecord Slot[12];
  int32_t Count = 0;
};

inline constexpr int32_t kKeyHashEntries = 8192;

void FindMatchingLines(CompareRun& run);

}  // namespace lintrova
