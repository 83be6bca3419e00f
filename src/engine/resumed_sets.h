// Compare sets read again after the matcher cut the set before short.
//
// When the runs between changes are all about as long, the first sweep keeps
// the first nine it finds and the set is cut after them: the next set holds
// nearly the same lines again, a few dozen further on. Rebuilding the tables
// of a whole set for each such step costs the set's size every few dozen
// lines. Here the lines of both files stay in a window that slides with the
// sets: the texts keep their numbers, and what the matcher's setup would give
// each line (its lowest equal Old line, the next equal one, its key bucket's
// next line, whether it can be paired at all) follows from per-text chains
// kept up to date as lines enter and leave. The matcher reads a set's lines
// through LazyLines, which makes each entry when it is first asked for, so a
// set costs about the lines the matcher looks at.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/line_feed.h"
#include "engine/run_context.h"

namespace lintrova {

class ResumedSets;
class EqualOldLines;

// Set bits over lines (whether each can be paired), and the longest row of
// set bits over a stretch of them, found a word at a time.
class PairedBits {
 public:
  void Reset(int32_t lines) { bits_.assign(static_cast<std::size_t>(lines) / 64 + 2, 0); }
  void Set(int32_t i, bool paired) {
    const uint64_t bit = uint64_t{1} << (i & 63);
    uint64_t& w = bits_[static_cast<std::size_t>(i) >> 6];
    w = paired ? w | bit : w & ~bit;
  }
  bool Get(int32_t i) const { return (bits_[static_cast<std::size_t>(i) >> 6] >> (i & 63)) & 1; }
  // The first of the row of set bits that ends at i (i itself set), not
  // before `from`.
  int32_t RowStart(int32_t i, int32_t from) const;
  // The longest row of set bits within [from, to).
  int32_t Most(int32_t from, int32_t to) const;
  // Bits [from, from + count) moved down to [0, count), the rest cleared.
  void MoveDown(int32_t from, int32_t count);

 private:
  std::vector<uint64_t> bits_;
};

// One side's line table of a resumed set, made an entry at a time: what the
// feed stored for the line with the matcher's setup applied. Entries from
// `cleared` on read as empty, as a cut leaves them.
class LazyLines {
 public:
  TLineEntry& operator[](int32_t k) {
    const auto i = static_cast<std::size_t>(k);
    if (stamp_.get()[i] != set_) Make(k);
    return entries_.get()[i];
  }
  const TLineEntry& operator[](int32_t k) const { return const_cast<LazyLines&>(*this)[k]; }
  // Entries from k on are empty from now on.
  void ClearFrom(int32_t k);
  // Anchors are set only by the matcher, which says so here: the first
  // entry from k on with Anchor set is then found without making the
  // entries between.
  void NoteAnchor(int32_t k);
  int32_t FirstAnchorFrom(int32_t k) const;

 private:
  friend class ResumedSets;
  void Start(int32_t count);
  void Make(int32_t k);

  ResumedSets* owner_ = nullptr;
  bool isNew_ = true;
  int32_t count_ = 0;    // lines of the set
  int32_t cleared_ = 0;  // first empty entry
  uint32_t set_ = 0;
  std::vector<int32_t> made_;     // entries made for this set
  std::vector<int32_t> anchors_;  // noted anchors, ascending
  // Only the entries the matcher asks for are written, the first lines of
  // the set as a rule: the rest of the memory is never touched.
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<TLineEntry, Free> entries_;
  std::size_t entryCount_ = 0;
  std::unique_ptr<uint32_t, Free> stamp_;
};

class ResumedSets {
 public:
  ResumedSets();
  ResumedSets(const ResumedSets&) = delete;
  ResumedSets& operator=(const ResumedSets&) = delete;

  // Whether the next set of `run` can be read this way: taken from the
  // feeds, after a set the matcher cut short, without Dp options or moved
  // lines, with a set size the window holds.
  static bool Suits(const CompareRun& run, bool afterShortCut);

  // Before the Takes of a set that starts at these lines (from 0): the
  // lines before them leave the window.
  void Begin(int32_t newStart, int32_t oldStart, int32_t limit);
  // The reading of one side of the set, from the start given to Begin:
  // takes up to `limit` lines of `feed` into the window, leaving F as
  // taking them into a table would. Returns the count.
  int32_t Take(bool isNew, TInputFile& F, LineFeed& feed, int32_t start, int32_t limit);
  // After both Takes: the window holds the set, and the tables are ready.
  void Slide();

