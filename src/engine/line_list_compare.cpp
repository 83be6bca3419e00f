#include "engine/line_list_compare.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/dp_filters.h"
#include "engine/huge_pages.h"
#include "engine/input_reader.h"
#include "engine/line_matcher.h"
#include "engine/run_in_parts.h"
#include "engine/run_setup.h"

namespace lintrova {

namespace {

// Remembers where the lines after StartSkip begin, so that the listing's
// Rewind seeks there instead of reading the skipped lines again.
void RememberListStart(TInputFile& F, const TSetPositions& at) {
  F.CheckpointBase = at.StartSkip;
  F.LineOffsets.assign(1, F.ConsumedOffset());
}

// Room in L for about all lines of F, judged from the file's size and the
// lines in the block just read, so that the table is not copied as it grows.
// A wrong guess costs only that copy; the room asked for stays below a
// quarter entry per byte.
void ReserveForFile(std::vector<TLineEntry>& L, const TInputFile& F, int32_t bottom) {
  struct stat st {};
  if (F.Handle < 0 || fstat(F.Handle, &st) != 0) return;
  const int64_t rest = static_cast<int64_t>(st.st_size) - F.ConsumedOffset();
  if (rest <= 0 || F.BufRemaining <= 0) return;
  const unsigned char* block = F.ReadBuffer.data() + F.BufPos;
  const int64_t ends = std::count(block, block + F.BufRemaining, '\n') + 1;
  int64_t lines = std::min(rest * ends / F.BufRemaining * 11 / 10, rest / 4) + 1024;
  if (bottom > 0) lines = std::min<int64_t>(lines, bottom - F.LinesRead + 2);
  lines = std::min<int64_t>(lines, INT32_MAX / 2);
  if (lines <= 0) return;
  ReserveAdvised(L, L.size() + static_cast<std::size_t>(lines));
}

// Whether keying will leave the line's bytes as read, so that the compare
// text can serve as the raw line the listing reads again: no blank to
// squeeze out, no letter to fold, no Dp option or compare columns.
bool KeyingKeepsLine(const TCompareOptions& o, const TInputFile& F) {
  if (o.DpActive || o.CcolActive) return false;
  const char* p = F.LineBuffer;
  const auto n = static_cast<std::size_t>(F.LineLength);
  if (std::memchr(p, ' ', n) != nullptr) return false;
  if (o.Icas)
    for (std::size_t k = 0; k < n; ++k)
      if (p[k] >= 'A' && p[k] <= 'Z') return false;
  return true;
}

// StoreLineText keeping the raw line where the listing is to read it from
// memory (RawKept).
void StoreListLine(CompareRun& run, TInputFile& F, TLineEntry& E, int32_t& shortLines) {
  const bool inText = run.Set.RawKept && KeyingKeepsLine(run.Opt, F);
  StoreLineText(run, F, E, shortLines, run.Set.RawKept && !inText);
  E.RawInText = inText;
}

// Old lines by compare text: open addressing over a 64-bit hash of the text.
// A slot holds what the equality test needs (text, length, a tag of the
// hash), so that a probe costs one cache miss and the test one more, and
// lookups go in batches whose misses overlap.
class TextTable {
 public:
  struct Slot {
    const char* text;
    int32_t head;  // the lowest Old line with the text; 0: empty
    uint16_t tag;
    int16_t length;
  };
  // What matching needs of an Old line, kept together so that a lookup
  // fetches one small record instead of the line's entry; the entries get
  // the pairs in one pass at the end.
  struct Mark {
    int32_t next;     // the next equal line, as SameTextLink
    int32_t partner;  // of a paired line or a duplicate
    uint8_t flags;
  };
  static constexpr uint8_t kLinked = 1;  // a New line has reached the chain
  static constexpr uint8_t kChainMarked = 2;
  static constexpr uint8_t kMatched = 4;
  static constexpr uint8_t kAnchor = 8;
  static constexpr int kBatch = 32;

