#include "engine/line_matcher.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

#include "engine/huge_pages.h"
#include "engine/moved_lines.h"
#include "engine/ranked_lines.h"
#include "engine/resumed_sets.h"

namespace lintrova {

namespace {

// LinkEqualOldLines for New line E: linked(head, c) hears of each line c of
// a chain it links, the chain's first line head first and the rest in
// ascending order, and closed(head) of the chain's end.
template <class Linked, class Closed>
int32_t LinkBucket(const TLineEntry& E, std::vector<TLineEntry>& O, const std::vector<int32_t>& keyHash,
                   int32_t oldEnd, Linked linked, Closed closed) {
  int32_t b = keyHash[static_cast<std::size_t>(E.Key & 0x1FFF)];
  while (b < oldEnd && !LinesEqual(E, O[static_cast<std::size_t>(b)])) b = O[static_cast<std::size_t>(b)].Partner;
  if (b >= oldEnd || O[static_cast<std::size_t>(b)].SameTextLink != 0) return b;
  int32_t last = b;
  linked(b, b);
  for (int32_t c = O[static_cast<std::size_t>(b)].Partner; c < oldEnd; c = O[static_cast<std::size_t>(c)].Partner)
    if (LinesEqual(E, O[static_cast<std::size_t>(c)])) {
      O[static_cast<std::size_t>(last)].SameTextLink = c;
      last = c;
      linked(b, c);
    }
  O[static_cast<std::size_t>(last)].SameTextLink = oldEnd;
  closed(b);
  return b;
}

// The least and the greatest of values kept per line, over any stretch of
// lines, with single values changed: a tree of the halves' bounds.
class CandidateRange {
 public:
  static constexpr int32_t kNone = INT32_MIN;  // a line without a value

  template <class ValueOf>
  void Build(int32_t count, ValueOf valueOf) {
    leaves_ = 1;
    while (leaves_ < count) leaves_ *= 2;
    dirty_.clear();
    stale_ = false;
    least_.assign(2 * static_cast<std::size_t>(leaves_), INT32_MAX);
    most_.assign(2 * static_cast<std::size_t>(leaves_), INT32_MIN);
    for (int32_t i = 0; i < count; ++i) Leaf(i, valueOf(i));
    for (int32_t x = leaves_ - 1; x >= 1; --x) Join(static_cast<std::size_t>(x));
  }
  // The nodes above a changed value are made again when next asked for:
  // lines change at most scan starts, and the tree is asked seldom.
  void Set(int32_t i, int32_t value) {
    Leaf(i, value);
    if (stale_) return;
    if (dirty_.size() >= static_cast<std::size_t>(leaves_) / 8) {
      stale_ = true;  // cheaper made all again
      dirty_.clear();
    } else {
      dirty_.push_back(leaves_ + i);
    }
  }
  // Over [from, to); least > most when no line there has a value.
  void Range(int32_t from, int32_t to, int32_t& least, int32_t& most) {
    Flush();
    least = INT32_MAX;
    most = INT32_MIN;
    for (auto l = static_cast<std::size_t>(from + leaves_), r = static_cast<std::size_t>(to + leaves_); l < r;
         l /= 2, r /= 2) {
      if (l & 1) {
        least = MinInt(least, least_[l]);
        most = MaxInt(most, most_[l++]);
      }
      if (r & 1) {
        least = MinInt(least, least_[--r]);
        most = MaxInt(most, most_[r]);
      }
    }
  }

 private:
  void Leaf(int32_t i, int32_t value) {
    const auto x = static_cast<std::size_t>(leaves_ + i);
    least_[x] = value == kNone ? INT32_MAX : value;
    most_[x] = value == kNone ? INT32_MIN : value;
  }
  void Join(std::size_t x) {
    least_[x] = MinInt(least_[2 * x], least_[2 * x + 1]);
    most_[x] = MaxInt(most_[2 * x], most_[2 * x + 1]);
  }
  void Flush() {
    if (stale_) {
      for (int32_t x = leaves_ - 1; x >= 1; --x) Join(static_cast<std::size_t>(x));
      stale_ = false;
    } else if (!dirty_.empty()) {
      std::sort(dirty_.begin(), dirty_.end());
      while (dirty_.front() > 1) {
        std::size_t kept = 0;
        for (const int32_t x : dirty_)
          if (kept == 0 || dirty_[kept - 1] != x / 2) dirty_[kept++] = x / 2;
        dirty_.resize(kept);
        for (const int32_t x : dirty_) Join(static_cast<std::size_t>(x));
      }
    }
    dirty_.clear();
  }
  int32_t leaves_ = 1;
  std::vector<int32_t> least_, most_;
  std::vector<int32_t> dirty_;  // leaves changed since the nodes above were made
  bool stale_ = false;          // too many of them: every node is made again
};

// Which lines have Anchor set, a bit each: the first from a line on is
// found a word at a time, where the walk line by line to the next block
// crosses the rest of the set in every sweep.
class AnchorBits {
 public:
  template <class HasAnchor>
  void Build(int32_t count, HasAnchor hasAnchor) {
    bits_.assign(static_cast<std::size_t>(count) / 64 + 2, 0);
    for (int32_t i = 0; i < count; ++i)
      if (hasAnchor(i)) Set(i);
  }
  void Set(int32_t i) { bits_[static_cast<std::size_t>(i) >> 6] |= uint64_t{1} << (i & 63); }
  void ClearFrom(int32_t i) {
    auto w = static_cast<std::size_t>(i) >> 6;
    if (w >= bits_.size()) return;
    bits_[w] &= ~(~uint64_t{0} << (i & 63));
    for (++w; w < bits_.size(); ++w) bits_[w] = 0;
  }
  // There is one from i on: the end-of-set entry has one.
  int32_t FirstFrom(int32_t i) const {
    auto w = static_cast<std::size_t>(i) >> 6;
    uint64_t word = bits_[w] & (~uint64_t{0} << (i & 63));
    while (word == 0) word = bits_[++w];
    return static_cast<int32_t>(w * 64) + __builtin_ctzll(word);
  }

 private:
  std::vector<uint64_t> bits_;
};

// The matcher's state for one compare set. The steps are kept in the order
// in which they are documented; their quirks (the window end that excludes
// the last line, the backward extension that never takes the window start,
// the first-sweep threshold that drops once the eighth run is listed) shape
// the listing and are part of the behaviour. Lines is the set's tables, or
// the lazily made entries of a resumed set (resumed_sets.h), whose setup
// comes from the window instead of passes over the set. With the set's
// tables, `resumed` is the window that delivered them as read, if it did.
template <class Lines>
class LineMatcher {
 public:
  static constexpr bool kResumed = std::is_same_v<Lines, LazyLines>;

  LineMatcher(CompareRun& run, MatchCarry* carry, Lines& newLines, Lines& oldLines, ResumedSets* resumed)
      : run_(run), N_(newLines), O_(oldLines), carry_(carry), resumed_(resumed) {}

  void Run();

