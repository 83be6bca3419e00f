#include "engine/line_list_compare.h"

#include <cstring>
#include <vector>

#include "engine/compare_driver.h"
#include "engine/dp_filters.h"
#include "engine/input_reader.h"
#include "engine/line_matcher.h"
#include "listing/listing_framework.h"

namespace lintrova {

namespace {

// Remembers where the lines after StartSkip begin, so that the listing's
// Rewind seeks there instead of reading the skipped lines again.
void RememberListStart(TInputFile& F) {
  F.CheckpointBase = F.StartSkip;
  F.LineOffsets.assign(1, F.ConsumedOffset());
}

// One line read, filled as a line-table entry is: text, compare columns,
// short lines, the Cobol column-7 rule.
// Old lines by compare text: open addressing over a 64-bit hash of the text,
// keeping the lowest line of each text.
class TextTable {
 public:
  TextTable(const std::vector<TLineEntry>& old, int32_t count) : old_(old) {
    std::size_t size = 16;
    while (size < static_cast<std::size_t>(count) * 2) size <<= 1;
    slots_.assign(size, 0);
    hashes_.assign(size, 0);
    mask_ = size - 1;
  }
  // The lowest line with E's text, entering line k when there is none yet.
  int32_t FindOrAdd(const TLineEntry& E, int32_t k) {
    const uint64_t h = Hash(E);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      if (slots_[i] == 0) {
        slots_[i] = k;
        hashes_[i] = h;
        return k;
      }
      if (hashes_[i] == h && LinesEqual(E, old_[static_cast<std::size_t>(slots_[i])])) return slots_[i];
    }
  }
  // The lowest Old line with E's text, or 0.
  int32_t Find(const TLineEntry& E) const {
    const uint64_t h = Hash(E);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      if (slots_[i] == 0) return 0;
      if (hashes_[i] == h && LinesEqual(E, old_[static_cast<std::size_t>(slots_[i])])) return slots_[i];
    }
  }

 private:
  static uint64_t Hash(const TLineEntry& E) {
    const auto* p = reinterpret_cast<const unsigned char*>(E.Text);
    std::size_t n = static_cast<std::size_t>(E.KeyLength);
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
    while (n >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      h = (h ^ w) * 0xBF58476D1CE4E5B9ULL;
      h ^= h >> 31;
      p += 8;
      n -= 8;
    }
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * 0x94D049BB133111EBULL;
    return h ^ (h >> 29);
  }
  const std::vector<TLineEntry>& old_;
  std::vector<int32_t> slots_;
  std::vector<uint64_t> hashes_;
  std::size_t mask_ = 0;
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
                 std::vector<TDpScanState>& before, bool isNew) {
  TCompareOptions& o = run.Opt;
  CompareHost& host = *run.host;
  before.assign(static_cast<std::size_t>(F.LineCount) + 2, TDpScanState{});
  for (int32_t k = 1; k <= F.LineCount; ++k) {
    if (host.StopRequested()) return false;
    if (host.ProgressEnabled() && k % (isNew ? 100 : 400) == 0) {
      if (isNew)
        run.Status("Processing Data New File Line = %d  UpTo Line = %d .", k, run.NewFile.StoredCount);
      else
        run.Status("Processing Data Old File Line = %d  UpTo Line = %d .", k, run.OldFile.StoredCount);
      host.InvertImages();
      host.ProcessEvents();
    }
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

}  // namespace

void ReadLineLists(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  CompareHost& host = *run.host;
  TInputFile& NF = run.NewFile;
  TInputFile& OF = run.OldFile;
  std::vector<TLineEntry>& NL = run.NewLineTable;
  std::vector<TLineEntry>& OL = run.OldLineTable;
  o.ListingPhase = false;
  Rewind(run);
  RememberListStart(NF);
  RememberListStart(OF);
  NL.assign(1, TLineEntry{});
  OL.assign(1, TLineEntry{});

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
        StoreLineText(run, NF, NL.back(), o.Totals.NewShortLines);
        ReadListProgress(run, j);
      }
    }
    if (o.PcmpOld && o.PcmpOldBottom != 0 && OF.LinesRead >= o.PcmpOldBottom) OF.AtEof = true;
    if (!OF.AtEof) {
      ReadLine(run, OF);
      if (!OF.AtEof) {
        ++i;
        OL.emplace_back();
        StoreLineText(run, OF, OL.back(), o.Totals.OldShortLines);
        ReadListProgress(run, i);
      }
    }
    // Runs in the step that meets the end too, so that step always counts
    // as a difference and even identical lists are matched.
    if (!o.LinesDiffer) {
      if (!o.CcolActive) {
        o.LinesDiffer = !(!NF.AtEof && NF.LineLength == OF.LineLength && NF.LineLength != 0 &&
                          SameBytes(NF.LineBuffer, OF.LineBuffer, static_cast<std::size_t>(NF.LineLength)));
      } else {
        const int32_t newComp = NL[static_cast<std::size_t>(j)].CompLength;
        const int32_t oldComp = OL[static_cast<std::size_t>(i)].CompLength;
        o.LinesDiffer = !(!NF.AtEof && newComp == oldComp &&
                          (newComp == 0 || SameBytes(NF.LineBuffer + o.CcolStart - 1, OF.LineBuffer + o.CcolStart - 1,
                                                     static_cast<std::size_t>(newComp))));
      }
    }
  }
  NF.LineCount = NF.StoredCount = j;
  OF.LineCount = OF.StoredCount = i;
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
  if (!ProcessList(run, run.NewFile, run.NewLineTable, run.NewDpBefore, true)) return;
  ProcessList(run, run.OldFile, run.OldLineTable, run.OldDpBefore, false);
}