  // True at most every few milliseconds.
  bool TimeToLook();
  // Whether the set in `run` is the one the window holds.
  bool Holds(const CompareRun& run) const;
  LazyLines& NewLines() { return newLines_; }
  LazyLines& OldLines() { return oldLines_; }
  // Number of the text of line k (from 1) of the set.
  int32_t NewText(int32_t k) const { return new_.id[Index(new_, new_.start + k - 1)]; }
  int32_t OldText(int32_t k) const { return old_.id[Index(old_, old_.start + k - 1)]; }
  // How many lines of the same text follow on from line k (k among them),
  // or lead up to it, within the set.
  int32_t NewSameAhead(int32_t k) const { return SameAhead(new_, k); }
  int32_t OldSameAhead(int32_t k) const { return SameAhead(old_, k); }
  int32_t NewSameBehind(int32_t k) const { return SameBehind(new_, k); }
  int32_t OldSameBehind(int32_t k) const { return SameBehind(old_, k); }
  // For the first sweep's end: from New rank r on, the longest stretch of
  // New lines that each have an equal Old line in the set; the longest
  // stretch of Old lines that each have an equal New line.
  int32_t NewStretchFrom(int32_t r) const;
  int32_t OldStretchMost() const;
  // The set's tables as the listing reads them: entries 0 to the (maybe
  // lowered) line count and the end-of-set entry behind it.
  void Deliver(CompareRun& run);
  // Or, for a set to be matched in its tables: its lines as read.
  void DeliverAsRead(CompareRun& run);
  // For the set delivered as read, what EqualOldLines and the lowest
  // equal Old line of each New line (left in its Partner) would give,
  // from the texts' numbers: no line is looked up again.
  void FindEqualLines(std::vector<TLineEntry>& N, EqualOldLines& equal, std::vector<int32_t>& first) const;
  // Frees the window's arrays once the last set has taken what it needs
  // from them: that set's matcher then finds pages already faulted in. A
  // set after it would start the window afresh.
  void Release();

 private:
  friend class LazyLines;
  static constexpr int32_t kNone = -1;

  struct Side {
    int32_t base = 0;             // line of index 0 of the arrays
    int32_t start = 0, end = 0;   // the lines [start, end) are in the window
    // Written as each line enters, before anything reads them: not
    // cleared beforehand.
    std::unique_ptr<const LineFeed::Line*[]> entry;
    std::unique_ptr<int32_t[]> id;
    std::unique_ptr<int32_t[]> nextSame;    // next line of this side with the same text
    std::unique_ptr<int32_t[]> nextBucket;  // Old: next line with the same key bucket
    // Lines of one text in a row: where the row containing a line starts
    // (not before the arrays' first line), and, at its start, where it ends.
    std::unique_ptr<int32_t[]> rowStart, rowEnd;
    PairedBits paired;
    int32_t count = 0;  // lines of the current set
  };
  struct Text {
    int16_t key = 0;
    int16_t keyLength = 0;
    int32_t headNew = kNone, lastNew = kNone, headOld = kNone, lastOld = kNone;
  };

  static std::size_t Index(const Side& s, int32_t line) { return static_cast<std::size_t>(line - s.base); }
  static int32_t SameAhead(const Side& s, int32_t k) {
    const int32_t line = s.start + k - 1;
    return MinInt(s.rowEnd[Index(s, s.rowStart[Index(s, line)])], s.start + s.count) - line;
  }
  static int32_t SameBehind(const Side& s, int32_t k) {
    const int32_t line = s.start + k - 1;
    return line - MaxInt(s.rowStart[Index(s, line)], s.start) + 1;
  }
  void Reset(int32_t limit);
  void Rebase(Side& s);
  // The lines of one side before `start` leave the window.
  template <bool isNew>
  void LeaveBefore(int32_t start);
  template <bool isNew>
  void Enter(Side& s, const LineFeed::Line* entry);
  template <bool isNew>
  int32_t TakeLines(TInputFile& F, LineFeed& feed, int32_t held, int32_t limit);
  int32_t Number(const LineFeed::Line& line);
  // The paired bits of the lines of one side's chain of equal lines from
  // `head` on.
  void SetChainPaired(bool isNew, int32_t head, bool paired);
  // The texts still in the window numbered again from 0, the table made
  // anew from them.
  void Compact();

  int32_t limit_ = 0;
  int32_t capacity_ = 0;  // lines the arrays hold
  Side new_, old_;
  // The texts by number, in the order they were first seen, and the open
  // hash table that finds a line's number: the table is mostly empty, and
  // four bytes a slot keep its pages few.
  std::vector<Text> texts_;
  std::vector<int32_t> textSlots_;
  std::vector<int32_t> lastInBucket_;
  bool holding_ = false;
  int64_t lookedAtNs_ = INT64_MIN;
  mutable int32_t oldStretchMost_ = -1;  // of the set held, once asked for
  LazyLines newLines_, oldLines_;
};

}  // namespace lintrova