 private:
  int32_t NextN(int32_t n) const { return run_.NextNonDpNew(n + 1); }
  int32_t NextO(int32_t o) const { return run_.NextNonDpOld(o + 1); }
  int32_t PrevN(int32_t n) const { return run_.PrevNonDpNew(n - 1); }
  int32_t PrevO(int32_t o) const { return run_.PrevNonDpOld(o - 1); }
  // Line equality. Once the chains are built every line has a class: equal
  // lines share one, so a compare is one integer test; Dp lines and entries
  // behind the last line keep the plain compare.
  bool Equal(int32_t n, int32_t o) const {
    if constexpr (kResumed) {
      if (classesBuilt_ && n <= newCount_ && o <= oldCount_) return resumed_->NewText(n) == resumed_->OldText(o);
    } else {
      if (classesBuilt_ && n <= newCount_ && o <= oldCount_ && !N_[n].DpLine && !O_[o].DpLine)
        return newClass_[n] == oldClass_[o];
    }
    return LinesEqual(N_[n], O_[o]);
  }
  // Equal pairs by rank: whether ranks i and j are equal lines, and how
  // many equal pairs follow on from (or lead up to) them. A resumed set has
  // no Dp lines, so its ranks are its lines less one.
  bool PairEqual(int32_t i, int32_t j) const {
    if constexpr (kResumed)
      return i >= 0 && j >= 0 && i < newRank_.ranked && j < oldRank_.ranked &&
             resumed_->NewText(i + 1) == resumed_->OldText(j + 1);
    else
      return pairs_.Equal(i, j);
  }
  // A resumed set passes a row of one repeated line at a time, as the
  // stretches of RankedPairs do.
  int32_t PairsAhead(int32_t i, int32_t j) const {
    if constexpr (kResumed) {
      int32_t total = 0;
      while (PairEqual(i, j)) {
        const int32_t a = MinInt(resumed_->NewSameAhead(i + 1), newRank_.ranked - i);
        const int32_t b = MinInt(resumed_->OldSameAhead(j + 1), oldRank_.ranked - j);
        const int32_t m = MinInt(a, b);
        total += m;
        if (a != b) break;
        i += m;
        j += m;
      }
      return total;
    } else {
      return pairs_.Ahead(i, j);
    }
  }
  int32_t PairsBehind(int32_t i, int32_t j) const {
    if constexpr (kResumed) {
      int32_t total = 0;
      while (PairEqual(i, j)) {
        const int32_t a = MinInt(resumed_->NewSameBehind(i + 1), i + 1);
        const int32_t b = MinInt(resumed_->OldSameBehind(j + 1), j + 1);
        const int32_t m = MinInt(a, b);
        total += m;
        if (a != b) break;
        i -= m;
        j -= m;
      }
      return total;
    } else {
      return pairs_.Behind(i, j);
    }
  }
  void BuildClasses();
  // The class of a New line equal to no Old line: its own, below every
  // Old line's.
  static int32_t SettledClass(int32_t n) { return -(1 << 30) - n; }
  void StartClasses();
  void AssignClasses();
  int32_t LinkChain(int32_t n, int32_t oldEnd);
  void BuildRanks();
  // BuildRanks after a cut of the set: without Dp lines the ranks are the
  // lines, and the stretches only lose their ends.
  void CutRanks();
  void Setup();
  // The window of the first sweep, and its list's threshold.
  void StartWindow();
  void StartFirstSweep();
  // Setup for a resumed set: the window has given every line what the
  // passes of Setup would.
  void SetupResumed();
  void ScanWindow();
  // Whether no scan start from New rank i on can give a run longer than
  // the list's threshold, where a bridged gap adds `bridged` pairs (see
  // ScanWindow).
  bool NoLongerRunFrom(int32_t i, int32_t bridged);
  // Whether the scan of a later sweep, from scan start n on, can change
  // nothing: no run it finds can enter the list, and every line it may
  // start at keeps its candidate and stays unsettled.
  bool QuietFrom(int32_t n);
  // Whether the scan from n on would only move candidates on, none of
  // them off the end of its chain, in a window that reaches the set's Old
  // end; the moves are then left to the next scan that reads them.
  [[gnu::noinline]] bool OnlyMovesFrom(int32_t n);
  // For OnlyMovesFrom: the last line of the chain of a line that may start
  // a scan, 0 for one that would look no further than its own candidate
  // (matched, or with no chain) or whose candidate lies past the set's end
  // (a cut left its chain there).
  int32_t LastOfChain(int32_t n) const {
    if (n < 1 || n > newCount_ || N_[n].Settled || N_[n].DpLine) return CandidateRange::kNone;
    if (N_[n].Matched || N_[n].Partner < 1 || N_[n].Partner > oldCount_ || newClass_[n] < 1 ||
        newClass_[n] > oldCount_)
      return 0;
    return chainEnd_[static_cast<std::size_t>(newClass_[n])];
  }
  void NoteCandidate(int32_t n) {
    if (candidatesBuilt_) candidates_.Set(n, N_[n].Settled || N_[n].DpLine ? CandidateRange::kNone : N_[n].Partner);
    if (chainEndsBuilt_) NoteChainEnd(n);
  }
  // Out of line, as OnlyMovesFrom is: asked seldom, and inlined they made
  // the compiler lay out the scan loop worse (random-edit sets 8% slower).
  [[gnu::noinline]] void NoteChainEnd(int32_t n) { chainEnds_.Set(n, LastOfChain(n)); }
  void RecordRun(int32_t& n, int32_t& o, int32_t& L, int32_t& n1, int32_t& o1);
  // Lines of one text in a row (by class) from line n on, and up to it.
  int32_t NewRowAhead(int32_t n) const {
    if constexpr (kResumed)
      return resumed_->NewSameAhead(n);
    else
      return newStretch_.ahead[static_cast<std::size_t>(newRank_.Before(n))];
  }
  int32_t NewRowBehind(int32_t n) const {
    if constexpr (kResumed)
      return resumed_->NewSameBehind(n);
    else
      return newStretch_.behind[static_cast<std::size_t>(newRank_.Before(n))];
  }
  int32_t OldRowAhead(int32_t o) const {
    if constexpr (kResumed)
      return resumed_->OldSameAhead(o);
    else
      return oldStretch_.ahead[static_cast<std::size_t>(oldRank_.Before(o))];
  }
  int32_t OldRowBehind(int32_t o) const {
    if constexpr (kResumed)
      return resumed_->OldSameBehind(o);
    else
      return oldStretch_.behind[static_cast<std::size_t>(oldRank_.Before(o))];
  }
  // The next equal Old line a scan start n is to try after `recorded`,
  // whose run was not listed: `next`, or the first line past those that
  // would give n the same run.
  int32_t PastSameRuns(int32_t n, int32_t recorded, int32_t next) const;
  // After a later sweep's scan start n whose candidate moved to `moved`:
  // the next start, past the lines below n that would start the same way.
  int32_t PastAlikeStarts(int32_t n, int32_t moved);
  bool BridgeGap(int32_t& n, int32_t& o) const;
  bool BucketsCrowded(int32_t oldEnd) const;
  void ApplyRuns();
  void ApplyRun(int32_t k);
  void TrimRunStart(int32_t k, int32_t pn, int32_t po);
  void TrimRunEnd(int32_t k, int32_t fn, int32_t fo);
  void ResortRun(int32_t k);
  void CutSetAfter(int32_t n, int32_t o);
  void PrecedingAnchor(int32_t newFirst, int32_t& pn, int32_t& po) const;
  // The first New line from f on with Anchor set (at the latest the
  // end-of-set entry).
  int32_t FirstAnchorFrom(int32_t f) {
    if constexpr (kResumed) {
      return N_.FirstAnchorFrom(f);
    } else {
      if (!run_.Tuning.FindAnchorsByBits) {
        while (!N_[f].Anchor) ++f;
        return f;
      }
      if (!anchorsBuilt_) {
        anchors_.Build(newCount_ + 2, [this](int32_t x) { return N_[x].Anchor; });
        anchorsBuilt_ = true;
      }
      return anchors_.FirstFrom(f);
    }
  }
  void NoteAnchor(int32_t n) {
    if constexpr (kResumed)
      N_.NoteAnchor(n);
    else if (anchorsBuilt_)
      anchors_.Set(n);
  }
  void EmptyRunList() {
    list_.Count = 0;
    list_.Slot[1].Pairs = 0;
  }
  int32_t Threshold() const { return list_.Slot[9].Pairs; }

  CompareRun& run_;
  Lines& N_;
  Lines& O_;
  MatchCarry* carry_;
  ResumedSets* resumed_;
  std::vector<int32_t> keyHash_;
  TRunList list_;
  int32_t newCount_ = 0, oldCount_ = 0;
  int32_t wNewStart_ = 0, wNewEnd_ = 0, wOldStart_ = 0, wOldEnd_ = 0;
  bool firstSweep_ = false, lastSet_ = false, stopPartners_ = false;
  bool entered_ = false;  // the last run recorded went into the list
  int32_t furthestNew_ = 0, furthestOld_ = 0;
  int32_t restart_ = 0;
  RunRecord lastApplied_;

