// The non-Dp lines of a table by rank, and stretches of one line class over
// them: what lets the matchers follow a run of equal pairs a whole stretch of
// one repeated line at a time instead of pair by pair.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/compare_records.h"
#include "engine/huge_pages.h"
#include "engine/run_context.h"

namespace lintrova {

struct RankedLines {
  int32_t ranked = 0;  // number of non-Dp lines
  // Without Dp lines rank r is line r + 1, and the two vectors stay empty.
  bool identity = false;
  std::vector<int32_t> line;    // rank -> line; line[ranked] is the end-of-set entry
  std::vector<int32_t> before;  // line index -> non-Dp lines before it (up to count + 2)

  int32_t Line(int32_t r) const { return identity ? r + 1 : line[static_cast<std::size_t>(r)]; }
  int32_t Before(int32_t i) const {
    if (!identity) return before[static_cast<std::size_t>(i)];
    return i < 1 ? 0 : i - 1 < ranked ? i - 1 : ranked;  // as the vector would hold
  }

  // mayHaveDp false: the caller saw that no line of 1..count is a Dp line.
  void Build(const std::vector<TLineEntry>& T, int32_t count, bool mayHaveDp = true) {
    bool anyDp = false;
    for (int32_t i = 1; i <= count && !anyDp && mayHaveDp; ++i) anyDp = T[static_cast<std::size_t>(i)].DpLine;
    identity = !anyDp;
    if (identity) {
      ranked = count;
      std::vector<int32_t>().swap(line);
      std::vector<int32_t>().swap(before);
      return;
    }
    ReserveAdvised(line, static_cast<std::size_t>(count) + 1);
    line.clear();
    AssignAdvised(before, static_cast<std::size_t>(count) + 3, 0);
    for (int32_t i = 1; i <= count + 2; ++i) {
      before[static_cast<std::size_t>(i)] = static_cast<int32_t>(line.size());
      if (i <= count && !T[static_cast<std::size_t>(i)].DpLine) line.push_back(i);
    }
    ranked = static_cast<int32_t>(line.size());
    line.push_back(count + 1);
  }
};

// A class per rank (equal classes on the two sides mean equal lines) and
// the length of the stretch of one class from / up to each rank.
struct RankedClasses {
  std::vector<int32_t> cls, ahead, behind;

  template <class ClassOfRank>
  void Build(int32_t ranked, ClassOfRank classOf) {
    const auto size = static_cast<std::size_t>(ranked) + 1;
    ResizeAdvised(cls, size);
    ResizeAdvised(ahead, size);
    ResizeAdvised(behind, size);
    // The lengths follow from where the current stretch began or ends, kept
    // in a register: a length read back from the store before it waits on
    // it. Neighbours of one class are rare but not predictable, so the ends
    // are chosen without a branch.
    if (ranked < 1) return;
    int32_t from = 0;
    int32_t prev = classOf(0);
    cls[0] = prev;
    behind[0] = 1;
    for (int32_t r = 1; r < ranked; ++r) {
      const int32_t c = classOf(r);
      from = c != prev ? r : from;
      prev = c;
      cls[r] = c;
      behind[r] = r - from + 1;
    }
    int32_t to = ranked - 1;
    int32_t next = cls[ranked - 1];
    ahead[ranked - 1] = 1;
    for (int32_t r = ranked - 2; r >= 0; --r) {
      const int32_t c = cls[r];
      to = c != next ? r : to;
      next = c;
      ahead[r] = to - r + 1;
    }
  }

  // What Build gives for the first `ranked` ranks alone, from what it gave
  // for more: the stretch through the new last rank ends there.
  void Truncate(int32_t ranked) {
    const auto size = static_cast<std::size_t>(ranked) + 1;
    if (size > cls.size()) return;
    cls.resize(size);
    ahead.resize(size);
    behind.resize(size);
    if (ranked < 1) return;
    const int32_t last = ranked - 1;
    for (int32_t x = last - (behind[last] - 1); x <= last; ++x) ahead[x] = ranked - x;
  }