  explicit TextTable(int32_t count) : marks(static_cast<std::size_t>(count) + 2) {
    const std::size_t size = SizeFor(count);
    // Zeroed pages straight from the system, faulted in on several threads
    // before the indexing meets them in random order.
    slots_.reset(static_cast<Slot*>(std::calloc(size, sizeof(Slot))));
    if (!slots_) throw std::bad_alloc();
    AdviseHugePages(slots_.get(), size * sizeof(Slot));
    FaultInApart(slots_.get(), size * sizeof(Slot));
    mask_ = size - 1;
    SetParts(1);
  }
  // The slots as `parts` (a power of two) tables of equal size, a text's
  // part chosen by bits of its hash that pick no slot within a part: the
  // parts can be filled at once on different threads. Only while empty.
  void SetParts(int parts) {
    parts_ = static_cast<std::size_t>(parts);
    partMask_ = (mask_ + 1) / parts_ - 1;
    partShift_ = static_cast<int>(std::countr_zero(partMask_ + 1));
  }
  std::size_t PartSize() const { return partMask_ + 1; }
  int PartOf(uint64_t h) const { return static_cast<int>((h >> 32) & (parts_ - 1)); }
  static std::size_t SizeFor(int32_t count) {
    std::size_t size = 16;
    while (size < static_cast<std::size_t>(count) * 2) size <<= 1;
    return size;
  }
  // Whether the table is the one a table for `count` lines would be, but
  // for the length of marks, which it then takes.
  bool TakeCount(int32_t count) {
    if (SizeFor(count) != mask_ + 1) return false;
    marks.assign(static_cast<std::size_t>(count) + 2, Mark{});
    return true;
  }
  static uint64_t Hash(const TLineEntry& E) {
    const auto n = static_cast<std::size_t>(E.KeyLength);
    return HashBytes(E.Text, n, n);
  }
  void Prefetch(uint64_t h) const { PrefetchLine(&slots_[Home(h)]); }
  // The slot of E's text, or the empty slot where it would go. The key of
  // a line is a sum over its compare text, so equal texts have equal keys.
  Slot& Probe(const TLineEntry& E, uint64_t h) const { return ProbeFrom(E, h, Home(h)); }
  Slot& ProbeFrom(const TLineEntry& E, uint64_t h, std::size_t i) const {
    const uint16_t tag = static_cast<uint16_t>(h >> 48);
    for (;; i = Next(i)) {
      Slot& S = slots_[i];
      if (S.head == 0) return S;
      if (S.tag == tag && S.length == E.KeyLength && SameBytes(S.text, E.Text, static_cast<std::size_t>(E.KeyLength)))
        return S;
    }
  }
  // The first slot from h's place that is empty or may hold E's text; only
  // the tag and length are looked at, so it costs no text fetch.
  std::size_t Candidate(const TLineEntry& E, uint64_t h) const {
    const uint16_t tag = static_cast<uint16_t>(h >> 48);
    for (std::size_t i = Home(h);; i = Next(i)) {
      const Slot& S = slots_[i];
      if (S.head == 0 || (S.tag == tag && S.length == E.KeyLength)) return i;
    }
  }
  Slot& At(std::size_t i) const { return slots_[i]; }
  // Done with: the slots' pages go to the set's spare buffer instead of
  // back to the system, for the listing to use without faulting in new ones.
  void GiveSlotsTo(CompareRun& run) {
    run.Set.Spare.reset(slots_.release());
    run.Set.SpareBytes = (mask_ + 1) * sizeof(Slot);
  }
  std::vector<Mark> marks;  // by Old line
  static void Fill(Slot& S, const TLineEntry& E, uint64_t h, int32_t k) {
    S.text = E.Text;
    S.head = k;
    S.tag = static_cast<uint16_t>(h >> 48);
    S.length = E.KeyLength;
  }

 private:
  struct Free {
    void operator()(Slot* p) const { std::free(p); }
  };
  std::size_t Home(uint64_t h) const {
    return (static_cast<std::size_t>(PartOf(h)) << partShift_) | (h & partMask_);
  }
  std::size_t Next(std::size_t i) const { return (i & ~partMask_) | ((i + 1) & partMask_); }