  bool classesBuilt_ = false;
  // The walk gave the lines their classes as it linked the chains.
  bool classesLinked_ = false;
  // The classes were given in the pass that linked the chains in line
  // order; the chain index is still to be made.
  bool classesAssigned_ = false;
  // Whether the set may hold Dp lines; the setup's passes find out.
  bool newMayHaveDp_ = true, oldMayHaveDp_ = true;
  std::vector<int32_t> newClass_, oldClass_;
  std::vector<int32_t> oldFirst_;  // from EqualOldLines, until the classes are built
  ChainIndex chains_;  // a candidate moves up its chain by search
  RankedLines newRank_, oldRank_;
  RankedClasses newStretch_, oldStretch_;
  RankedPairs pairs_{&newRank_, &oldRank_, &newStretch_, &oldStretch_};
  // For the first sweep's end: from each New rank on, the longest stretch
  // of New lines that each have an equal Old line; the longest such
  // stretch of Old lines. Made when first asked for.
  std::vector<int32_t> newStretchFrom_;
  int32_t oldStretchMost_ = -1;
  // For the later sweeps' end: the candidates of the lines not settled.
  // Made when first asked for.
  CandidateRange candidates_;
  bool candidatesBuilt_ = false;
  // For OnlyMovesFrom, made when first asked for: the last Old line of
  // each chain (by its first line), and LastOfChain of the New lines.
  std::vector<int32_t> chainEnd_;
  CandidateRange chainEnds_;
  bool chainEndsBuilt_ = false;
  // Leaving moves to later scans is sound while the window's Old start
  // only moves on.
  bool oldStartMovedBack_ = false;
  int32_t quietWait_ = 0;  // sweeps left before the next is asked
  int32_t quietSkip_ = 1;  // sweeps to wait after the next loud one
  // The New lines with Anchor set, made when first asked for.
  AnchorBits anchors_;
  bool anchorsBuilt_ = false;
};

template <class Lines>
void LineMatcher<Lines>::BuildClasses() {
  if (!classesLinked_) {
    if (!classesAssigned_) AssignClasses();
    chains_.Build(oldClass_, oldCount_);
  }
  classesBuilt_ = true;
  BuildRanks();
}

// LinkEqualOldLines for New line n, giving the lines of a chain it links
// their class and their place in the chain index on the way.
template <class Lines>
int32_t LineMatcher<Lines>::LinkChain(int32_t n, int32_t oldEnd) {
  return LinkBucket(
      N_[n], O_, keyHash_, oldEnd,
      [this](int32_t head, int32_t c) {
        oldClass_[c] = head;
        chains_.Add(c);
      },
      [this](int32_t head) { chains_.Close(head); });
}

template <class Lines>
void LineMatcher<Lines>::StartClasses() {
  AssignAdvised(newClass_, static_cast<std::size_t>(newCount_) + 2, 0);
  AssignAdvised(oldClass_, static_cast<std::size_t>(oldCount_) + 2, 0);
  // Old lines equal to no New line get classes of their own (negative);
  // a chain of equal Old lines is named by its first line.
  for (int32_t o = 1; o <= oldCount_; ++o) oldClass_[o] = -o;
}

template <class Lines>
void LineMatcher<Lines>::AssignClasses() {
  StartClasses();
  const int32_t oldEnd = run_.NextNonDpOld(oldCount_ + 1);
  for (int32_t n = 1; n <= newCount_; ++n) {
    const TLineEntry& E = N_[n];
    if (E.DpLine) continue;
    if (E.Settled) {
      newClass_[n] = SettledClass(n);
      continue;
    }
    const int32_t head = E.Partner;
    newClass_[n] = head;
    if (oldFirst_.empty()) {
      if (oldClass_[head] != head)
        for (int32_t c = head; c > 0 && c < oldEnd; c = O_[c].SameTextLink) oldClass_[c] = head;
    } else {
      oldClass_[head] = head;  // the rest of its chain follows below
    }
  }
  if (!oldFirst_.empty()) {
    // The lowest line of each Old line's text names its chain: one pass in
    // line order instead of a walk along every chain.
    for (int32_t o = 1; o <= oldCount_; ++o) {
      const int32_t head = oldFirst_[o];
      if (head > 0 && head != o && oldClass_[head] == head) oldClass_[o] = head;
    }
    std::vector<int32_t>().swap(oldFirst_);
  }
}

template <class Lines>
void LineMatcher<Lines>::CutRanks() {
  if constexpr (!kResumed) {
    if (!newRank_.identity || !oldRank_.identity || newCount_ > newRank_.ranked || oldCount_ > oldRank_.ranked) {
      BuildRanks();
      return;
    }
  }
  newRank_.ranked = newCount_;
  oldRank_.ranked = oldCount_;
  newStretch_.Truncate(newCount_);
  oldStretch_.Truncate(oldCount_);
}

template <class Lines>
void LineMatcher<Lines>::BuildRanks() {
  newRank_.Build(N_, newCount_, newMayHaveDp_);
  oldRank_.Build(O_, oldCount_, oldMayHaveDp_);
  newStretch_.Build(newRank_.ranked, [this](int32_t r) { return newClass_[newRank_.Line(r)]; });
  oldStretch_.Build(oldRank_.ranked, [this](int32_t r) { return oldClass_[oldRank_.Line(r)]; });
}

template <class Lines>
void LineMatcher<Lines>::StartWindow() {
  wNewStart_ = run_.NextNonDpNew(1);
  wOldStart_ = run_.NextNonDpOld(1);
  wNewEnd_ = newCount_ + 1;
  wOldEnd_ = run_.NextNonDpOld(oldCount_ + 1);
  lastSet_ = run_.Opt.InputExhausted;
}

template <class Lines>
void LineMatcher<Lines>::StartFirstSweep() {
  furthestNew_ = run_.NextNonDpNew(1);
  furthestOld_ = run_.NextNonDpOld(1);
  if (newCount_ > 15 && oldCount_ > 15) {
    firstSweep_ = true;
    list_.Slot[9].Pairs = 3;  // four is the shortest run of the first sweep
  } else {
    firstSweep_ = false;
    list_.Slot[9].Pairs = 0;
  }
}

template <class Lines>
void LineMatcher<Lines>::Setup() {
  const int32_t oldEnd = run_.NextNonDpOld(oldCount_ + 1);
  const int32_t newEnd = newCount_ + 1;
  StartWindow();

  FillKeyHashTable(keyHash_, O_, oldCount_, oldEnd);
  {
    EqualOldLines equal;  // released before the classes are built
    bool carried = false;
    if constexpr (!kResumed) {
      // A set the window delivered as read: its texts are numbered there.
      if (resumed_ != nullptr && newCount_ >= 1 && oldCount_ >= 1) {
        resumed_->FindEqualLines(N_, equal, oldFirst_);
        if (run_.Tuning.ReleaseWindowAtLastSet) resumed_->Release();
        carried = true;
      }
    }
    carried = carried || (carry_ != nullptr && run_.Tuning.CarryTextsAcrossSets && newCount_ >= 1 &&
                          oldCount_ >= 1 && carry_->Find(run_, N_, newCount_, O_, oldCount_, oldEnd, equal, oldFirst_));
    // Short buckets: walking them is cheaper.
    const bool walk = !carried && oldCount_ <= run_.Tuning.TextTableAbove && !BucketsCrowded(oldEnd);
    if (!walk && !carried) {
      equal.Build(O_, oldCount_, oldEnd, &oldFirst_);
      equal.LowestOfEach(N_, newCount_);
    }
    // The walk's first steps are loads that depend on each other (bucket,
    // entry, text): started some lines ahead, their misses overlap.
    constexpr int32_t kFar = 16, kNear = 8;
    auto prefetchHead = [&](int32_t n, bool text) {
      if (!walk || n > newCount_) return;
      const TLineEntry& A = N_[n];
      const int32_t h = keyHash_[static_cast<std::size_t>(A.Key & 0x1FFF)];
      if (h >= oldEnd) return;
      if (text) {
        __builtin_prefetch(O_[h].Text);
      } else {
        __builtin_prefetch(&O_[h]);
        __builtin_prefetch(A.Text);
      }
    };
    // The walk visits every line of each chain it links and every New
    // line in turn: the classes and the chain index are made there, not in
    // passes of their own.
    classesLinked_ = walk && newCount_ >= 1 && oldCount_ >= 1;
    if (classesLinked_) {
      StartClasses();
      chains_.Start(oldCount_);
    }
    // Without the walk every Old line knows the lowest line of its text
    // (oldFirst_), which names its chain: a chain is linked where a New
    // line's lowest equal line is that line, so the New lines mark the
    // chains and one pass in line order links them and gives the classes,
    // rather than a walk along each chain and a pass for the classes.
    classesAssigned_ = !walk && run_.Tuning.LinkChainsInLineOrder && newCount_ >= 1 && oldCount_ >= 1;
    if (classesAssigned_) StartClasses();
    bool newDp = false;
    for (int32_t n = 1; n <= newCount_; ++n) {
      prefetchHead(n + kFar, false);
      prefetchHead(n + kNear, true);
      TLineEntry& E = N_[n];
      if (E.DpLine) {
        newDp = true;
        continue;
      }
      const int32_t b = classesLinked_    ? LinkChain(n, oldEnd)
                        : walk              ? LinkEqualOldLines(N_, O_, keyHash_, n, oldEnd)
                        : classesAssigned_ ? E.Partner
                                            : LinkEqualOldLines(O_, equal, E.Partner, oldEnd);
      if (b >= oldEnd) {
        E.Settled = true;
        E.Partner = oldEnd;
      } else {
        E.Partner = b;
      }
      if (classesLinked_ || classesAssigned_) newClass_[n] = E.Settled ? SettledClass(n) : b;
      if (classesAssigned_ && b < oldEnd) oldClass_[b] = b;
    }
    newMayHaveDp_ = newDp;
    if (classesAssigned_) {
      // The links LinkEqualOldLines would make from each marked chain's
      // first line; the lines left unlinked are ended below.
      for (int32_t o = 1; o <= oldCount_; ++o) {
        const int32_t head = oldFirst_[o];
        if (O_[o].DpLine || head < 1 || head >= oldEnd || oldClass_[head] != head) continue;
        oldClass_[o] = head;
        O_[o].SameTextLink = equal.Next(o);
      }
      std::vector<int32_t>().swap(oldFirst_);
    }
  }
  N_[newEnd].Partner = oldEnd;
  O_[oldEnd].Partner = newEnd;
  bool oldDp = false;
  for (int32_t o = 1; o <= oldCount_; ++o) {
    if (O_[o].DpLine)
      oldDp = true;
    else if (O_[o].SameTextLink == 0)
      O_[o].SameTextLink = oldEnd;
  }
  oldMayHaveDp_ = oldDp;
  if (!run_.Opt.Fmvl) keyHash_.clear();
  if (newCount_ >= 1 && oldCount_ >= 1) BuildClasses();
  StartFirstSweep();
}

template <class Lines>
void LineMatcher<Lines>::SetupResumed() {
  StartWindow();
  if (carry_ != nullptr) carry_->Forget();
  N_[wNewEnd_].Partner = wOldEnd_;
  O_[wOldEnd_].Partner = wNewEnd_;
  classesBuilt_ = newCount_ >= 1 && oldCount_ >= 1;
  for (auto [rank, count] : {std::pair{&newRank_, newCount_}, std::pair{&oldRank_, oldCount_}}) {
    rank->identity = true;
    rank->ranked = count;
  }
  StartFirstSweep();
}

// The bucket walks of every 16th New line, up to 512 of them, as a sample:
// only the walk's length is looked at, nothing is linked.
template <class Lines>
bool LineMatcher<Lines>::BucketsCrowded(int32_t oldEnd) const {
  int64_t passed = 0, sampled = 0;
  for (int32_t n = 1; n <= newCount_ && sampled < 512; n += 16) {
    const TLineEntry& E = N_[n];
    if (E.DpLine) continue;
    ++sampled;
    for (int32_t b = keyHash_[static_cast<std::size_t>(E.Key & 0x1FFF)]; b < oldEnd && !LinesEqual(E, O_[b]);
         b = O_[b].Partner)
      ++passed;
  }
  return passed > static_cast<int64_t>(run_.Tuning.CrowdedBucketsAbove) * sampled;
}

template <class Lines>
void LineMatcher<Lines>::Run() {
  newCount_ = run_.Set.NewAt.LineCount;
  oldCount_ = run_.Set.OldAt.LineCount;
  if constexpr (kResumed)
    SetupResumed();
  else
    Setup();
  if (carry_ != nullptr) carry_->NoteCut(newCount_, newCount_);  // until CutSetAfter says otherwise
  if (newCount_ < 1 || oldCount_ < 1) return;

  // Every sweep matches a pair or moves the window on, so a set needs far
  // fewer sweeps than this; the bound only stops a window that a crossed
  // block could leave stuck for ever (the lines left are then unpaired).
  int64_t sweepsLeft = 4 * (static_cast<int64_t>(newCount_) + oldCount_) + 16;
  int32_t lastOldStart = wOldStart_;
  while (wNewStart_ <= newCount_ && wOldStart_ <= oldCount_ && sweepsLeft-- > 0) {
    // Applied blocks keep the order of both files, so the Old start never
    // moves back; were it to, no later scan would leave its moves.
    if (wOldStart_ < lastOldStart) oldStartMovedBack_ = true;
    lastOldStart = wOldStart_;
    EmptyRunList();
    ScanWindow();
    if (!(firstSweep_ && list_.Count == 0)) {
      if (list_.Count == 0) {
        wNewStart_ = wNewEnd_;
        wOldStart_ = wOldEnd_;
      } else {
        ApplyRuns();
        if (firstSweep_ && !lastSet_) CutSetAfter(furthestNew_, furthestOld_);
      }
      bool passed = false;
      while (N_[wNewStart_].Matched || N_[wNewStart_].Settled) {
        if (N_[wNewStart_].Matched) {
          wOldStart_ = NextO(N_[wNewStart_].Partner);
          while (O_[wOldStart_].Matched) {
            wNewStart_ = O_[wOldStart_].Partner;
            wOldStart_ = NextO(wOldStart_);
          }
          passed = true;
        }
        wNewStart_ = NextN(wNewStart_);
      }
      if (passed) {
        int32_t f = wNewStart_;
        f = FirstAnchorFrom(f);
        wNewEnd_ = f;
        wOldEnd_ = N_[f].Partner;
      }
    }
    firstSweep_ = false;
    list_.Slot[9].Pairs = 0;
  }
  if (run_.Opt.Fmvl) {
    if (run_.MovedLinesApart)
      run_.Opt.MovedLinesPending = true;
    else
      FindMovedLines(run_, keyHash_, list_);
  }
  keyHash_.clear();
}

// A run from a scan start is a stretch of equal pairs (n + t, o + t): its New
// lines all have an equal Old line and its Old lines an equal New line, so
// it is no longer than the stretches of such lines it lies in, plus the
// three pairs a bridged gap adds.
template <class Lines>
bool LineMatcher<Lines>::NoLongerRunFrom(int32_t i, int32_t bridged) {
  if constexpr (kResumed) {
    return MinInt(resumed_->NewStretchFrom(i), resumed_->OldStretchMost()) + bridged <= Threshold();
  } else {
    if (oldStretchMost_ < 0) {
      const int32_t newRanked = newRank_.ranked, oldRanked = oldRank_.ranked;
      newStretchFrom_.assign(static_cast<std::size_t>(newRanked) + 1, 0);
      auto pairedNew = [this](int32_t r) { return newStretch_.cls[static_cast<std::size_t>(r)] > -(1 << 30); };
      if (run_.Tuning.StretchBoundsInOnePass) {
        // From the end back, a stretch at a time: each rank of a stretch
        // and each rank before the next one gets the longest stretch from
        // that stretch on.
        int32_t longest = 0;
        for (int32_t r = newRanked - 1; r >= 0;) {
          if (!pairedNew(r)) {
            newStretchFrom_[static_cast<std::size_t>(r--)] = longest;
            continue;
          }
          const int32_t last = r;
          while (r >= 0 && pairedNew(r)) --r;
          longest = MaxInt(longest, last - r);
          std::fill(newStretchFrom_.begin() + r + 1, newStretchFrom_.begin() + last + 1, longest);
        }
      } else {
        // Lengths from each rank to its stretch's end, then each stretch's
        // whole length at every rank, then the greatest from each rank on.
        std::vector<int32_t> toEnd(static_cast<std::size_t>(newRanked) + 1, 0);
        for (int32_t r = newRanked - 1; r >= 0; --r)
          toEnd[static_cast<std::size_t>(r)] = pairedNew(r) ? toEnd[static_cast<std::size_t>(r) + 1] + 1 : 0;
        int32_t fromStart = 0;
        for (int32_t r = 0; r < newRanked; ++r) {
          fromStart = pairedNew(r) ? fromStart + 1 : 0;
          newStretchFrom_[static_cast<std::size_t>(r)] =
              pairedNew(r) ? fromStart + toEnd[static_cast<std::size_t>(r)] - 1 : 0;
        }
        for (int32_t r = newRanked - 2; r >= 0; --r)
          newStretchFrom_[static_cast<std::size_t>(r)] =
              MaxInt(newStretchFrom_[static_cast<std::size_t>(r)], newStretchFrom_[static_cast<std::size_t>(r) + 1]);
      }
      int32_t run = 0;
      oldStretchMost_ = 0;
      for (int32_t r = 0; r < oldRanked; ++r) {
        run = oldStretch_.cls[static_cast<std::size_t>(r)] > 0 ? run + 1 : 0;
        oldStretchMost_ = MaxInt(oldStretchMost_, run);
      }
    }
    return MinInt(newStretchFrom_[static_cast<std::size_t>(i)], oldStretchMost_) + bridged <= Threshold();
  }
}

template <class Lines>
bool LineMatcher<Lines>::QuietFrom(int32_t n) {
  if (!NoLongerRunFrom(newRank_.Before(n), 0)) return false;
  if (!candidatesBuilt_) {
    candidates_.Build(newCount_ + 2, [this](int32_t x) {
      return x < 1 || x > newCount_ || N_[x].Settled || N_[x].DpLine ? CandidateRange::kNone : N_[x].Partner;
    });
    candidatesBuilt_ = true;
  }
  int32_t least, most;
  candidates_.Range(n, wNewEnd_, least, most);
  return least > most || (least >= wOldStart_ && least != 0 && most < wOldEnd_) || OnlyMovesFrom(n);
}

// A scan start whose candidate lies before the window's Old start moves it
// up its chain to the first line from the start on; with the window
// reaching the set's Old end that line is in the window when the chain
// reaches the start, and nothing is settled. A moved candidate is read
// again only by the next scan to start at its line (by then from an Old
// start no earlier), which moves it on from wherever it is to the same
// line: a line the listing walks reads a Partner only once it is matched,
// and the matcher's other reads of one are of matched or settled lines,
// but for line 1's when no line before a block is matched (kept out).
template <class Lines>
bool LineMatcher<Lines>::OnlyMovesFrom(int32_t n) {
  if constexpr (kResumed) {
    return false;
  } else {
    if (!run_.Tuning.LeaveCandidateMoves || oldStartMovedBack_ || n < 2 || wOldEnd_ <= oldCount_) return false;
    if (!chainEndsBuilt_) {
      chainEnd_.assign(static_cast<std::size_t>(oldCount_) + 2, 0);
      for (int32_t o = 1; o <= oldCount_; ++o)
        if (!O_[o].DpLine && oldClass_[o] > 0) chainEnd_[static_cast<std::size_t>(oldClass_[o])] = o;
      chainEnds_.Build(newCount_ + 2, [this](int32_t x) { return LastOfChain(x); });
      chainEndsBuilt_ = true;
    }
    int32_t least, most;
    chainEnds_.Range(n, wNewEnd_, least, most);
    return least > most || least >= wOldStart_;
  }
}

template <class Lines>
void LineMatcher<Lines>::ScanWindow() {
  // In the first sweep the window is the whole set: a scan start never
  // settles a line nor moves its candidate on, so what the sweep gives is
  // its list alone. Once the list is full and no later start can give a
  // run longer than its ninth, the rest of the scan would change nothing.
  const bool mayEndEarly = firstSweep_ && classesBuilt_ && run_.Tuning.EndFullFirstSweep &&
                           wNewStart_ == run_.NextNonDpNew(1) && wOldStart_ == run_.NextNonDpOld(1);
  int32_t earlyBackOff = 1, untilEarlyCheck = 1;
  // In a later sweep a scan start may settle its line or move its candidate
  // on, which the sweeps after read; the rest of the scan may be left out
  // only where it would do neither (QuietFrom) and list nothing.
  bool mayEndQuiet = !firstSweep_ && classesBuilt_ && run_.Tuning.EndQuietSweeps;
  if (mayEndQuiet && quietWait_ > 0) {
    --quietWait_;
    mayEndQuiet = false;
  }
  int32_t quietBackOff = 1, untilQuietCheck = 1;
  bool passSameRuns = run_.Tuning.PassSameRuns && classesBuilt_;
  if constexpr (!kResumed) passSameRuns = passSameRuns && !newMayHaveDp_ && !oldMayHaveDp_;
  const bool passStarts = passSameRuns && !firstSweep_ && run_.Tuning.PassAlikeStarts;
  int32_t n = wNewStart_;
  while (n < wNewEnd_) {
    if (mayEndEarly && list_.Count == 9 && --untilEarlyCheck <= 0) {
      if (NoLongerRunFrom(newRank_.Before(n), 3)) break;
      // A resumed set counts the rows each time it is asked: asked ever
      // more seldom while the answer is no.
      if constexpr (kResumed) {
        earlyBackOff = MinInt(2 * earlyBackOff, 256);
        untilEarlyCheck = earlyBackOff;
      } else {
        untilEarlyCheck = 1;
      }
    }
    // With a set's tables the bound on the runs still to come is a single
    // look-up: the rest of the check, and its backing off, only where that
    // bound holds (it comes to hold as the list's ninth run grows longer).
    bool runsBounded = true;
    if constexpr (!kResumed) runsBounded = !mayEndQuiet || list_.Count < 9 || NoLongerRunFrom(newRank_.Before(n), 0);
    if (mayEndQuiet && list_.Count == 9 && runsBounded && --untilQuietCheck <= 0) {
      if (QuietFrom(n)) {
        quietSkip_ = 1;
        break;
      }
      // Where lines keep candidates behind the window (a text repeated
      // all over the set) the scans stay loud: asked ever more seldom, in
      // this sweep and in the sweeps after.
      quietBackOff = MinInt(2 * quietBackOff, 4096);
      untilQuietCheck = quietBackOff;
      if (quietWait_ == 0) {
        quietWait_ = quietSkip_;
        quietSkip_ = MinInt(2 * quietSkip_, 64);
      }
    }
    restart_ = NextN(n);
    int32_t o = N_[n].Partner;
    const int32_t candidate = o;
    if constexpr (!kResumed) {
      if (o < wOldStart_ && o != 0 && classesBuilt_ && chains_.Has(o)) {
        o = chains_.FirstFrom(O_, oldClass_, o, wOldStart_);
        N_[n].Partner = o;
      }
    }
    while (o < wOldStart_ && o != 0) {
      o = O_[o].SameTextLink;
      N_[n].Partner = o;
    }
    const int32_t moved = o;
    if (o == 0 || o >= wOldEnd_) {
      N_[n].Settled = true;
      NoteCandidate(n);
    } else {
      if (o != candidate) NoteCandidate(n);
      int32_t L = 1;
      int32_t n1 = NextN(n);
      int32_t o1 = NextO(o);
      while (o1 < wOldEnd_) {
        if (n1 < wNewEnd_ && Equal(n1, o1)) {
          // Take every equal pair up to the window's ends at once.
          const int32_t i = newRank_.Before(n1), j = oldRank_.Before(o1);
          int32_t k = PairsAhead(i, j);
          k = MinInt(k, newRank_.Before(wNewEnd_) - i);
          k = MinInt(k, oldRank_.Before(wOldEnd_) - j);
          L += k;
          n1 = newRank_.Line(i + k);
          o1 = oldRank_.Line(j + k);
        } else if (firstSweep_ && L == 1) {
          L = 0;
          break;
        } else {
          const int32_t recorded = o;
          RecordRun(n, o, L, n1, o1);
          if (!stopPartners_) {
            o = O_[o].SameTextLink;
            if (!entered_ && passSameRuns) o = PastSameRuns(n, recorded, o);
            if (o < wOldEnd_) {
              L = 1;
              n1 = NextN(n);
              o1 = NextO(o);
            } else {
              break;
            }
          }
        }
      }
      if (L > 0) RecordRun(n, o, L, n1, o1);
    }
    if (passStarts) restart_ = PastAlikeStarts(n, moved);
    n = restart_;
    while (N_[n].Settled) n = NextN(n);
  }
}

// The lines of a New row below start n share its chain of equal Old lines,
// so their candidates move to the same line `moved` as n's did (the
// window's Old start only moves on, and a candidate is never moved past the
// first line of its chain from there). A start whose candidate lies beyond
// the window settles its line whatever the lines around it are: so do the
// rest of the row's. A start whose candidate is alone in its Old row (or
// has the window's Old start just above it), with the list full, pairs one
// line with no pair behind it and, while the New row goes on below it, none
// ahead: a run of one pair, not listed, which stops the start. Where the
// candidate begins an Old row of r lines below the window's Old start and
// inside the window, a start more than r lines into the New row and more
// than r above its end gives a run of r pairs at each line of the Old row
// (the pairs ahead up to the row's end, those behind back to its start) and
// the next start is r lines on. Those starts are made here in one pass,
// each leaving its line as the scan would; returns the next start.
template <class Lines>
int32_t LineMatcher<Lines>::PastAlikeStarts(int32_t n, int32_t moved) {
  const int32_t rowEnd = n + NewRowAhead(n);  // the line after the row
  const bool settle = moved == 0 || moved >= wOldEnd_;
  int32_t stride = 1;
  if (!settle) {
    const int32_t p = OldRowBehind(moved), q = OldRowAhead(moved);
    if (q == 1 && (p == 1 || moved <= wOldStart_ + 1))
      stride = 1;
    else if (p == 1 && run_.Tuning.PassStartsOverOldRows && moved > wOldStart_ && moved + q <= wOldEnd_)
      stride = q;
    else
      return restart_;
    if (Threshold() < stride) return restart_;
  }
  if (restart_ != n + stride) return restart_;
  // A run of r pairs ahead from m needs more than r lines of the row from m.
  const int32_t end = settle ? MinInt(rowEnd, wNewEnd_) : MinInt(rowEnd - stride, wNewEnd_ - stride + 1);
  int32_t m = n + stride;
  for (; m < end; m += stride) {
    if (N_[m].Settled) {
      if (stride == 1) continue;  // passed by the scan
      break;
    }
    if (N_[m].Matched) break;
    const int32_t candidate = N_[m].Partner;
    if ((candidate < wOldStart_ && candidate != 0 ? moved : candidate) != moved) break;
    N_[m].Partner = moved;
    if (settle) {
      N_[m].Settled = true;
      NoteCandidate(m);
    } else if (candidate != moved) {
      NoteCandidate(m);
    }
  }
  return m;
}

template <class Lines>
void LineMatcher<Lines>::RecordRun(int32_t& n, int32_t& o, int32_t& L, int32_t& n1, int32_t& o1) {
  stopPartners_ = false;
  entered_ = false;
  int32_t back = 0;
  int32_t bn = n, bo = o;
  if (n > wNewStart_ && o > wOldStart_) {
    int32_t x = PrevN(n);
    int32_t y = PrevO(o);
    if (x > wNewStart_ && y > wOldStart_ && Equal(x, y)) {
      // The pairs walked back, limited to lines above the window start.
      const int32_t i = newRank_.Before(x), j = oldRank_.Before(y);
      int32_t k = PairsBehind(i, j);
      k = MinInt(k, i - newRank_.Before(wNewStart_ + 1) + 1);
      k = MinInt(k, j - oldRank_.Before(wOldStart_ + 1) + 1);
      back = k;
      bn = newRank_.Line(i - k + 1);
      bo = oldRank_.Line(j - k + 1);
    }
  }
  if (firstSweep_ && L + back >= 4) {
    int32_t gn = n1, go = o1;
    if (BridgeGap(gn, go)) {
      n1 = NextN(NextN(NextN(gn)));
      o1 = NextO(NextO(NextO(go)));
      L += 3;
    }
  }
  L += back;
  if (L > Threshold()) {
    entered_ = true;
    RunRecord& R = EnterRunList(list_, L);
    R.NewFirst = back > 0 ? bn : n;
    R.OldFirst = back > 0 ? bo : o;
    R.NewLast = PrevN(n1);
    R.OldLast = PrevO(o1);
    if (back > 0) {
      n = bn;
      o = bo;
    }
  }
  if (n1 > restart_) restart_ = n1;
  if (L - back == 1) {
    stopPartners_ = true;
    o1 = wOldEnd_;
  }
  L = 0;
}

// A start n in a row of one text (b lines of it up to n, a from n on) pairs
// with a line deeper inside an Old row of that text than n is in its own in
// one way, whichever line that is: a run of the rest of the New row, or up
// to the window's end, and a bridged gap, if one is looked for, sought where
// all its Old lines are still of the row. The pairs before it are the b - 1
// of the New row above n (the Old row reaches further back), or fewer where
// the window's New start is closer; once the Old line is at least b lines
// past the window's Old start, that side no longer limits them. Once such a
// run is not listed nothing changes from one such line to the next: they are
// passed, up to the Old lines whose run or gap would reach the row's end,
// the window's end or the set's last lines.
//
// Where the Old row ends well before the New row, each Old line further on
// in the row has one pair fewer ahead (up to the row's end) and at most one
// more behind, and a gap bridged after the run is sought where its New lines
// are all of the row and its Old lines the same: the run is no longer and
// reaches less far into New than the one before it. Once one is not listed,
// the lines up to the row's last are passed, but not the line as deep in its
// row as n is in its own, where the pairs behind may go on past both rows.
template <class Lines>
int32_t LineMatcher<Lines>::PastSameRuns(int32_t n, int32_t recorded, int32_t next) const {
  if (next != recorded + 1) return next;
  const int32_t b = NewRowBehind(n), p = OldRowBehind(recorded);
  const int32_t a = NewRowAhead(n);
  const int32_t rowEnd = recorded + OldRowAhead(recorded);  // the line after the row
  if ((b == 1 || (run_.Tuning.PassRunsInsideRows && recorded >= wOldStart_ + b)) && p >= b + 1 && a >= 2) {
    const int32_t last = MinInt(MinInt(rowEnd, wOldEnd_), run_.Set.OldAt.LineCount + 1) - 1 - a - 6;
    if (recorded <= last && next <= last) return last + 1;
  }
  if (run_.Tuning.PassRunsToRowEnds && rowEnd - recorded <= MinInt(a, wNewEnd_ - n) - 7 && rowEnd <= wOldEnd_) {
    int32_t to = rowEnd - 1;
    if (p < b) to = MinInt(to, recorded + b - p);
    if (to > next) return to;
  }
  return next;
}

template <class Lines>
bool LineMatcher<Lines>::BridgeGap(int32_t& n, int32_t& o) const {
  if (n + 6 > run_.Set.NewAt.LineCount || o + 6 > run_.Set.OldAt.LineCount) return false;
  static constexpr int kGapPatterns[8][2] = {{1, 1}, {1, 0}, {0, 1}, {2, 2}, {2, 0}, {0, 2}, {2, 1}, {1, 2}};
  // By rank (the classes exist before the first sweep): the first non-Dp
  // line at or after index i has the rank of the number of non-Dp lines
  // before i.
  for (const auto& pattern : kGapPatterns) {
    const int32_t rx = newRank_.Before(n + (pattern[0] > 0)) + (pattern[0] == 2);
    const int32_t ry = oldRank_.Before(o + (pattern[1] > 0)) + (pattern[1] == 2);
    if (PairEqual(rx, ry) && PairEqual(rx + 1, ry + 1) && PairEqual(rx + 2, ry + 2)) {
      n = newRank_.Line(rx);
      o = oldRank_.Line(ry);
      return true;
    }
  }
  return false;
}

template <class Lines>
void LineMatcher<Lines>::PrecedingAnchor(int32_t newFirst, int32_t& pn, int32_t& po) const {
  if (N_[newFirst].Matched || N_[newFirst].Settled) {
    pn = newFirst;
    po = N_[pn].Partner;
    for (;;) {
      const int32_t next = NextN(pn);
      if (!(N_[next].Matched || N_[next].Settled)) break;
      pn = next;
      if (N_[pn].Matched) po = N_[pn].Partner;
    }
  } else {
    pn = newFirst;
    while (pn > 1 && !N_[pn].Matched) pn = PrevN(pn);
    po = N_[pn].Partner;
  }
}

template <class Lines>
void LineMatcher<Lines>::ApplyRuns() {
  wNewEnd_ = newCount_;
  wOldEnd_ = oldCount_;
  ApplyRun(1);
  int32_t k = 2;
  while (k <= list_.Count) {
    RunRecord& R = list_.Slot[k];
    if (R.Pairs == 0) {  // discarded while trimming
      ++k;
      continue;
    }
    if (R.NewFirst >= lastApplied_.NewFirst && R.NewLast <= lastApplied_.NewLast) {
      R.Pairs = 0;
      ++k;
      continue;
    }
    int32_t pn, po;
    PrecedingAnchor(R.NewFirst, pn, po);
    if (R.NewLast <= pn || R.OldLast <= po) {
      R.Pairs = 0;
      ++k;
      continue;
    }
    if (R.NewFirst <= pn || R.OldFirst <= po) {
      TrimRunStart(k, pn, po);  // re-examines slot k unless the run was discarded
      if (list_.Slot[k].Pairs == 0) ++k;
      continue;
    }
    int32_t fn = R.NewFirst;
    fn = FirstAnchorFrom(fn);
    const int32_t fo = N_[fn].Partner;
    if (R.OldFirst >= fo) {
      R.Pairs = 0;
      ++k;
      continue;
    }
    if (R.NewLast >= fn || R.OldLast >= fo) {
      TrimRunEnd(k, fn, fo);
      if (list_.Slot[k].Pairs == 0) ++k;
      continue;
    }
    ApplyRun(k);
    ++k;
  }
}

template <class Lines>
void LineMatcher<Lines>::ApplyRun(int32_t k) {
  const RunRecord R = list_.Slot[k];
  if (firstSweep_ && !lastSet_ && R.NewLast > furthestNew_) {
    furthestNew_ = R.NewLast;
    furthestOld_ = R.OldLast;
  }
  lastApplied_ = R;
  int32_t n = R.NewFirst;
  int32_t o = R.OldFirst;
  N_[n].Anchor = true;
  O_[o].Anchor = true;
  NoteAnchor(n);
  if (n < wNewEnd_) {
    wNewEnd_ = n;
    wOldEnd_ = o;
  }
  int32_t taken = 0;
  while (taken < R.Pairs) {
    if (Equal(n, o)) {
      if (N_[n].Matched || O_[o].Matched) break;
      N_[n].Partner = o;
      O_[o].Partner = n;
      N_[n].Matched = true;
      O_[o].Matched = true;
      NoteCandidate(n);
      n = NextN(n);
      o = NextO(o);
      ++taken;
    } else {
      const int32_t gapStart = n;
      if (!BridgeGap(n, o)) break;  // a gap that cannot be bridged again ends the run
      for (int32_t x = gapStart; x < n; x = NextN(x)) {
        N_[x].Settled = true;
        NoteCandidate(x);
      }
    }
  }
}

template <class Lines>
void LineMatcher<Lines>::TrimRunStart(int32_t k, int32_t pn, int32_t po) {
  RunRecord& R = list_.Slot[k];
  do {
    if (Equal(R.NewFirst, R.OldFirst)) {
      R.NewFirst = NextN(R.NewFirst);
      R.OldFirst = NextO(R.OldFirst);
      --R.Pairs;
    } else if (!BridgeGap(R.NewFirst, R.OldFirst)) {
      R.Pairs = 0;
      return;
    }
  } while (!(R.Pairs == 0 || (R.NewFirst > pn && R.OldFirst > po)));
  if (R.Pairs > 0) {
    if (N_[R.NewFirst].Key != O_[R.OldFirst].Key && !BridgeGap(R.NewFirst, R.OldFirst)) {
      R.Pairs = 0;
      return;
    }
    if (R.Pairs <= Threshold())
      R.Pairs = 0;
    else
      ResortRun(k);
  }
}

template <class Lines>
void LineMatcher<Lines>::TrimRunEnd(int32_t k, int32_t fn, int32_t fo) {
  RunRecord& R = list_.Slot[k];
  const int32_t oldPairs = R.Pairs;
  R.Pairs = 0;
  R.NewLast = R.NewFirst;
  R.OldLast = R.OldFirst;
  for (;;) {
    int32_t a, b;
    if (Equal(R.NewLast, R.OldLast)) {
      ++R.Pairs;
      a = NextN(R.NewLast);
      b = NextO(R.OldLast);
    } else {
      a = R.NewLast;
      b = R.OldLast;
      if (!BridgeGap(a, b)) break;
    }
    if (R.Pairs < oldPairs && a < fn && b < fo) {
      R.NewLast = a;
      R.OldLast = b;
    } else {
      break;
    }
  }
  if (R.Pairs <= Threshold())
    R.Pairs = 0;
  else
    ResortRun(k);
}

template <class Lines>
void LineMatcher<Lines>::ResortRun(int32_t k) {
  if (!(list_.Slot[k].Pairs < list_.Slot[k + 1].Pairs)) return;
  const RunRecord R = list_.Slot[k];
  int32_t j = k;
  while (j + 1 <= list_.Count && list_.Slot[j + 1].Pairs >= R.Pairs) {
    list_.Slot[j] = list_.Slot[j + 1];
    ++j;
  }
  list_.Slot[j] = R;
}

template <class Lines>
void LineMatcher<Lines>::CutSetAfter(int32_t n, int32_t o) {
  auto cut = [](Lines& table, TInputFile& F, TSetPositions& at, std::vector<TDpScanState>& before, int32_t keep,
                int32_t partner, bool clearSettled) {
    const int32_t stored = at.StoredCount;
    if (keep < stored && static_cast<std::size_t>(keep) + 1 < before.size())  // kept only with a Dp option
      F.Dp = before[static_cast<std::size_t>(keep) + 1];
    if constexpr (kResumed)
      table.ClearFrom(keep + 2);
    else
      for (int32_t k = keep + 2; k <= stored + 1; ++k) table[static_cast<std::size_t>(k)] = TLineEntry{};
    at.LineCount = at.StoredCount = keep;
    TLineEntry& S = table[static_cast<std::size_t>(keep) + 1];
    S.Text = nullptr;
    S.Matched = S.Reformat = S.DpLine = S.PartDp = S.Moved = false;
    if (clearSettled) S.Settled = false;
    S.Key = 0;  // no text behind it any more
    S.KeyLength = 0;
    S.Anchor = true;
    S.Partner = partner;
  };
  if (carry_ != nullptr) carry_->NoteCut(n, newCount_);
  cut(N_, run_.NewFile, run_.Set.NewAt, run_.Set.NewDpBefore, n, o + 1, true);
  if constexpr (!kResumed) {
    if (anchorsBuilt_) anchors_.ClearFrom(n + 2);
  }
  NoteAnchor(n + 1);
  newCount_ = n;
  cut(O_, run_.OldFile, run_.Set.OldAt, run_.Set.OldDpBefore, o, n + 1, false);
  oldCount_ = o;
  if (classesBuilt_) CutRanks();
}

}  // namespace

void FillKeyHashTable(std::vector<int32_t>& keyHash, std::vector<TLineEntry>& O, int32_t oldCount, int32_t oldEnd) {
  keyHash.assign(kKeyHashEntries, oldEnd);
  for (int32_t o = oldCount; o >= 1; --o) {
    TLineEntry& E = O[static_cast<std::size_t>(o)];
    if (E.DpLine) continue;
    const auto b = static_cast<std::size_t>(E.Key & 0x1FFF);
    E.Partner = keyHash[b];
    E.SameTextLink = 0;
    keyHash[b] = o;
  }
}

RunRecord& EnterRunList(TRunList& list, int32_t pairs) {
  if (list.Count < 9) ++list.Count;
  list.Slot[list.Count + 1].Pairs = 0;
  int32_t p = list.Count;
  if (pairs > 1) {
    p = 1;
    while (list.Slot[p].Pairs >= pairs) ++p;
    for (int32_t s = list.Count - 1; s >= p; --s) list.Slot[s + 1] = list.Slot[s];
  }
  list.Slot[p].Pairs = pairs;
  return list.Slot[p];
}

namespace {

uint64_t TextHash(const TLineEntry& E) { return LineTextHash(E); }

}  // namespace

namespace {
constexpr int32_t kLookAhead = 16;
}  // namespace

void EqualOldLines::Build(const std::vector<TLineEntry>& O, int32_t oldCount, int32_t oldEnd,
                          std::vector<int32_t>* first) {
  oldEnd_ = oldEnd;
  AssignAdvised(slots_, static_cast<std::size_t>(oldCount) + static_cast<std::size_t>(oldCount) / 4 + 16, Slot{});
  AssignAdvised(next_, static_cast<std::size_t>(oldCount) + 2, oldEnd);
  // From the last line to the first, each line goes in front of its text's
  // list: the lists come out ascending with no tail to keep.
  uint64_t ahead[kLookAhead];
  auto hashAhead = [&](int32_t o) {
    if (o < 1) return;
    const uint64_t h = TextHash(O[static_cast<std::size_t>(o)]);
    ahead[o % kLookAhead] = h;
    __builtin_prefetch(&slots_[Home(h)]);
  };
  for (int32_t o = oldCount; o > oldCount - kLookAhead; --o) hashAhead(o);
  for (int32_t o = oldCount; o >= 1; --o) {
    const uint64_t h = ahead[o % kLookAhead];
    hashAhead(o - kLookAhead);
    const TLineEntry& E = O[static_cast<std::size_t>(o)];
    if (E.DpLine) continue;
    for (std::size_t i = Home(h);; i = i + 1 < slots_.size() ? i + 1 : 0) {
      Slot& S = slots_[i];
      if (S.head == 0) {
        S = Slot{E.Text, o, E.Key, E.KeyLength};
        break;
      }
      if (S.key == E.Key && S.keyLength == E.KeyLength &&
          SameBytes(S.text, E.Text, static_cast<std::size_t>(E.KeyLength))) {
        next_[static_cast<std::size_t>(o)] = S.head;
        S.head = o;
        S.text = E.Text;
        break;
      }
    }
  }
  if (first == nullptr) return;
  AssignAdvised(*first, static_cast<std::size_t>(oldCount) + 2, 0);
  for (int32_t o = 1; o <= oldCount; ++o) {
    if (O[static_cast<std::size_t>(o)].DpLine || (*first)[static_cast<std::size_t>(o)] != 0) continue;
    for (int32_t c = o; c < oldEnd; c = next_[static_cast<std::size_t>(c)]) (*first)[static_cast<std::size_t>(c)] = o;
  }
}

int32_t EqualOldLines::Find(const TLineEntry& E, std::size_t i) const {
  for (;; i = i + 1 < slots_.size() ? i + 1 : 0) {
    const Slot& S = slots_[i];
    if (S.head == 0) return oldEnd_;
    if (S.key == E.Key && S.keyLength == E.KeyLength && SameBytes(S.text, E.Text, static_cast<std::size_t>(E.KeyLength)))
      return S.head;
  }
}

int32_t EqualOldLines::Lowest(const TLineEntry& E) const {
  const uint64_t h = TextHash(E);
  return Find(E, Home(h));
}

void EqualOldLines::LowestOfEach(std::vector<TLineEntry>& N, int32_t count) const {
  uint64_t ahead[kLookAhead];
  auto hashAhead = [&](int32_t n) {
    if (n > count) return;
    const uint64_t h = TextHash(N[static_cast<std::size_t>(n)]);
    ahead[n % kLookAhead] = h;
    __builtin_prefetch(&slots_[Home(h)]);
  };
  for (int32_t n = 1; n <= kLookAhead; ++n) hashAhead(n);
  for (int32_t n = 1; n <= count; ++n) {
    const uint64_t h = ahead[n % kLookAhead];
    hashAhead(n + kLookAhead);
    TLineEntry& E = N[static_cast<std::size_t>(n)];
    if (!E.DpLine) E.Partner = Find(E, Home(h));
  }
}

int32_t LinkEqualOldLines(std::vector<TLineEntry>& N, std::vector<TLineEntry>& O,
                          const std::vector<int32_t>& keyHash, int32_t n, int32_t oldEnd) {
  return LinkBucket(N[static_cast<std::size_t>(n)], O, keyHash, oldEnd, [](int32_t, int32_t) {}, [](int32_t) {});
}

int32_t LinkEqualOldLines(std::vector<TLineEntry>& O, const EqualOldLines& equal, int32_t b, int32_t oldEnd) {
  if (b >= oldEnd || O[static_cast<std::size_t>(b)].SameTextLink != 0) return b;
  int32_t last = b;
  for (int32_t c = equal.Next(b); c < oldEnd; c = equal.Next(c)) {
    O[static_cast<std::size_t>(last)].SameTextLink = c;
    last = c;
  }
  O[static_cast<std::size_t>(last)].SameTextLink = oldEnd;
  return b;
}

void MatchCarry::Reset(std::size_t lines) {
  std::size_t size = 1024;
  while (size < 4 * lines) size *= 2;
  slots_.assign(size, Slot{});
  head_.assign(size, 0);
  stamp_.assign(size, 0);
  set_ = 0;
  used_ = 0;
  new_.count = old_.count = 0;
}

bool MatchCarry::Carry(Side& side, const std::vector<TLineEntry>& table, int32_t first, int32_t count,
                       std::vector<int32_t>& ids) const {
  ids.assign(static_cast<std::size_t>(count) + 1, -1);
  const int32_t from = MaxInt(1, side.first - first + 1);
  const int32_t to = MinInt(count, side.first + side.count - first);
  for (int32_t k = from; k <= to; ++k) {
    const TLineEntry& E = table[static_cast<std::size_t>(k)];
    const auto j = static_cast<std::size_t>(first + k - side.first);
    if (E.Text != side.text[j] || side.key[j] != KeyOf(E)) return false;
    ids[static_cast<std::size_t>(k)] = side.id[j];
  }
  return true;
}

int32_t MatchCarry::Number(const TLineEntry& E, bool isNew, int32_t line, const std::vector<TLineEntry>& N,
                           const std::vector<TLineEntry>& O) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(TextHash(E) >> 20) & mask;; i = (i + 1) & mask) {
    Slot& S = slots_[i];
    if (S.keyLength < 0) {
      S.key = E.Key;
      S.keyLength = E.KeyLength;
      (isNew ? S.lastNew : S.lastOld) = line;
      ++used_;
      return static_cast<int32_t>(i);
    }
    if (S.key != E.Key || S.keyLength != E.KeyLength) continue;
    // A number whose last lines have left the set is not compared: no line
    // of the set carries it, and an equal text gets a new one.
    const TLineEntry* last = nullptr;
    if (S.lastOld >= oldFirst_ && S.lastOld < oldFirst_ + oldCount_)
      last = &O[static_cast<std::size_t>(S.lastOld - oldFirst_ + 1)];
    else if (S.lastNew >= newFirst_ && S.lastNew < newFirst_ + newCount_)
      last = &N[static_cast<std::size_t>(S.lastNew - newFirst_ + 1)];
    if (last != nullptr && SameBytes(last->Text, E.Text, static_cast<std::size_t>(E.KeyLength))) {
      (isNew ? S.lastNew : S.lastOld) = line;
      return static_cast<int32_t>(i);
    }
  }
}