  // Ranks p..q take classes of their own, ownClass(r), each one distinct
  // from every other class: the stretches that ran into the range are cut
  // at its edges, and the arrays are what Build would give for the classes
  // so changed, at the cost of the range and the two stretches cut.
  template <class OwnClass>
  void Isolate(int32_t p, int32_t q, OwnClass ownClass) {
    const auto ranked = static_cast<int32_t>(cls.size()) - 1;
    if (q > ranked - 1) q = ranked - 1;
    if (p < 0 || p > q) return;
    if (p > 0 && cls[p - 1] == cls[p])
      for (int32_t x = p - behind[p - 1]; x < p; ++x) ahead[x] = p - x;
    if (q + 1 < ranked && cls[q + 1] == cls[q]) {
      const int32_t end = q + ahead[q + 1];
      for (int32_t x = q + 1; x <= end; ++x) behind[x] = x - q;
    }
    for (int32_t x = p; x <= q; ++x) {
      cls[x] = ownClass(x);
      ahead[x] = 1;
      behind[x] = 1;
    }
  }
};

// Equal pairs (i + t, j + t), t = 0, 1, ... (or i - t, j - t backwards):
// where one side's stretch ends before the other's, the pair there differs.
struct RankedPairs {
  const RankedLines* newLines;
  const RankedLines* oldLines;
  const RankedClasses* newClasses;
  const RankedClasses* oldClasses;

  bool Equal(int32_t i, int32_t j) const {
    return i >= 0 && j >= 0 && i < newLines->ranked && j < oldLines->ranked &&
           newClasses->cls[i] == oldClasses->cls[j];
  }
  int32_t Ahead(int32_t i, int32_t j) const {
    int32_t total = 0;
    while (Equal(i, j)) {
      const int32_t a = newClasses->ahead[i], b = oldClasses->ahead[j];
      const int32_t m = a < b ? a : b;
      total += m;
      if (a != b) break;
      i += m;
      j += m;
    }
    return total;
  }
  int32_t Behind(int32_t i, int32_t j) const {
    int32_t total = 0;
    while (Equal(i, j)) {
      const int32_t a = newClasses->behind[i], b = oldClasses->behind[j];
      const int32_t m = a < b ? a : b;
      total += m;
      if (a != b) break;
      i -= m;
      j -= m;
    }
    return total;
  }
};

// The largest of an array's values over any stretch of it, with single
// values changed, as a tree of the maxima of halves.
class MaxTree {
 public:
  void Build(int32_t count) {
    leaves_ = 1;
    while (leaves_ < count) leaves_ *= 2;
    AssignAdvised(node_, 2 * static_cast<std::size_t>(leaves_), 0);
  }
  // Before any Set: the values from[0..count) at once.
  void Fill(const int32_t* from, int32_t count) {
    for (int32_t i = 0; i < count; ++i) node_[static_cast<std::size_t>(leaves_ + i)] = from[i];
    for (int32_t x = leaves_ - 1; x >= 1; --x) node_[x] = MaxInt(node_[2 * x], node_[2 * x + 1]);
  }
  void Set(int32_t i, int32_t value) {
    auto x = static_cast<std::size_t>(leaves_ + i);
    if (node_[x] == value) return;
    node_[x] = value;
    for (x /= 2; x >= 1; x /= 2) {
      const int32_t m = MaxInt(node_[2 * x], node_[2 * x + 1]);
      if (node_[x] == m) break;
      node_[x] = m;
    }
  }
  // The first index in [from, to) whose value is above `bound` (to when
  // none is), and in `most` the largest value before it from `from` on
  // (0 when none).
  int32_t FirstAbove(int32_t from, int32_t to, int32_t bound, int32_t& most) const {
    most = 0;
    int32_t right[64];
    int count = 0;
    for (int32_t l = from + leaves_, r = to + leaves_; l < r; l /= 2, r /= 2) {
      if (l & 1) {
        const int32_t found = Enter(l++, bound, most);
        if (found >= 0) return found;
      }
      if (r & 1) right[count++] = --r;
    }
    while (count > 0) {
      const int32_t found = Enter(right[--count], bound, most);
      if (found >= 0) return found;
    }
    return to;
  }