void MatchLineLists(CompareRun& run) {
  CompareHost& host = *run.host;
  std::vector<TLineEntry>& NL = run.NewLineTable;
  std::vector<TLineEntry>& OL = run.OldLineTable;
  const int32_t n = run.NewFile.LineCount;
  const int32_t m = run.OldFile.LineCount;
  const int32_t newEnd = n + 1;
  const int32_t oldEnd = m + 1;
  auto New = [&](int32_t k) -> TLineEntry& { return NL[static_cast<std::size_t>(k)]; };
  auto Old = [&](int32_t k) -> TLineEntry& { return OL[static_cast<std::size_t>(k)]; };

  // Buckets by key, each a chain through Old Partner in increasing line order.
  std::vector<int32_t> bucket(kKeyHashEntries, oldEnd);
  for (int32_t k = m; k >= 1; --k) {
    TLineEntry& E = Old(k);
    if (E.DpLine) continue;
    const int32_t b = E.Key & 0x1FFF;
    E.Partner = bucket[static_cast<std::size_t>(b)];
    E.SameTextLink = kNotLinkedYet;
    bucket[static_cast<std::size_t>(b)] = k;
  }

  // The bucket walk finds the lowest Old line equal to the New line, and the
  // chain it builds links every equal Old line in increasing order. Keys of
  // similar lines crowd into a few buckets, so the same answers come from a
  // table of texts: the lowest line of each text and the next equal line.
  TextTable lowest(OL, m);
  std::vector<int32_t> nextEqual(static_cast<std::size_t>(oldEnd) + 1, oldEnd);
  {
    std::vector<int32_t> lastOfText(static_cast<std::size_t>(oldEnd) + 1, 0);
    for (int32_t k = 1; k <= m; ++k) {
      const TLineEntry& E = Old(k);
      if (E.DpLine) continue;
      const int32_t head = lowest.FindOrAdd(E, k);
      if (head != k) nextEqual[static_cast<std::size_t>(lastOfText[static_cast<std::size_t>(head)])] = k;
      lastOfText[static_cast<std::size_t>(head)] = k;
    }
  }
  for (int32_t i = 1; i <= n; ++i) {
    if (host.StopRequested()) return;  // the bucket table goes with the scope
    if (host.ProgressEnabled() && i % 400 == 0) {
      run.Status("Finding Matching Lines New Line = %d UpTo Line = %d .", i, run.NewFile.StoredCount);
      host.InvertImages();
      host.ProcessEvents();
    }
    TLineEntry& E = New(i);
    if (E.DpLine) continue;
    const int32_t found = lowest.Find(E);
    const int32_t b = found == 0 ? oldEnd : found;
    if (b >= oldEnd) {
      E.Partner = oldEnd;
      E.Settled = true;
      continue;
    }
    if (Old(b).SameTextLink == kNotLinkedYet) {
      // The first New line of this text links its equal Old lines once.
      for (int32_t c = b; c < oldEnd; c = nextEqual[static_cast<std::size_t>(c)])
        Old(c).SameTextLink = nextEqual[static_cast<std::size_t>(c)];
    }
    E.Partner = b;
  }
  New(newEnd).Partner = newEnd;
  Old(oldEnd).Partner = oldEnd;
  for (int32_t k = 1; k <= m; ++k)
    if (!Old(k).DpLine && Old(k).SameTextLink == kNotLinkedYet) Old(k).SameTextLink = oldEnd;
  bucket.clear();
  bucket.shrink_to_fit();

  // Marking a chain again from the same first line with the same partner
  // changes nothing, so each chain is walked once: many repetitions of one
  // text stay linear.
  std::vector<bool> chainMarked(static_cast<std::size_t>(oldEnd) + 1, false);
  for (int32_t i = 1; i <= n; ++i) {
    TLineEntry& E = New(i);
    if (E.DpLine || E.Settled) continue;
    const int32_t o = E.Partner;
    if (o == oldEnd) {
      E.Settled = true;
    } else if (!Old(o).Matched) {
      E.Matched = true;
      Old(o).Matched = true;
      Old(o).Partner = i;
    } else {
      const int32_t p = Old(o).Partner;
      E.Anchor = true;
      if (chainMarked[static_cast<std::size_t>(o)]) continue;
      chainMarked[static_cast<std::size_t>(o)] = true;
      // Links only ever point to a later line, so the walk ends.
      for (int32_t c = Old(o).SameTextLink, prev = o; c > prev && c < oldEnd; prev = c, c = Old(c).SameTextLink) {
        Old(c).Anchor = true;
        Old(c).Partner = p;
      }
    }
  }
}

