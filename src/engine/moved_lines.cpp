#include "engine/moved_lines.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/ranked_lines.h"

namespace lintrova {

namespace {

// Pairs leftover New and Old lines of equal text in blocks, longest first,
// with no order constraint between the blocks. Each sweep lists the nine
// longest runs among the free lines, marks the longest and every later one
// that is still whole, and starts again; it ends with the first sweep that
// finds nothing. Each sweep settles at least one free New line, so the
// sweeps come to an end.
class MovedLineFinder {
 public:
  MovedLineFinder(CompareRun& run, std::vector<int32_t>& keyHash, TRunList& list)
      : run_(run),
        N_(run.Set.NewLineTable),
        O_(run.Set.OldLineTable),
        keyHash_(keyHash),
        list_(list),
        newCount_(run.Set.NewAt.LineCount),
        oldCount_(run.Set.OldAt.LineCount) {}

  void Run();

 private:
  int32_t NextN(int32_t n) const { return run_.NextNonDpNew(n + 1); }
  int32_t NextO(int32_t o) const { return run_.NextNonDpOld(o + 1); }
  int32_t PrevN(int32_t n) const { return run_.PrevNonDpNew(n - 1); }
  int32_t PrevO(int32_t o) const { return run_.PrevNonDpOld(o - 1); }
  bool Equal(int32_t n, int32_t o) const { return LinesEqual(N_[n], O_[o]); }
  bool FreeNew(int32_t n) const { return !N_[n].Matched && !N_[n].Settled; }
  bool FreeOld(int32_t o) const { return !O_[o].Matched && !O_[o].Moved && !O_[o].DpLine; }

  void Setup();
  void Scan();
  void RecordMovedRun(int32_t n, int32_t o, int32_t L, int32_t n1, int32_t o1);
  void ApplyMovedRuns();
  bool StillWhole(const RunRecord& R) const;
  void MarkMovedRun(int32_t k);
  int32_t Threshold() const { return list_.Slot[9].Pairs; }

  // Free lines of equal text share a class; every other line has one of its
  // own. Rebuilt before each scan (the free lines change only between scans),
  // they let a run be followed a whole stretch of one repeated line at once.
  void BuildClasses();
  // A free New line has a run of more than one pair only where its text
  // and that of a free neighbour (by rank) stand side by side in the Old
  // lines too, both free. Lines leave the free lines and never come back,
  // so a line without such a neighbour pair when the search starts can only
  // ever begin runs of one pair, which a full list does not take; its scan
  // then records nothing and goes on with the next free line. The tree holds
  // 2 for each free New line that has one, 0 for every other line.
  void BuildPairedNeighbours();
  MaxTree pairedNeighbours_;
  void BuildFreeStretches();
  // Lines leave the free lines only by being marked moved, a run of ranks
  // at a time on each side: the stretches are brought up to date for those
  // ranges instead of being built again before each scan.
  void IsolateMarkedRuns();
  static int32_t OwnNewClass(int32_t r) { return -(1 << 30) - (1 << 28) - r; }
  static int32_t OwnOldClass(int32_t r) { return -(1 << 29) - r; }
  // The next free Old line after o along its chain, or past the last line.
  // The table holds for each line a later line of its chain with no free
  // line between; it is followed on, and shortened, where that line is no
  // longer free, which gives what building it again would.
  int32_t NextFreeInChain(int32_t o);
  std::vector<std::pair<int32_t, int32_t>> markedNew_, markedOld_;  // rank ranges marked since the last scan
  bool stretchesBuilt_ = false;
  std::vector<int32_t> newClass_, oldClass_;
  RankedLines newRank_, oldRank_;
  RankedClasses newFree_, oldFree_;
  ChainIndex chains_;  // a free line moves up its chain by search
  RankedPairs freePairs_{&newRank_, &oldRank_, &newFree_, &oldFree_};
  // The next free Old line along each chain of equal lines, so that a scan
  // passes over matched and moved lines without visiting them one by one.
  std::vector<int32_t> nextFreeInChain_;
  // By place in chains_: the length of the stretch of free Old lines that
  // starts at the line there, else 0. A scan passes many short stretches
  // of a chain in one step through it.
  MaxTree stretchStarts_;
  int32_t StretchStartAt(int32_t r) const {
    const int32_t o = oldRank_.Line(r);
    return FreeOld(o) && oldFree_.behind[r] == 1 ? oldFree_.ahead[r] : 0;
  }
  void RestateStretchStart(int32_t r) {
    if (r < 0 || r >= oldRank_.ranked) return;
    const int32_t o = oldRank_.Line(r);
    if (chains_.Has(o)) stretchStarts_.Set(chains_.pos[static_cast<std::size_t>(o)], StretchStartAt(r));
  }

