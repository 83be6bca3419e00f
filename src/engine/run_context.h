// One compare run: the host, the options and the state carried from set to
// set, both input files, and the compare set being worked on. Every routine
// of the engine and the listing takes it by reference; nothing lives in
// globals.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/compare_host.h"
#include "engine/compare_records.h"
#include "engine/compare_tuning.h"

namespace lintrova {

// Bump allocator for the line texts of one compare set. Blocks are kept and
// reused by the next set, so a long file costs no allocation per line.
// Arenas filled on different threads at once are each on cache lines of
// their own: one shared line costs every allocation a cache miss.
class alignas(64) TextArena {
 public:
  char* Allocate(std::size_t n) {
    if (block_ < blocks_.size() && used_ + n <= sizes_[block_]) {
      char* p = blocks_[block_].get() + used_;
      used_ += n;
      return p;
    }
    return AllocateSlow(n);
  }
  void Reset();

 private:
  char* AllocateSlow(std::size_t n);
  struct FreeBlock {
    void operator()(char* p) const { std::free(p); }
  };
  static constexpr std::size_t kBlockSize = 1 << 20;
  static constexpr std::size_t kLargeBlockSize = 8 << 20;
  std::vector<std::unique_ptr<char[], FreeBlock>> blocks_;
  std::vector<std::size_t> sizes_;
  std::size_t block_ = 0;
  std::size_t used_ = 0;
};

// One compare set: its two line tables, the texts of its lines, the scan
// state each line was classified with, what classifying blanked, and the
// listing's raw copies of its Dp lines. The reading fills it; matching, the
// moved-line search and the listing work on it; a stage that lists the set
// on a thread of its own takes it whole with one swap.
struct CompareSet {
  // Each side's table on cache lines of its own, as each side can be read
  // on a thread of its own.
  alignas(64) std::vector<TLineEntry> NewLineTable;  // index 0 unused
  alignas(64) std::vector<TLineEntry> OldLineTable;
  TextArena Arena;
  // Texts of the Old file when a thread of its own reads it (a line-list
  // compare, or a compare set of all lines).
  TextArena OldListArena;
  // Texts of the later half of each list when a second thread reads it.
  TextArena NewHalfArena;
  TextArena OldHalfArena;
  // Scan state each line of the set was classified with, for the listing.
  std::vector<TDpScanState> NewDpBefore;
  std::vector<TDpScanState> OldDpBefore;
  // With sets taken from the readers: what classifying each line blanked.
  std::vector<BlankedStretches> NewBlanked;
  std::vector<BlankedStretches> OldBlanked;
  // The listing's raw copies of the set's Dp and part-Dp lines, by line;
  // sized as the first copy of a set comes, so a set without such lines
  // costs nothing.
  std::vector<char*> NewListText;
  std::vector<char*> OldListText;
  // The raw lines of the set are kept as read, behind their compare texts,
  // when the listing's second reading gives the same bytes (TABs not kept).
  bool RawKept = false;
  // The set was taken from the readers running ahead (line_feed.h).
  bool LinesPrepared = false;
  // Where the set lies in each file.
  TSetPositions NewAt;
  TSetPositions OldAt;
  // A large buffer the matching of the set is done with, for its listing to
  // use in place of fresh pages; its contents are left over, not zeroed.
  struct FreeSpare {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<void, FreeSpare> Spare;
  std::size_t SpareBytes = 0;

  // Every text of the set is done with; the arenas keep their blocks.
  void ResetTexts() {
    Arena.Reset();
    OldListArena.Reset();
    NewHalfArena.Reset();
    OldHalfArena.Reset();
  }
};

struct CompareRun {
  explicit CompareRun(CompareHost& h, const CompareTuning& tuning = {}) : host(&h), Tuning(tuning) {
    BlankBuffer.fill(' ');
  }

  CompareHost* host;
  const CompareTuning Tuning;
  TCompareOptions Opt;
  TCompareTotals& Tot = Opt.Totals;
  // Each side's file on cache lines of its own, as each side can be read
  // on a thread of its own.
  alignas(64) TInputFile NewFile;
  alignas(64) TInputFile OldFile;
  CompareSet Set;
  alignas(64) std::array<char, kMaxLineLength> BlankBuffer{};
  TSetSize SetSize;
  void ClearListTexts() {
    Set.NewListText.clear();
    Set.OldListText.clear();
  }
  char* ListText(bool isNew, int32_t k) const {
    const std::vector<char*>& v = isNew ? Set.NewListText : Set.OldListText;
    return static_cast<std::size_t>(k) < v.size() ? v[static_cast<std::size_t>(k)] : nullptr;
  }
  void SetListText(bool isNew, int32_t k, char* p) {
    std::vector<char*>& v = isNew ? Set.NewListText : Set.OldListText;
    const auto i = static_cast<std::size_t>(k);
    if (i >= v.size()) v.resize(std::max(i, static_cast<std::size_t>((isNew ? Set.NewAt : Set.OldAt).StoredCount)) + 2, nullptr);
    v[i] = p;
  }

