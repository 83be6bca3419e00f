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

// The non-Dp Old lines grouped by compare text: the lowest line of each text
// and, per line, the next higher line of the same text. A key bucket holds
// every line of a text in ascending order too, so the answers are the
// bucket walk's; this finds them without walking the other texts that share
// the bucket, which grow with the set.
class EqualOldLines {
 public:
  // With `first`, also gives each non-Dp Old line the lowest line of its
  // text (0 for Dp lines).
  void Build(const std::vector<TLineEntry>& O, int32_t oldCount, int32_t oldEnd,
             std::vector<int32_t>* first = nullptr);
  // The lowest Old line equal to E, or oldEnd.
  int32_t Lowest(const TLineEntry& E) const;
  // Lowest() of each non-Dp New line 1..count, left in its Partner (which
  // the matcher's setup sets next), looked up a few lines ahead of use so
  // that the table's cache misses overlap.
  void LowestOfEach(std::vector<TLineEntry>& N, int32_t count) const;
  int32_t Next(int32_t o) const { return next_[static_cast<std::size_t>(o)]; }

 private:
  struct Slot {
    const char* text;
    int32_t head;  // lowest line of the text; 0: empty
    int16_t key;
    int16_t keyLength;
  };
  std::size_t Home(uint64_t hash) const {
    return static_cast<std::size_t>(((hash >> 32) * slots_.size()) >> 32);
  }
  int32_t Find(const TLineEntry& E, std::size_t i) const;

  int32_t oldEnd_ = 0;
  std::vector<Slot> slots_;
  std::vector<int32_t> next_;  // line -> next equal line, or oldEnd
};

// Walks n's bucket (linked through Partner, ascending, ended by oldEnd) to the
// first Old line equal to n and links the equal Old lines after it through
// SameTextLink unless that was done before. Returns that line, or oldEnd.
int32_t LinkEqualOldLines(std::vector<TLineEntry>& N, std::vector<TLineEntry>& O,
                          const std::vector<int32_t>& keyHash, int32_t n, int32_t oldEnd);

// Links the Old lines equal to b, its lowest, through SameTextLink unless
// that was done before, as a walk of n's bucket from b does. Returns b.
int32_t LinkEqualOldLines(std::vector<TLineEntry>& O, const EqualOldLines& equal, int32_t b, int32_t oldEnd);

void FindMatchingLines(CompareRun& run);

}  // namespace lintrova
