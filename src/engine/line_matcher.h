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
  friend class MatchCarry;
  friend class ResumedSets;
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

// What one compare set's matcher leaves for the next. A set that the first
// sweep cuts short is read again from the cut: most of the next set's lines
// are lines of this one, with the same texts (the feed hands out the same
// entries). Each distinct text gets a number, kept per line; the next set
// looks up only the lines it has not seen, and finds what EqualOldLines
// finds (the lowest equal Old line, the next equal one) from the numbers.
class MatchCarry {
 public:
  // For a set that the feeds gave without Dp lines, after a set that was
  // cut short or whose numbers this one shares: fills `equal` and `first`
  // as EqualOldLines::Build does, and gives each New line its lowest equal
  // Old line in Partner, as LowestOfEach does. False when it does not
  // apply; the numbers are then forgotten.
  bool Find(const CompareRun& run, std::vector<TLineEntry>& N, int32_t newCount, const std::vector<TLineEntry>& O,
            int32_t oldCount, int32_t oldEnd, EqualOldLines& equal, std::vector<int32_t>& first);
  // The first sweep kept the New lines up to `kept` of `count`.
  void NoteCut(int32_t kept, int32_t count) { cutShort_ = kept < count / 2; }
  // Whether the set before was cut short.
  bool CutShort() const { return cutShort_; }
  // A set matched some other way: the numbers kept no longer describe it.
  void Forget() { new_.count = old_.count = 0; }

 private:
  struct Slot {
    int16_t key = 0;
    int16_t keyLength = -1;  // -1: empty
    // The last line of each side given this number; the text is compared
    // through it while it is in the set (none: 0).
    int32_t lastNew = 0, lastOld = 0;
  };
  struct Side {
    int32_t first = 0;  // line number in the file of entry 1
    int32_t count = 0;
    std::vector<int32_t> id;       // per entry 1..count
    std::vector<const char*> text; // the entry's Text, to know it is the same line
    std::vector<uint32_t> key;      // and its key and key length
  };
  static uint32_t KeyOf(const TLineEntry& E) {
    return static_cast<uint16_t>(E.Key) | static_cast<uint32_t>(static_cast<uint16_t>(E.KeyLength)) << 16;
  }
  void Reset(std::size_t lines);
  int32_t Number(const TLineEntry& E, bool isNew, int32_t line, const std::vector<TLineEntry>& N,
                 const std::vector<TLineEntry>& O);
  // Numbers of the lines of one side: those of the set before where the
  // entry is the same, looked up otherwise. False when a kept entry changed.
  bool Carry(Side& side, const std::vector<TLineEntry>& table, int32_t first, int32_t count,
             std::vector<int32_t>& ids) const;

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  Side new_, old_;
  std::vector<int32_t> head_;
  std::vector<uint32_t> stamp_;
  uint32_t set_ = 0;
  bool cutShort_ = false;
  // The current set's first lines and counts, for Number.
  int32_t newFirst_ = 0, newCount_ = 0, oldFirst_ = 0, oldCount_ = 0;
  std::vector<int32_t> newIds_, oldIds_;
};

// Walks n's bucket (linked through Partner, ascending, ended by oldEnd) to the
// first Old line equal to n and links the equal Old lines after it through
// SameTextLink unless that was done before. Returns that line, or oldEnd.
int32_t LinkEqualOldLines(std::vector<TLineEntry>& N, std::vector<TLineEntry>& O,
                          const std::vector<int32_t>& keyHash, int32_t n, int32_t oldEnd);

// Links the Old lines equal to b, its lowest, through SameTextLink unless
// that was done before, as a walk of n's bucket from b does. Returns b.
int32_t LinkEqualOldLines(std::vector<TLineEntry>& O, const EqualOldLines& equal, int32_t b, int32_t oldEnd);

class ResumedSets;

// With `carry`, the sets of one run share what their matchers found (see
// MatchCarry). With `resumed` holding the set, its lines are read through
// the window, and the set's tables are filled for the listing at the end.
void FindMatchingLines(CompareRun& run, MatchCarry* carry = nullptr, ResumedSets* resumed = nullptr);

}  // namespace lintrova