void FreeLineLists(CompareRun& run) {
  run.Arena.Reset();  // every Text and ListText of both lists
  run.NewLineTable.clear();
  run.NewLineTable.shrink_to_fit();
  run.OldLineTable.clear();
  run.OldLineTable.shrink_to_fit();
  run.NewDpBefore.clear();
  run.NewDpBefore.shrink_to_fit();
  run.OldDpBefore.clear();
  run.OldDpBefore.shrink_to_fit();
}

void LineListPasses(CompareRun& run) {
  CompareHost& host = *run.host;
  TCompareOptions& o = run.Opt;
  o.InputExhausted = false;
  o.HeaderWritten = false;
  o.ListAborted = false;
  int32_t pass = 0;
  host.SetImages(true, false);
  while (!o.InputExhausted && !host.StopRequested() && !o.ListAborted) {
    run.NewFile.StartSkip = run.NewFile.NextStartSkip;
    run.OldFile.StartSkip = run.OldFile.NextStartSkip;
    ++pass;
    if (host.ProgressEnabled()) {
      run.Status("Reading Data File(%d) - Start Line = %d", pass, run.NewFile.StartSkip + 1);
      host.InvertImages();
      host.ProcessEvents();
    }
    ReadLineLists(run);
    o.Totals.NewLongest = run.NewFile.Longest;
    o.Totals.OldLongest = run.OldFile.Longest;
    if (o.LinesDiffer || o.DpActive) {
      ProcessLineLists(run);
      if (!host.StopRequested()) MatchLineLists(run);
    }
    if (host.ProgressEnabled()) {
      const int32_t start = run.NewFile.StartSkip;
      run.Status("Generating Report(%d) - Start Line = %d UpTo Line = %d .", pass, start + 1,
                 start + run.NewFile.StoredCount);
      host.ProcessEvents();
      host.InvertImages();
    }
    if (!host.StopRequested()) GenerateListing(run);
    host.SetImages(false, false);
    // Reading takes both files to their end unless stopped, so this is the
    // only pass; NextStartSkip is not advanced, and a second pass would
    // only read the same lines again.
    if (!o.InputExhausted) break;
  }
}

int32_t RunLineListCompare(CompareRun& run, std::string& resultText) {
  PrepareRun(run);
  if (run.Opt.RunError == kRunErrorInvalidNumber) {
    FreeLineLists(run);
    resultText.clear();
    return run.Opt.RunError;
  }
  if (run.Opt.RunError == 0) LineListPasses(run);
  FreeLineLists(run);
  ResultMessage(run, resultText, kResultTextMax);
  return run.Opt.RunError;
}

}  // namespace lintrova