  // The moved lines of each set are found beside the compare, before the
  // set is listed (listing_beside.h), not by its matcher.
  bool MovedLinesApart = false;

  int32_t SetLimit() const { return SetSize.Lines; }  // 0: no limit

  // The positions of the set in F, one of the run's two files.
  TSetPositions& At(const TInputFile& F) { return &F == &NewFile ? Set.NewAt : Set.OldAt; }
  const TSetPositions& At(const TInputFile& F) const { return &F == &NewFile ? Set.NewAt : Set.OldAt; }

  TLineEntry& New(int32_t i) { return Set.NewLineTable[i]; }
  TLineEntry& Old(int32_t i) { return Set.OldLineTable[i]; }

  int32_t NextNonDpNew(int32_t i) const {
    if (i > Set.NewAt.StoredCount) return Set.NewAt.LineCount + 1;
    if (!Opt.DpActive) return i;
    while (Set.NewLineTable[i].DpLine) ++i;
    return i;
  }
  // No upper test, as callers pass at most the end-of-set entry; the bound
  // only keeps a walk past it inside the table.
  int32_t NextNonDpOld(int32_t i) const {
    if (!Opt.DpActive) return i;
    const int32_t size = static_cast<int32_t>(Set.OldLineTable.size());
    while (i < size && Set.OldLineTable[i].DpLine) ++i;
    return i;
  }
  int32_t PrevNonDpNew(int32_t i) const {
    if (!Opt.DpActive) return i;
    while (Set.NewLineTable[i].DpLine && i > 1) --i;
    return i;
  }
  int32_t PrevNonDpOld(int32_t i) const {
    if (!Opt.DpActive) return i;
    while (Set.OldLineTable[i].DpLine && i > 1) --i;
    return i;
  }

  // Status text with a printf format, formatted only at progress points.
  void Status(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

inline int32_t MaxInt(int32_t a, int32_t b) { return b > a ? b : a; }
inline int32_t MinInt(int32_t a, int32_t b) { return b < a ? b : a; }
inline void MoveBytes(const char* src, char* dst, std::size_t n) { std::memmove(dst, src, n); }
// Equality only, so short texts are compared a word at a time without a
// library call: most lines are shorter than 64 bytes.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8 && n <= 64) {
    uint64_t x, y;
    for (std::size_t k = 0; k + 8 < n; k += 8) {
      std::memcpy(&x, a + k, 8);
      std::memcpy(&y, b + k, 8);
      if (x != y) return false;
    }
    std::memcpy(&x, a + n - 8, 8);  // the last eight bytes, overlapping the words before
    std::memcpy(&y, b + n - 8, 8);
    return x == y;
  }
  if (n < 8) {
    if (n >= 4) {
      uint32_t x, y, x2, y2;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      std::memcpy(&x2, a + n - 4, 4);
      std::memcpy(&y2, b + n - 4, 4);
      return x == y && x2 == y2;
    }
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
  }
  return std::memcmp(a, b, n) == 0;
}
inline void LowerBytes(char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] >= 'A' && p[i] <= 'Z') p[i] = static_cast<char>(p[i] + 32);
}

// A 64-bit hash of n bytes, for the tables that find equal texts; `seed`
// lets a table mix in what else it knows of a line.
inline uint64_t HashBytes(const char* text, std::size_t n, uint64_t seed) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  uint64_t h = 0x9E3779B97F4A7C15ULL ^ seed;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
    p += 8;
    n -= 8;
  }
  uint64_t w = 0;
  if (n > 0) std::memcpy(&w, p, n);
  h = (h ^ w) * 0x94D049BB133111EBULL;
  return h ^ (h >> 29);
}

// The hash by which tables find lines with equal compare texts: of the
// text, mixed with its key and key length.
inline uint64_t LineTextHash(const TLineEntry& E) {
  const std::size_t n = E.Text ? static_cast<std::size_t>(E.KeyLength) : 0;
  return HashBytes(E.Text, n,
                   static_cast<uint64_t>(static_cast<uint16_t>(E.KeyLength)) ^
                       (static_cast<uint64_t>(static_cast<uint16_t>(E.Key)) << 16));
}

// Line equality of the matcher: key, key length, then the bytes.
inline bool LinesEqual(const TLineEntry& a, const TLineEntry& b) {
  return a.Key == b.Key && a.KeyLength == b.KeyLength &&
         SameBytes(a.Text, b.Text, static_cast<std::size_t>(a.KeyLength));
}

}  // namespace lintrova