  std::unique_ptr<Slot[], Free> slots_;
  std::size_t mask_ = 0;
  std::size_t parts_ = 1;
  std::size_t partMask_ = 0;
  int partShift_ = 0;
};

void ReadListProgress(CompareRun& run, int32_t count) {
  if (count % 400 != 0 || !run.host->ProgressEnabled()) return;
  run.host->InvertImages();
  run.Status("Read Input Processing - Line = %d ", count);
  run.host->ProcessEvents();
}

// Dp dispatch, case folding, blank squeezing and key of one list. False when
// a stop request ended it.
bool ProcessList(CompareRun& run, TInputFile& F, std::vector<TLineEntry>& list,
                 std::vector<TDpScanState>& before, bool isNew, bool key = true) {
  TCompareOptions& o = run.Opt;
  CompareHost& host = *run.host;
  // Without keying there is no Dp option: every line is classified from
  // the start state, which the listing takes for a line past `before`.
  const int32_t count = run.At(F).LineCount;
  if (key)
    before.assign(static_cast<std::size_t>(count) + 2, TDpScanState{});
  else
    before.clear();
  for (int32_t k = 1; k <= count; ++k) {
    if (host.StopRequested()) return false;
    if (host.ProgressEnabled() && k % (isNew ? 100 : 400) == 0) {
      if (isNew)
        run.Status("Processing Data New File Line = %d  UpTo Line = %d .", k, run.Set.NewAt.StoredCount);
      else
        run.Status("Processing Data Old File Line = %d  UpTo Line = %d .", k, run.Set.OldAt.StoredCount);
      host.InvertImages();
      host.ProcessEvents();
    }
    if (!key) continue;
    TLineEntry& E = list[static_cast<std::size_t>(k)];
    before[static_cast<std::size_t>(k)] = F.Dp;
    if (o.DpActive && (!o.CcolActive || !E.DpLine)) DpDispatch(run, F, E);
    if (E.DpLine) continue;
    const int n = o.CcolActive ? E.CompLength : E.Length;
    if (o.Icas) LowerBytes(E.Text, static_cast<std::size_t>(n));
    SqueezeAndKey(E, n);
  }
  return true;
}

// Both files from their first line to take, with empty lists.
void StartListReading(CompareRun& run) {
  run.Opt.ListingPhase = false;
  // As in the sequential compare: the listing's second reading gives the
  // bytes of the first unless it keeps TABs, and is then served from memory.
  run.Set.RawKept = !run.Opt.Xtab;
  Rewind(run);
  RememberListStart(run.NewFile, run.Set.NewAt);
  RememberListStart(run.OldFile, run.Set.OldAt);
  run.Set.NewLineTable.assign(1, TLineEntry{});
  run.Set.OldLineTable.assign(1, TLineEntry{});
}

}  // namespace

void ReadLineLists(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  CompareHost& host = *run.host;
  TInputFile& NF = run.NewFile;
  TInputFile& OF = run.OldFile;
  std::vector<TLineEntry>& NL = run.Set.NewLineTable;
  std::vector<TLineEntry>& OL = run.Set.OldLineTable;
  StartListReading(run);

  int32_t j = 0;  // New lines read
  int32_t i = 0;  // Old lines read
  while (!(NF.AtEof && OF.AtEof) && !host.StopRequested()) {
    // The part-compare bottom line is the last line taken, as in the
    // sequential compare; there is no compare-set limit.
    if (o.PcmpNew && o.PcmpNewBottom != 0 && NF.LinesRead >= o.PcmpNewBottom) NF.AtEof = true;
    if (!NF.AtEof) {
      ReadLine(run, NF);
      if (!NF.AtEof) {
        ++j;
        NL.emplace_back();
        StoreListLine(run, NF, NL.back(), o.Totals.NewShortLines);
        if (j == 1) ReserveForFile(NL, NF, o.PcmpNew ? o.PcmpNewBottom : 0);
        ReadListProgress(run, j);
      }
    }
    if (o.PcmpOld && o.PcmpOldBottom != 0 && OF.LinesRead >= o.PcmpOldBottom) OF.AtEof = true;
    if (!OF.AtEof) {
      ReadLine(run, OF);
      if (!OF.AtEof) {
        ++i;
        OL.emplace_back();
        StoreListLine(run, OF, OL.back(), o.Totals.OldShortLines);
        if (i == 1) ReserveForFile(OL, OF, o.PcmpOld ? o.PcmpOldBottom : 0);
        ReadListProgress(run, i);
      }
    }
    // Runs in the step that meets the end too, so that step always counts
    // as a difference and even identical lists are matched.
    if (!o.LinesDiffer)
      o.LinesDiffer = StepDiffers(o, NF, OF, NL[static_cast<std::size_t>(j)].CompLength,
                                  OL[static_cast<std::size_t>(i)].CompLength);
  }
  run.Set.NewAt.LineCount = run.Set.NewAt.StoredCount = j;
  run.Set.OldAt.LineCount = run.Set.OldAt.StoredCount = i;
  o.NewStored = j;
  o.OldStored = i;
  NL.emplace_back();  // end entries
  NL.back().Partner = i;
  OL.emplace_back();
  OL.back().Partner = j;
  if (i != j) o.LinesDiffer = true;
  if (NF.AtEof && OF.AtEof) o.InputExhausted = true;
}

void ProcessLineLists(CompareRun& run) {
  if (!ProcessList(run, run.NewFile, run.Set.NewLineTable, run.Set.NewDpBefore, true)) return;
  ProcessList(run, run.OldFile, run.Set.OldLineTable, run.Set.OldDpBefore, false);
}

namespace {

// Buckets by key, each a chain through Old Partner in increasing line
// order. The bucket walk would find the lowest Old line equal to the New
// line, and the chain it builds links every equal Old line in increasing
// order. Keys of similar lines crowd into a few buckets, so the same
// answers come from a table of texts: entered from the last line up, each
// text's slot ends at its lowest line, and SameTextLink is set at once to
// the next equal line after it. Lines whose text no New line has still end
// their chain with the end entry: MatchNewLines marks the chains it reaches.
void IndexOldLinesInTurn(CompareRun& run, TextTable& lowest) {
  std::vector<TLineEntry>& OL = run.Set.OldLineTable;
  const int32_t m = run.Set.OldAt.LineCount;
  const int32_t oldEnd = m + 1;
  auto Old = [&](int32_t k) -> TLineEntry& { return OL[static_cast<std::size_t>(k)]; };
  constexpr int kBatch = TextTable::kBatch;
  uint64_t hashes[kBatch];
  std::vector<int32_t> bucket(kKeyHashEntries, oldEnd);
  for (int32_t top = m; top >= 1; top -= kBatch) {
    const int32_t bottom = MaxInt(top - kBatch + 1, 1);
    for (int32_t k = top; k >= bottom; --k) {
      const TLineEntry& E = Old(k);
      if (E.DpLine) continue;
      hashes[top - k] = TextTable::Hash(E);
      lowest.Prefetch(hashes[top - k]);
    }
    for (int32_t k = top; k >= bottom; --k) {
      TLineEntry& E = Old(k);
      if (E.DpLine) continue;
      const int32_t b = E.Key & 0x1FFF;
      E.Partner = bucket[static_cast<std::size_t>(b)];
      bucket[static_cast<std::size_t>(b)] = k;
      const uint64_t h = hashes[top - k];
      TextTable::Slot& S = lowest.Probe(E, h);
      if (S.head == 0) {
        TextTable::Fill(S, E, h, k);
        E.SameTextLink = oldEnd;
      } else {
        E.SameTextLink = S.head;
        S.head = k;
      }
      lowest.marks[static_cast<std::size_t>(k)].next = E.SameTextLink;
    }
  }
}

// Old lists at least this long are indexed in parts on several threads.
constexpr int32_t kIndexInPartsAbove = 1 << 16;
constexpr int kMostIndexParts = 4;

// IndexOldLinesInTurn with the table in parts: every line of one text
// falls in one part, whose thread enters its lines from the last up as
// the single pass does, so each slot and chain ends up the same. The
// links found go to lists of their part and reach the lines afterwards,
// by ranges, so that no two threads write near each other; the bucket
// chains are built meanwhile on a thread of their own. False when the
// hashes crowd one part (nothing is entered then).
bool IndexOldLinesInParts(CompareRun& run, TextTable& lowest, int parts) {
  std::vector<TLineEntry>& OL = run.Set.OldLineTable;
  const int32_t m = run.Set.OldAt.LineCount;
  const int32_t oldEnd = m + 1;
  constexpr uint8_t kNoPart = 0xFF;  // a Dp line
  lowest.SetParts(parts);
  // Written in full by the first pass, on the threads that use them first.
  const auto lines = static_cast<std::size_t>(m) + 1;
  std::unique_ptr<uint64_t[]> hashes(new uint64_t[lines]);
  AdviseHugePages(hashes.get(), lines * sizeof(uint64_t));
  std::unique_ptr<uint8_t[]> owner(new uint8_t[lines]);
  owner[0] = kNoPart;
  struct alignas(64) Counts {
    int32_t of[kMostIndexParts] = {};
  };
  // Ranges of lines, the same number as parts.
  std::vector<Counts> inRange(static_cast<std::size_t>(parts));
  const int32_t share = m / parts + 1;
  auto rangeFirst = [&](int r) { return r * share + 1; };
  auto rangeLast = [&](int r) { return MinInt((r + 1) * share, m); };
  RunInParts(parts, [&](int r) {
    Counts& c = inRange[static_cast<std::size_t>(r)];
    for (int32_t k = rangeFirst(r); k <= rangeLast(r); ++k) {
      const TLineEntry& E = OL[static_cast<std::size_t>(k)];
      if (E.DpLine) {
        owner[static_cast<std::size_t>(k)] = kNoPart;
        continue;
      }
      const uint64_t h = TextTable::Hash(E);
      hashes[static_cast<std::size_t>(k)] = h;
      const int p = lowest.PartOf(h);
      owner[static_cast<std::size_t>(k)] = static_cast<uint8_t>(p);
      ++c.of[p];
    }
  });
  Counts total;
  for (const Counts& c : inRange)
    for (int p = 0; p < parts; ++p) total.of[p] += c.of[p];
  // A part more than three quarters full of lines might fill with texts.
  for (int p = 0; p < parts; ++p)
    if (static_cast<std::size_t>(total.of[p]) > lowest.PartSize() / 4 * 3) {
      lowest.SetParts(1);
      return false;
    }

  std::vector<std::vector<int32_t>> links(static_cast<std::size_t>(parts));
  RunInParts(parts + 1, [&](int p) {
    if (p == parts) {
      std::vector<int32_t> bucket(kKeyHashEntries, oldEnd);
      for (int32_t k = m; k >= 1; --k) {
        if (owner[static_cast<std::size_t>(k)] == kNoPart) continue;
        TLineEntry& E = OL[static_cast<std::size_t>(k)];
        const int32_t b = E.Key & 0x1FFF;
        E.Partner = bucket[static_cast<std::size_t>(b)];
        bucket[static_cast<std::size_t>(b)] = k;
      }
      return;
    }
    std::vector<int32_t>& out = links[static_cast<std::size_t>(p)];
    out.reserve(static_cast<std::size_t>(total.of[p]));
    constexpr int kBatch = TextTable::kBatch;
    int32_t batch[kBatch];
    int32_t k = m;
    while (k >= 1) {
      // The batch's slots and entries fetched together.
      int count = 0;
      for (; k >= 1 && count < kBatch; --k) {
        if (owner[static_cast<std::size_t>(k)] != p) continue;
        batch[count++] = k;
        lowest.Prefetch(hashes[static_cast<std::size_t>(k)]);
        PrefetchLine(&OL[static_cast<std::size_t>(k)].Length);
        PrefetchLine(&OL[static_cast<std::size_t>(k)].Text);
      }
      // Then the texts of the slots that may hold a line's text. Slots only
      // ever fill, so a probe may start at such a slot found before the
      // batch's earlier lines were entered.
      std::size_t found[kBatch];
      for (int b = 0; b < count; ++b) {
        const int32_t line = batch[b];
        found[b] = lowest.Candidate(OL[static_cast<std::size_t>(line)], hashes[static_cast<std::size_t>(line)]);
        const TextTable::Slot& S = lowest.At(found[b]);
        if (S.head != 0) PrefetchLine(S.text);
      }
      for (int b = 0; b < count; ++b) {
        const int32_t line = batch[b];
        const TLineEntry& E = OL[static_cast<std::size_t>(line)];
        const uint64_t h = hashes[static_cast<std::size_t>(line)];
        TextTable::Slot& S = lowest.ProbeFrom(E, h, found[b]);
        if (S.head == 0) {
          TextTable::Fill(S, E, h, line);
          out.push_back(oldEnd);
        } else {
          out.push_back(S.head);
          S.head = line;
        }
      }
    }
  });
  RunInParts(parts, [&](int r) {
    // Where this range's lines start in each part's list: after the lines
    // of the ranges above it.
    int32_t at[kMostIndexParts] = {};
    for (int above = r + 1; above < parts; ++above)
      for (int p = 0; p < parts; ++p) at[p] += inRange[static_cast<std::size_t>(above)].of[p];
    for (int32_t k = rangeLast(r); k >= rangeFirst(r); --k) {
      const uint8_t p = owner[static_cast<std::size_t>(k)];
      if (p == kNoPart) continue;
      const int32_t link = links[p][static_cast<std::size_t>(at[p]++)];
      OL[static_cast<std::size_t>(k)].SameTextLink = link;
      lowest.marks[static_cast<std::size_t>(k)].next = link;
    }
  });
  return true;
}

void IndexOldLines(CompareRun& run, TextTable& lowest) {
  const int parts = run.Set.OldAt.LineCount < kIndexInPartsAbove
                        ? 1
                        : static_cast<int>(std::bit_floor(std::clamp(std::thread::hardware_concurrency(), 1u,
                                                                     static_cast<unsigned>(kMostIndexParts))));
  if (parts > 1 && IndexOldLinesInParts(run, lowest, parts)) return;
  IndexOldLinesInTurn(run, lowest);
}

// The lowest equal Old line of each New line in [first, last], or 0, into
// its Partner. Only reads the table and the Old side, so parts of the New
// list can be looked up at once on several threads.
void LookUpNewLines(std::vector<TLineEntry>& NL, const TextTable& lowest, int32_t first, int32_t last) {
  constexpr int kBatch = TextTable::kBatch;
  uint64_t hashes[kBatch];
  std::size_t found[kBatch];
  for (int32_t base = first; base <= last; base += kBatch) {
    const int32_t end = MinInt(base + kBatch - 1, last);
    // The slots first, then the texts they name, each batch of fetches in
    // flight together.
    for (int32_t i = base; i <= end; ++i) {
      const TLineEntry& E = NL[static_cast<std::size_t>(i)];
      if (E.DpLine) continue;
      hashes[i - base] = TextTable::Hash(E);
      lowest.Prefetch(hashes[i - base]);
    }
    for (int32_t i = base; i <= end; ++i) {
      const TLineEntry& E = NL[static_cast<std::size_t>(i)];
      if (E.DpLine) continue;
      found[i - base] = lowest.Candidate(E, hashes[i - base]);
      const TextTable::Slot& S = lowest.At(found[i - base]);
      if (S.head != 0) PrefetchLine(S.text);
    }
    for (int32_t i = base; i <= end; ++i) {
      TLineEntry& E = NL[static_cast<std::size_t>(i)];
      if (E.DpLine) continue;
      E.Partner = lowest.ProbeFrom(E, hashes[i - base], found[i - base]).head;
    }
  }
}

// New lists at least this long are looked up on several threads.
constexpr int32_t kSplitLookUpLines = 1 << 16;

void LookUpAllNewLines(CompareRun& run, const TextTable& lowest) {
  std::vector<TLineEntry>& NL = run.Set.NewLineTable;
  const int32_t n = run.Set.NewAt.LineCount;
  const int parts = n < kSplitLookUpLines ? 1 : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  const int32_t share = n / parts + 1;
  RunInParts(parts, [&](int p) { LookUpNewLines(NL, lowest, p * share + 1, MinInt((p + 1) * share, n)); });
}

// Each New line paired or marked a duplicate, in order: pairing only ever
// looks at New lines before it.
void MatchNewLines(CompareRun& run, TextTable& lowest) {
  CompareHost& host = *run.host;
  std::vector<TLineEntry>& NL = run.Set.NewLineTable;
  std::vector<TLineEntry>& OL = run.Set.OldLineTable;
  const int32_t n = run.Set.NewAt.LineCount;
  const int32_t m = run.Set.OldAt.LineCount;
  const int32_t newEnd = n + 1;
  const int32_t oldEnd = m + 1;
  auto New = [&](int32_t k) -> TLineEntry& { return NL[static_cast<std::size_t>(k)]; };
  auto Old = [&](int32_t k) -> TLineEntry& { return OL[static_cast<std::size_t>(k)]; };
  auto Mark = [&](int32_t k) -> TextTable::Mark& { return lowest.marks[static_cast<std::size_t>(k)]; };
  LookUpAllNewLines(run, lowest);
  constexpr int32_t kAhead = 16;
  for (int32_t i = 1; i <= n; ++i) {
    if (host.StopRequested()) return;
    if (host.ProgressEnabled() && i % 400 == 0) {
      run.Status("Finding Matching Lines New Line = %d UpTo Line = %d .", i, run.Set.NewAt.StoredCount);
      host.InvertImages();
      host.ProcessEvents();
    }
    if (i + kAhead <= n) {
      const TLineEntry& A = New(i + kAhead);
      if (!A.DpLine && A.Partner > 0) PrefetchLine(&Mark(A.Partner));
    }
    TLineEntry& E = New(i);
    if (E.DpLine) continue;
    const int32_t b = E.Partner;
    if (b == 0) {
      E.Partner = oldEnd;
      E.Settled = true;
      continue;
    }
    TextTable::Mark& O = Mark(b);
    if ((O.flags & TextTable::kLinked) == 0) {
      for (int32_t c = b; c < oldEnd; c = Mark(c).next) Mark(c).flags |= TextTable::kLinked;
    }
    // Paired with the lowest equal Old line, or a duplicate of the pair.
    if ((O.flags & TextTable::kMatched) == 0) {
      E.Matched = true;
      O.flags |= TextTable::kMatched;
      O.partner = i;
      continue;
    }
    const int32_t p = O.partner;
    E.Anchor = true;
    // Marking a chain again from the same first line with the same partner
    // changes nothing, so each chain is walked once: many repetitions of
    // one text stay linear.
    if ((O.flags & TextTable::kChainMarked) != 0) continue;
    O.flags |= TextTable::kChainMarked;
    // Links only ever point to a later line, so the walk ends.
    for (int32_t c = O.next, prev = b; c > prev && c < oldEnd; prev = c, c = Mark(c).next) {
      Mark(c).flags |= TextTable::kAnchor;
      Mark(c).partner = p;
    }
  }
  New(newEnd).Partner = newEnd;
  Old(oldEnd).Partner = oldEnd;
  for (int32_t k = 1; k <= m; ++k) {
    TLineEntry& E = Old(k);
    if (E.DpLine) continue;
    const TextTable::Mark& M = Mark(k);
    if ((M.flags & TextTable::kMatched) != 0) {
      E.Matched = true;
      E.Partner = M.partner;
    } else if ((M.flags & TextTable::kAnchor) != 0) {
      E.Anchor = true;
      E.Partner = M.partner;
    }
    // A chain no New line reached ends with the end entry.
    if ((M.flags & TextTable::kLinked) == 0) E.SameTextLink = oldEnd;
  }
}

}  // namespace

void MatchLineLists(CompareRun& run) {
  TextTable lowest(run.Set.OldAt.LineCount);
  IndexOldLines(run, lowest);
  MatchNewLines(run, lowest);
  lowest.GiveSlotsTo(run);
}

void FreeLineLists(CompareRun& run) {
  run.Set.ResetTexts();  // every text and raw copy of both lists
  run.Set.Spare.reset();
  run.Set.SpareBytes = 0;
  run.Set.NewLineTable.clear();
  run.Set.NewLineTable.shrink_to_fit();
  run.Set.OldLineTable.clear();
  run.Set.OldLineTable.shrink_to_fit();
  run.Set.NewDpBefore.clear();
  run.Set.NewDpBefore.shrink_to_fit();
  run.Set.OldDpBefore.clear();
  run.Set.OldDpBefore.shrink_to_fit();
}

namespace {

// Old files at least this large are read on a thread of their own.
constexpr int64_t kOverlapBytes = 256 * 1024;

// Reading, keying and indexing the Old list can run beside the reading and
// keying of the New list when no step of either looks at the other list or
// at shared state: no Dp option (its scan state and working space), no
// compare columns (a short line turns Dp on for both). The Old side then
// shows no progress and checks no stop request of its own; the New side
// does both and cancels it.
}  // namespace

bool CanOverlap(const CompareRun& run) {
  const TCompareOptions& o = run.Opt;
  if (o.DpActive || o.CcolActive || run.OldFile.Handle < 0) return false;
  struct stat st {};
  return fstat(run.OldFile.Handle, &st) == 0 && static_cast<int64_t>(st.st_size) >= kOverlapBytes;
}

namespace {

// As ProcessList keys a line when there is no Dp option: the line is keyed
// as soon as it is read, while its text is still in the cache.
void KeyLine(const TCompareOptions& o, TLineEntry& E) {
  if (E.DpLine) return;
  if (o.Icas) LowerBytes(E.Text, static_cast<std::size_t>(E.Length));
  SqueezeAndKey(E, E.Length);
}

// A line of a list read without Dp options and compare columns, stored
// and keyed as StoreListLine and KeyLine leave it.
void StoreKeyedLine(const CompareRun& run, const TInputFile& F, TLineEntry& E, TextArena& arena) {
  const TCompareOptions& o = run.Opt;
  E.Length = static_cast<int16_t>(F.LineLength);
  const auto length = static_cast<std::size_t>(E.Length);
  E.RawInText = run.Set.RawKept && KeyingKeepsLine(o, F);
  const bool keepRaw = run.Set.RawKept && !E.RawInText;
  E.Text = arena.Allocate(length + 4 + (keepRaw ? length : 0));
  std::memcpy(E.Text, F.LineBuffer, length);
  if (keepRaw) std::memcpy(E.Text + length + 4, F.LineBuffer, length);
  KeyLine(o, E);
}

// The later part of a list file, from the line start nearest its middle,
// read on a thread of its own while the file's reader reads up to there. A
// line read depends only on the byte it starts from, so these are the lines
// that reader would go on to read; it takes them over once it gets there.
class SecondHalf {
 public:
  SecondHalf(const CompareRun& run, const TInputFile& F, TextArena& arena) : run_(run), arena_(arena) {
    const TCompareOptions& o = run.Opt;
    struct stat st {};
    if (o.PcmpNew || o.PcmpOld || F.Handle < 0 || F.ConsumedOffset() != 0 || fstat(F.Handle, &st) != 0 ||
        !S_ISREG(st.st_mode) || static_cast<int64_t>(st.st_size) < run.Tuning.ListHalvesAbove)
      return;
    // The first line feed past the middle ends a line whatever precedes it.
    const int64_t middle = static_cast<int64_t>(st.st_size) / 2;
    std::vector<char> probe(65536);
    const ssize_t got = pread(F.Handle, probe.data(), probe.size(), middle);
    if (got <= 0) return;
    const auto* feed = static_cast<const char*>(std::memchr(probe.data(), '\n', static_cast<std::size_t>(got)));
    if (feed == nullptr) return;
    const int64_t split = middle + (feed - probe.data()) + 1;
    if (split >= static_cast<int64_t>(st.st_size)) return;
    const auto ends = std::count(probe.data(), probe.data() + got, '\n');
    const double perByte = static_cast<double>(ends) / static_cast<double>(got);
    ReserveAdvised(lines_, static_cast<std::size_t>(static_cast<double>(st.st_size - split) * perByte * 1.1) + 1024);
    reader_.Handle = F.Handle;
    reader_.ReadBuffer.assign(kReadBufferSize, 0);
    reader_.BufFileOffset = split;
    try {
      thread_ = std::thread([this] { Read(); });
      split_ = split;
    } catch (const std::system_error&) {
      // No thread to be had: one reader reads it all.
    }
  }
  ~SecondHalf() { Stop(); }
  SecondHalf(const SecondHalf&) = delete;
  SecondHalf& operator=(const SecondHalf&) = delete;