bool MatchCarry::Find(const CompareRun& run, std::vector<TLineEntry>& N, int32_t newCount,
                      const std::vector<TLineEntry>& O, int32_t oldCount, int32_t oldEnd, EqualOldLines& equal,
                      std::vector<int32_t>& first) {
  const int32_t newFirst = run.Set.NewAt.StartSkip + 1, oldFirst = run.Set.OldAt.StartSkip + 1;
  const auto shared = [](const Side& side, int32_t from, int32_t count) {
    return MaxInt(0, MinInt(side.first + side.count, from + count) - MaxInt(side.first, from));
  };
  // Entries from the feeds are the same entries when a line is read again;
  // Dp lines and their scan states are left to the other ways.
  constexpr int32_t kMostLines = 65536;
  if (!run.Set.LinesPrepared || run.Opt.DpActive || run.Opt.AnyDpOption() || newCount > kMostLines ||
      oldCount > kMostLines || !(cutShort_ || 2 * shared(old_, oldFirst, oldCount) > oldCount)) {
    new_.count = old_.count = 0;
    return false;
  }
  const auto lines = static_cast<std::size_t>(newCount) + static_cast<std::size_t>(oldCount);
  if (shared(old_, oldFirst, oldCount) + shared(new_, newFirst, newCount) == 0 || used_ > slots_.size() / 2 ||
      slots_.size() < 4 * lines)
    Reset(lines);
  if (!Carry(old_, O, oldFirst, oldCount, oldIds_) || !Carry(new_, N, newFirst, newCount, newIds_)) {
    Reset(lines);
    Carry(old_, O, oldFirst, oldCount, oldIds_);
    Carry(new_, N, newFirst, newCount, newIds_);
  }
  newFirst_ = newFirst;
  newCount_ = newCount;
  oldFirst_ = oldFirst;
  oldCount_ = oldCount;
  for (int32_t o = 1; o <= oldCount; ++o)
    if (oldIds_[static_cast<std::size_t>(o)] < 0)
      oldIds_[static_cast<std::size_t>(o)] = Number(O[static_cast<std::size_t>(o)], false, oldFirst + o - 1, N, O);
  for (int32_t n = 1; n <= newCount; ++n)
    if (newIds_[static_cast<std::size_t>(n)] < 0)
      newIds_[static_cast<std::size_t>(n)] = Number(N[static_cast<std::size_t>(n)], true, newFirst + n - 1, N, O);

  if (++set_ == 0) {
    stamp_.assign(stamp_.size(), 0);
    set_ = 1;
  }
  equal.oldEnd_ = oldEnd;
  AssignAdvised(equal.next_, static_cast<std::size_t>(oldCount) + 2, oldEnd);
  for (int32_t o = oldCount; o >= 1; --o) {
    const auto id = static_cast<std::size_t>(oldIds_[static_cast<std::size_t>(o)]);
    if (stamp_[id] == set_) equal.next_[static_cast<std::size_t>(o)] = head_[id];
    head_[id] = o;
    stamp_[id] = set_;
  }
  AssignAdvised(first, static_cast<std::size_t>(oldCount) + 2, 0);
  for (int32_t o = 1; o <= oldCount; ++o)
    first[static_cast<std::size_t>(o)] = head_[static_cast<std::size_t>(oldIds_[static_cast<std::size_t>(o)])];
  for (int32_t n = 1; n <= newCount; ++n) {
    const auto id = static_cast<std::size_t>(newIds_[static_cast<std::size_t>(n)]);
    N[static_cast<std::size_t>(n)].Partner = stamp_[id] == set_ ? head_[id] : oldEnd;
  }

  // Kept for the next set.
  auto keep = [](Side& side, const std::vector<TLineEntry>& table, int32_t from, int32_t count,
                 const std::vector<int32_t>& ids) {
    side.first = from;
    side.count = count;
    side.id.assign(ids.begin(), ids.end());
    side.text.resize(static_cast<std::size_t>(count) + 1);
    side.key.resize(static_cast<std::size_t>(count) + 1);
    for (int32_t k = 1; k <= count; ++k) {
      side.text[static_cast<std::size_t>(k)] = table[static_cast<std::size_t>(k)].Text;
      side.key[static_cast<std::size_t>(k)] = KeyOf(table[static_cast<std::size_t>(k)]);
    }
  };
  keep(new_, N, newFirst, newCount, newIds_);
  keep(old_, O, oldFirst, oldCount, oldIds_);
  return true;
}

void FindMatchingLines(CompareRun& run, MatchCarry* carry, ResumedSets* resumed) {
  ResumedSets* asRead = nullptr;
  if (resumed != nullptr && resumed->Holds(run)) {
    // The last set is not cut: all its lines are matched, which the tables
    // of the set do faster.
    if (run.Opt.InputExhausted) {
      resumed->DeliverAsRead(run);
      asRead = resumed;
    } else {
      LineMatcher<LazyLines> matcher(run, carry, resumed->NewLines(), resumed->OldLines(), resumed);
      matcher.Run();
      resumed->Deliver(run);
      return;
    }
  }
  LineMatcher<std::vector<TLineEntry>> matcher(run, carry, run.Set.NewLineTable, run.Set.OldLineTable,
                                               asRead);
  matcher.Run();
}

}  // namespace lintrova
