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

// Enters a run of `pairs` pairs above the list's threshold: the count rises
// up to 9, the slot behind the last used one becomes the end marker, and the
// run goes before the first shorter run (a run of one pair goes last).
// Returns its slot, whose Pairs is set; the caller fills in the lines.
RunRecord& EnterRunList(TRunList& list, int32_t pairs);

// Fills the key table: every non-Dp Old line joins the bucket of its key, in
// increasing order through Partner, with SameTextLink not linked yet.
void FillKeyHashTable(std::vector<int32_t>& keyHash, std::vector<TLineEntry>& O, int32_t oldCount, int32_t oldEnd);

// Walks n's bucket (linked through Partner, ascending, ended by oldEnd) to the
// first Old line equal to n and links the equal Old lines after it through
// SameTextLink unless that was done before. Returns that line, or oldEnd.
int32_t LinkEqualOldLines(std::vector<TLineEntry>& N, std::vector<TLineEntry>& O,
                          const std::vector<int32_t>& keyHash, int32_t n, int32_t oldEnd);

void FindMatchingLines(CompareRun& run);

}  // namespace lintrova