  CompareRun& run_;
  std::vector<TLineEntry>& N_;
  std::vector<TLineEntry>& O_;
  std::vector<int32_t>& keyHash_;
  TRunList& list_;
  const int32_t newCount_;
  const int32_t oldCount_;
  int32_t oldEnd_ = 0;
  int32_t newStart_ = 0;
  int32_t oldStart_ = 0;
  int32_t restart_ = 0;
  // The search is one step of the compare that can take long (many sweeps
  // over reordered lines): a Stop is taken here, between sweeps and every
  // kLinesBetweenPolls lines of a scan, and ends it.
  static constexpr int32_t kLinesBetweenPolls = 512;
  int32_t sincePoll_ = 0;
  bool stopped_ = false;
  bool StopAsked() {
    sincePoll_ = 0;
    run_.host->ProcessEvents();
    stopped_ = run_.host->StopRequested();
    return stopped_;
  }
};

// The buckets are rebuilt over every non-Dp Old line, matched or not: the
// matcher's chains began at its window starts and skipped texts that had no
// New line at the time.
void MovedLineFinder::Setup() {
  oldEnd_ = run_.NextNonDpOld(oldCount_ + 1);
  FillKeyHashTable(keyHash_, O_, oldCount_, oldEnd_);
  EqualOldLines equal;
  const bool walk = oldCount_ <= run_.Tuning.TextTableAbove;  // short buckets: walking them is cheaper
  if (!walk) equal.Build(O_, oldCount_, oldEnd_);
  for (int32_t n = 1; n <= newCount_; ++n) {
    TLineEntry& E = N_[n];
    if (E.DpLine || E.Matched) continue;
    E.Settled = false;
    const int32_t b = walk ? LinkEqualOldLines(N_, O_, keyHash_, n, oldEnd_)
                           : LinkEqualOldLines(O_, equal, equal.Lowest(E), oldEnd_);
    if (b >= oldEnd_) {
      E.Settled = true;
      E.Partner = oldEnd_;
      continue;
    }
    E.Partner = b;
  }
  for (int32_t o = 1; o <= oldCount_; ++o)
    if (O_[o].SameTextLink == 0) O_[o].SameTextLink = oldEnd_;
  std::vector<int32_t>().swap(keyHash_);
  newStart_ = run_.NextNonDpNew(1);
  oldStart_ = run_.NextNonDpOld(1);
  BuildClasses();
  if (run_.Tuning.PassSinglePairLines) BuildPairedNeighbours();
}

void MovedLineFinder::BuildPairedNeighbours() {
  // Neighbour pairs of free Old lines whose text some free New line has
  // (the others keep classes of their own), as two classes in one number.
  auto both = [](int32_t a, int32_t b) {
    return static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32 | static_cast<uint32_t>(b);
  };
  std::vector<uint64_t> oldPairs;
  for (int32_t r = 0; r + 1 < oldRank_.ranked; ++r) {
    const int32_t o = oldRank_.Line(r), next = oldRank_.Line(r + 1);
    if (FreeOld(o) && FreeOld(next) && oldClass_[o] > 0 && oldClass_[next] > 0)
      oldPairs.push_back(both(oldClass_[o], oldClass_[next]));
  }
  std::sort(oldPairs.begin(), oldPairs.end());
  std::vector<int32_t> hope(static_cast<std::size_t>(newCount_) + 2, 0);
  for (int32_t r = 0; r + 1 < newRank_.ranked; ++r) {
    const int32_t n = newRank_.Line(r), next = newRank_.Line(r + 1);
    if (!FreeNew(n) || !FreeNew(next) || N_[n].DpLine || N_[next].DpLine) continue;
    if (std::binary_search(oldPairs.begin(), oldPairs.end(), both(newClass_[n], newClass_[next])))
      hope[static_cast<std::size_t>(n)] = hope[static_cast<std::size_t>(next)] = 2;
  }
  pairedNeighbours_.Build(static_cast<int32_t>(hope.size()));
  pairedNeighbours_.Fill(hope.data(), static_cast<int32_t>(hope.size()));
}

void MovedLineFinder::BuildClasses() {
  newClass_.assign(static_cast<std::size_t>(newCount_) + 2, 0);
  oldClass_.assign(static_cast<std::size_t>(oldCount_) + 2, 0);
  for (int32_t o = 1; o <= oldCount_; ++o) oldClass_[o] = -o - 1;
  for (int32_t n = 1; n <= newCount_; ++n) {
    const TLineEntry& E = N_[n];
    if (E.DpLine || !FreeNew(n)) {
      newClass_[n] = -(1 << 30) - n;
      continue;
    }
    const int32_t head = E.Partner;  // the lowest equal Old line
    newClass_[n] = head;
    if (oldClass_[head] != head)
      for (int32_t c = head; c > 0 && c < oldEnd_; c = O_[c].SameTextLink) oldClass_[c] = head;
  }
  chains_.Build(oldClass_, oldCount_);
  newRank_.Build(N_, newCount_);
  oldRank_.Build(O_, oldCount_);
}

void MovedLineFinder::BuildFreeStretches() {
  // A line that is not free gets a class of its own, so no stretch runs
  // through it.
  newFree_.Build(newRank_.ranked, [this](int32_t r) {
    const int32_t n = newRank_.Line(r);
    return FreeNew(n) ? newClass_[n] : OwnNewClass(r);
  });
  oldFree_.Build(oldRank_.ranked, [this](int32_t r) {
    const int32_t o = oldRank_.Line(r);
    return FreeOld(o) ? oldClass_[o] : OwnOldClass(r);
  });
  std::vector<int32_t> starts(chains_.lines.size());
  for (std::size_t k = 0; k < starts.size(); ++k) starts[k] = StretchStartAt(oldRank_.Before(chains_.lines[k]));
  stretchStarts_.Build(static_cast<int32_t>(starts.size()));
  stretchStarts_.Fill(starts.data(), static_cast<int32_t>(starts.size()));
  nextFreeInChain_.assign(static_cast<std::size_t>(oldCount_) + 2, oldEnd_);
  for (int32_t o = oldCount_; o >= 1; --o) {
    const int32_t link = O_[o].SameTextLink;
    if (link <= o || link > oldCount_) continue;  // the chain ends here
    nextFreeInChain_[o] = FreeOld(link) ? link : nextFreeInChain_[link];
  }
}

void MovedLineFinder::IsolateMarkedRuns() {
  for (const auto& [p, q] : markedNew_) newFree_.Isolate(p, q, OwnNewClass);
  for (const auto& [p, q] : markedOld_) {
    oldFree_.Isolate(p, q, OwnOldClass);
    // The stretch cut before the range, the range, and the stretch cut after it.
    if (p > 0) RestateStretchStart(p - oldFree_.behind[static_cast<std::size_t>(p - 1)]);
    const int32_t last = MinInt(q, oldRank_.ranked - 1);
    for (int32_t r = p; r <= last; ++r) RestateStretchStart(r);
    RestateStretchStart(last + 1);
  }
  markedNew_.clear();
  markedOld_.clear();
}

int32_t MovedLineFinder::NextFreeInChain(int32_t o) {
  int32_t x = nextFreeInChain_[static_cast<std::size_t>(o)];
  int32_t found = x;
  while (found <= oldCount_ && !FreeOld(found)) found = nextFreeInChain_[static_cast<std::size_t>(found)];
  while (x != found) {
    const int32_t next = nextFreeInChain_[static_cast<std::size_t>(x)];
    nextFreeInChain_[static_cast<std::size_t>(x)] = found;
    x = next;
  }
  nextFreeInChain_[static_cast<std::size_t>(o)] = found;
  return found;
}

void MovedLineFinder::Run() {
  Setup();
  while (newStart_ <= newCount_ && oldStart_ <= oldCount_) {
    list_.Count = 0;
    for (int32_t s = 1; s <= 11; ++s) list_.Slot[s] = RunRecord{};
    while (oldStart_ <= oldCount_ && (O_[oldStart_].Matched || O_[oldStart_].Moved)) oldStart_ = NextO(oldStart_);
    if (oldStart_ > oldCount_) {
      newStart_ = run_.NextNonDpNew(newCount_ + 1);
    } else {
      while (newStart_ <= newCount_ && !FreeNew(newStart_)) newStart_ = NextN(newStart_);
    }
    if (stretchesBuilt_) {
      IsolateMarkedRuns();
    } else {
      BuildFreeStretches();
      stretchesBuilt_ = true;
    }
    Scan();
    if (stopped_ || list_.Count == 0) break;
    ApplyMovedRuns();
  }
}

void MovedLineFinder::Scan() {
  int32_t n = newStart_;
  if (StopAsked()) return;
  while (n <= newCount_) {
    if (++sincePoll_ == kLinesBetweenPolls && StopAsked()) return;
    // n is free, so its Partner is its place in the chain of equal Old lines.
    int32_t o = N_[n].Partner;
    if (o < oldStart_ && chains_.Has(o)) {
      o = chains_.FirstFrom(O_, oldClass_, o, oldStart_);
      N_[n].Partner = o;
    }
    while (o < oldStart_) {
      o = O_[o].SameTextLink;
      N_[n].Partner = o;
    }
    restart_ = NextN(n);
    if (o <= oldCount_ && !FreeOld(o)) o = NextFreeInChain(o);
    // n's stretch of free lines of its text: A of them after n, A' before.
    const int32_t rn = newRank_.Before(n);
    const int32_t A = newFree_.ahead[rn] - 1, A1 = newFree_.behind[rn] - 1;
    int32_t skippedAhead = -1;  // the most pairs ahead among runs not recorded
    while (o <= oldCount_) {
      // The candidates come a stretch of free equal Old lines (ranks s..e)
      // at a time. Where the stretches of n and of a candidate end at
      // different distances, the run from them is as long as the shorter
      // one each way; a candidate whose run so bounded cannot pass the
      // list's threshold changes nothing but how far the scan may skip.
      const int32_t r0 = oldRank_.Before(o);
      const int32_t s0 = r0 - (oldFree_.behind[r0] - 1), e = r0 + (oldFree_.ahead[r0] - 1);
      // The bound is linear between the two candidates where a distance
      // is equal (those are always followed), so a stretch of candidates
      // below the threshold is passed in one step.
      const int32_t even1 = e - A, even2 = s0 + A1;
      // A whole stretch no longer than n's own reaches each way, nor than the
      // threshold, holds no candidate to follow: each of its lines bounds a
      // run by the stretch's length, and its first passes the most ahead.
      // So do the later stretches of the chain like it, all passed at once.
      const int32_t pass = MinInt(MinInt(A, A1), Threshold());
      if (r0 == s0 && e - s0 + 1 <= pass && run_.Tuning.PassShortStretches && chains_.Has(o)) {
        const int32_t at = chains_.pos[static_cast<std::size_t>(o)];
        const int32_t stop = chains_.end[static_cast<std::size_t>(oldClass_[static_cast<std::size_t>(o)])];
        int32_t most = 0;
        const int32_t next = stretchStarts_.FirstAbove(at, stop, pass, most);
        if (most - 1 > skippedAhead) skippedAhead = most - 1;
        o = next < stop ? chains_.lines[static_cast<std::size_t>(next)] : oldEnd_;
        continue;
      }
      for (int32_t r = r0; r <= e; ++r) {
        const int32_t B = e - r, B1 = r - s0;
        if (r != even1 && r != even2) {
          const int32_t ahead = MinInt(A, B);
          const int32_t bound = 1 + ahead + MinInt(A1, B1);
          if (bound <= Threshold()) {
            if (ahead > skippedAhead) skippedAhead = ahead;  // the largest of those passed
            int32_t last = e;
            if (even1 > r) last = MinInt(last, even1 - 1);
            if (even2 > r) last = MinInt(last, even2 - 1);
            if (B1 < A1 && B > A) last = MinInt(last, r + (Threshold() - bound));  // rising by one a step
            r = last;
            continue;
          }
        }
        // Every free equal pair that follows, taken at once.
        const int32_t co = oldRank_.Line(r);
        const int32_t i = rn + 1, j = r + 1;
        const int32_t k = freePairs_.Ahead(i, j);
        const int32_t n1 = newRank_.Line(i + k);
        const int32_t o1 = oldRank_.Line(j + k);
        RecordMovedRun(n, co, 1 + k, n1, o1);
        if (n1 > restart_) restart_ = n1;
      }
      o = NextFreeInChain(oldRank_.Line(e));
    }
    if (skippedAhead >= 0) {
      const int32_t n1 = newRank_.Line(rn + 1 + skippedAhead);
      if (n1 > restart_) restart_ = n1;
    }
    n = restart_;
    if (run_.Tuning.PassSinglePairLines && Threshold() >= 1 && n <= newCount_) {
      int32_t most = 0;
      n = pairedNeighbours_.FirstAbove(n, newCount_ + 1, 1, most);
    }
    while (n <= newCount_ && !FreeNew(n)) n = NextN(n);
  }
}

void MovedLineFinder::RecordMovedRun(int32_t n, int32_t o, int32_t L, int32_t n1, int32_t o1) {
  // The extension stops before line 1 of either file; a block that starts
  // there is found when the scan starts at it.
  int32_t back = 0;
  int32_t first = n, firstOld = o;
  // The free equal pairs before it, above line 1 of either table.
  const int32_t i = newRank_.Before(n) - 1, j = oldRank_.Before(o) - 1;
  if (i >= 0 && j >= 0) {
    int32_t k = freePairs_.Behind(i, j);
    k = MinInt(k, i - newRank_.Before(2) + 1);
    k = MinInt(k, j - oldRank_.Before(2) + 1);
    if (k > 0) {
      back = k;
      first = newRank_.Line(i - k + 1);
      firstOld = oldRank_.Line(j - k + 1);
    }
  }
  L += back;
  if (L > Threshold()) {
    RunRecord& R = EnterRunList(list_, L);
    R.NewFirst = first;
    R.OldFirst = firstOld;
    R.NewLast = PrevN(n1);
    R.OldLast = PrevO(o1);
  }
}

void MovedLineFinder::ApplyMovedRuns() {
  MarkMovedRun(1);
  for (int32_t k = 2; k <= list_.Count; ++k) {
    if (StillWhole(list_.Slot[k]))
      MarkMovedRun(k);
    else
      list_.Slot[k].Pairs = 0;
  }
}

// A later run may share lines with a run marked before it in this sweep; it
// is taken only when all its pairs are still free and the pair behind it
// would not lengthen it. Lines beyond the tables never count as a pair.
bool MovedLineFinder::StillWhole(const RunRecord& R) const {
  int32_t n = R.NewFirst;
  int32_t o = R.OldFirst;
  int32_t passed = 0;
  while (passed <= R.Pairs && n <= newCount_ && o <= oldCount_ && !N_[n].DpLine && FreeNew(n) && FreeOld(o) &&
         N_[n].KeyLength == O_[o].KeyLength &&
         SameBytes(N_[n].Text, O_[o].Text, static_cast<std::size_t>(N_[n].KeyLength))) {
    ++passed;
    n = NextN(n);
    o = NextO(o);
  }
  return passed == R.Pairs;
}

void MovedLineFinder::MarkMovedRun(int32_t k) {
  const RunRecord& R = list_.Slot[k];
  int32_t n = R.NewFirst;
  int32_t o = R.OldFirst;
  if (R.Pairs > 0) {
    // NextN and NextO step from rank to rank.
    const int32_t rn = newRank_.Before(n), ro = oldRank_.Before(o);
    markedNew_.emplace_back(rn, rn + R.Pairs - 1);
    markedOld_.emplace_back(ro, ro + R.Pairs - 1);
  }
  for (int32_t i = 0; i < R.Pairs; ++i) {
    if (run_.Tuning.PassSinglePairLines) pairedNeighbours_.Set(n, 0);
    N_[n].Partner = o;
    O_[o].Partner = n;
    N_[n].Moved = true;
    O_[o].Moved = true;
    N_[n].Settled = true;
    n = NextN(n);
    o = NextO(o);
  }
}

}  // namespace

void FindMovedLines(CompareRun& run, std::vector<int32_t>& keyHashTable, TRunList& runList) {
  MovedLineFinder finder(run, keyHashTable, runList);
  finder.Run();
}

}  // namespace lintrova