  // Where F's reader stops to take over (-1: it reads to the end itself).
  // False when it is there; a reader past it (which no line end allows)
  // goes on alone.
  bool ReadOn(const TInputFile& F) {
    if (split_ < 0 || F.ConsumedOffset() < split_) return true;
    if (F.ConsumedOffset() == split_) return false;
    Stop();
    return true;
  }
  // F's reader is at the split: the lines from there go onto L, and F is
  // left as reading them would leave it. Returns their count.
  int32_t HandOver(TInputFile& F, std::vector<TLineEntry>& L) {
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    L.insert(L.end(), lines_.begin(), lines_.end());
    F.LinesRead += reader_.LinesRead;
    F.Longest = MaxInt(F.Longest, reader_.Longest);
    if (reader_.PrematureEof) F.PrematureEof = true;
    F.AtEof = reader_.AtEof;
    F.LineLength = reader_.LineLength;
    reader_.Handle = -1;
    split_ = -1;
    return static_cast<int32_t>(lines_.size());
  }
  void Stop() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
    reader_.Handle = -1;
    split_ = -1;
  }

 private:
  void Read() {
    try {
      while (!cancel_.load(std::memory_order_relaxed)) {
        ReadLineWith(reader_, false, run_.Opt.Ieof);
        if (reader_.AtEof) break;
        StoreKeyedLine(run_, reader_, lines_.emplace_back(), arena_);
      }
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  // What the thread writes for every line apart from what the file's own
  // reader looks at for every line (split_).
  const CompareRun& run_;
  TextArena& arena_;
  alignas(64) TInputFile reader_;
  alignas(64) std::vector<TLineEntry> lines_;
  alignas(64) int64_t split_ = -1;
  std::atomic<bool> cancel_{false};
  std::exception_ptr failure_;
  std::thread thread_;
};

// A list read to its end, or to its part-compare bottom (0: none), each
// line keyed as it is read, by this thread and, for a large file, a second
// one from its middle. `stopped` is asked before each line and ends the
// reading; `progress` is told the count after each line. Returns the count.
template <class Stopped, class Progress>
int32_t ReadKeyedList(CompareRun& run, TInputFile& F, std::vector<TLineEntry>& L, TextArena& arena,
                      TextArena& halfArena, int32_t bottom, Stopped stopped, Progress progress) {
  int32_t count = 0;
  SecondHalf half(run, F, halfArena);
  while (!F.AtEof && !stopped()) {
    if (bottom != 0 && F.LinesRead >= bottom) {
      F.AtEof = true;
      break;
    }
    if (!half.ReadOn(F)) {
      count += half.HandOver(F, L);
      continue;
    }
    ReadLine(run, F);
    if (F.AtEof) break;
    ++count;
    StoreKeyedLine(run, F, L.emplace_back(), arena);
    if (count == 1) ReserveForFile(L, F, bottom);
    progress(count);
  }
  return count;
}

// Old lists that seem to hold at least this many lines have their index's
// table made while they are read.
constexpr int32_t kEarlyTableLines = 1 << 16;

// The number of lines of the file judged from its size and the line ends
// in a block at its start and one at its middle; 0 when the two disagree
// (by more than a tenth), or the file is not to be judged.
int32_t GuessLineCount(const TInputFile& F) {
  struct stat st {};
  if (F.Handle < 0 || fstat(F.Handle, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return 0;
  std::vector<char> probe(65536);
  double density[2] = {};
  for (int b = 0; b < 2; ++b) {
    const ssize_t got = pread(F.Handle, probe.data(), probe.size(), b == 0 ? 0 : st.st_size / 2);
    if (got <= 0) return 0;
    density[b] = static_cast<double>(std::count(probe.data(), probe.data() + got, '\n')) / static_cast<double>(got);
  }
  if (std::abs(density[0] - density[1]) > std::max(density[0], density[1]) / 10) return 0;
  const double lines = static_cast<double>(st.st_size) * (density[0] + density[1]) / 2;
  // A table for more lines than this is made only once they are read.
  constexpr double kMostGuessed = 1 << 23;
  return lines >= 1 && lines <= kMostGuessed ? static_cast<int32_t>(lines) : 0;
}

// The Old list as ReadLineLists and ProcessLineLists leave it, and its
// index; false when cancelled. Runs beside the New side: touches only the
// Old file, its table and texts, and reads the options.
bool ReadOldListAlone(CompareRun& run, std::unique_ptr<TextTable>& index, const std::atomic<bool>& cancel) {
  const TCompareOptions& o = run.Opt;
  TInputFile& OF = run.OldFile;
  std::vector<TLineEntry>& OL = run.Set.OldLineTable;
  // The index's table allocated and faulted in while the list is read,
  // sized for the lines the file seems to hold; kept when that is the size
  // the lines read ask for.
  std::unique_ptr<TextTable> early;
  std::exception_ptr earlyFailure;
  std::thread maker;
  const int32_t guess = o.PcmpOld ? 0 : GuessLineCount(OF);
  if (guess >= kEarlyTableLines) {
    try {
      maker = std::thread([&] {
        try {
          early = std::make_unique<TextTable>(guess);
        } catch (...) {
          earlyFailure = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: the table follows the reading.
    }
  }
  struct Joiner {
    std::thread& t;
    ~Joiner() {
      if (t.joinable()) t.join();
    }
  } joiner{maker};
  bool cancelled = false;
  const int32_t i = ReadKeyedList(
      run, OF, OL, run.Set.OldListArena, run.Set.OldHalfArena, o.PcmpOld ? o.PcmpOldBottom : 0,
      [&] { return cancelled = cancel.load(std::memory_order_relaxed); }, [](int32_t) {});
  run.Set.OldAt.LineCount = run.Set.OldAt.StoredCount = i;
  if (cancelled) return false;
  run.Set.OldDpBefore.clear();  // no Dp option: as ProcessList leaves it unkeyed
  if (maker.joinable()) maker.join();
  if (early && !earlyFailure && early->TakeCount(i))
    index = std::move(early);
  else
    index = std::make_unique<TextTable>(i);
  early.reset();
  IndexOldLines(run, *index);
  return true;
}

}  // namespace

// ReadLineLists, ProcessLineLists and MatchLineLists with the Old list on a
// second thread. The lines, keys, links and pairs come out as those steps
// leave them.
void OverlappedListSteps(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  CompareHost& host = *run.host;
  TInputFile& NF = run.NewFile;
  TInputFile& OF = run.OldFile;
  std::vector<TLineEntry>& NL = run.Set.NewLineTable;
  std::vector<TLineEntry>& OL = run.Set.OldLineTable;
  StartListReading(run);
  // Part compares can start both files past their end: then no step is
  // taken at all.
  const bool anyStep = !(NF.AtEof && OF.AtEof);

  std::atomic<bool> cancel{false};
  std::unique_ptr<TextTable> index;
  bool oldDone = false;
  std::exception_ptr failure;
  auto oldSideJob = [&] {
    try {
      oldDone = ReadOldListAlone(run, index, cancel);
    } catch (...) {
      failure = std::current_exception();
    }
  };
  std::thread oldSide;
  try {
    oldSide = std::thread(oldSideJob);
  } catch (const std::system_error&) {
    oldSideJob();  // no thread to be had: the Old side first, then the New
  }
  // Whatever leaves this function, the Old side is stopped and waited for.
  struct Joiner {
    std::thread& side;
    std::atomic<bool>& cancel;
    ~Joiner() {
      if (!side.joinable()) return;
      cancel = true;
      side.join();
    }
  } joiner{oldSide, cancel};

  const int32_t j = ReadKeyedList(
      run, NF, NL, run.Set.Arena, run.Set.NewHalfArena, o.PcmpNew ? o.PcmpNewBottom : 0,
      [&host] { return host.StopRequested(); }, [&run](int32_t count) { ReadListProgress(run, count); });
  run.Set.NewAt.LineCount = run.Set.NewAt.StoredCount = j;
  o.NewStored = j;
  const bool newRead = NF.AtEof;
  // The keying's progress texts and stop test, the keying itself done.
  if (newRead) ProcessList(run, NF, NL, run.Set.NewDpBefore, true, false);
  if (!newRead || host.StopRequested()) cancel = true;
  if (oldSide.joinable()) oldSide.join();
  if (failure) std::rethrow_exception(failure);

  const int32_t i = run.Set.OldAt.StoredCount;
  o.OldStored = i;
  NL.emplace_back();  // end entries
  NL.back().Partner = i;
  OL.emplace_back();
  OL.back().Partner = j;
  // Reading both lists to their end in steps always ends with a step that
  // counts as a difference.
  if (NF.AtEof && OF.AtEof) {
    if (anyStep) o.LinesDiffer = true;
    o.InputExhausted = true;
  }
  if (i != j) o.LinesDiffer = true;
  o.Totals.NewLongest = NF.Longest;
  o.Totals.OldLongest = OF.Longest;
  if (oldDone && newRead && !host.StopRequested()) MatchNewLines(run, *index);
  if (index) index->GiveSlotsTo(run);
}

}  // namespace lintrova