 private:
  // The first leaf under node x above bound, or -1 with x's maximum taken.
  int32_t Enter(int32_t x, int32_t bound, int32_t& most) const {
    if (node_[static_cast<std::size_t>(x)] <= bound) {
      most = MaxInt(most, node_[static_cast<std::size_t>(x)]);
      return -1;
    }
    while (x < leaves_) {
      x *= 2;
      if (node_[static_cast<std::size_t>(x)] <= bound) {
        most = MaxInt(most, node_[static_cast<std::size_t>(x)]);
        ++x;
      }
    }
    return x - leaves_;
  }

  int32_t leaves_ = 1;
  std::vector<int32_t> node_;
};

// Each chain of equal Old lines (ascending through SameTextLink, named by its
// first line as class) as one ascending stretch of an array, so that a line
// moves up its chain by search instead of link by link: the chains of
// frequent lines are as long as the set.
struct ChainIndex {
  std::vector<int32_t> lines, pos, end;  // pos: line -> index (-1: no chain); end: head -> past its stretch

  void Build(const std::vector<int32_t>& oldClass, int32_t oldCount) {
    const auto size = static_cast<std::size_t>(oldCount) + 2;
    AssignAdvised(pos, size, -1);
    AssignAdvised(end, size, 0);
    for (int32_t o = 1; o <= oldCount; ++o)
      if (oldClass[o] > 0) ++end[oldClass[o]];  // members per chain
    int32_t total = 0;
    for (int32_t o = 1; o <= oldCount; ++o)
      if (oldClass[o] == o) {
        const int32_t members = end[o];
        end[o] = total;  // the next position to fill, while filling
        total += members;
      }
    ResizeAdvised(lines, static_cast<std::size_t>(total));
    for (int32_t o = 1; o <= oldCount; ++o)
      if (oldClass[o] > 0) {
        const int32_t p = end[oldClass[o]]++;
        lines[static_cast<std::size_t>(p)] = o;
        pos[static_cast<std::size_t>(o)] = p;
      }
  }
  // Or made chain by chain: Start, then each chain's lines in ascending
  // order with Add and Close. The chains then lie in the order they were
  // made rather than by their first lines, which Has and FirstFrom do not
  // see.
  void Start(int32_t oldCount) {
    const auto size = static_cast<std::size_t>(oldCount) + 2;
    AssignAdvised(pos, size, -1);
    ResizeAdvised(end, size);
    lines.clear();
    ReserveAdvised(lines, static_cast<std::size_t>(oldCount));
  }
  void Add(int32_t o) {
    pos[static_cast<std::size_t>(o)] = static_cast<int32_t>(lines.size());
    lines.push_back(o);
  }
  void Close(int32_t head) { end[static_cast<std::size_t>(head)] = static_cast<int32_t>(lines.size()); }

  bool Has(int32_t o) const { return pos[static_cast<std::size_t>(o)] >= 0; }
  // Where following SameTextLink from the chained line o (below start)
  // first reaches a line at or after start: the first later member at or
  // after start, else what the last member links to.
  int32_t FirstFrom(const std::vector<TLineEntry>& O, const std::vector<int32_t>& oldClass, int32_t o,
                    int32_t start) const {
    int32_t lo = pos[static_cast<std::size_t>(o)] + 1;
    const int32_t stop = end[static_cast<std::size_t>(oldClass[o])];
    int32_t step = 1;
    int32_t hi = lo;
    while (hi < stop && lines[static_cast<std::size_t>(hi)] < start) {  // galloping, then halving
      lo = hi + 1;
      hi += step;
      step *= 2;
    }
    if (hi > stop) hi = stop;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (lines[static_cast<std::size_t>(mid)] < start)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo < stop ? lines[static_cast<std::size_t>(lo)]
                     : O[static_cast<std::size_t>(lines[static_cast<std::size_t>(stop - 1)])].SameTextLink;
  }
};

}  // namespace lintrova
