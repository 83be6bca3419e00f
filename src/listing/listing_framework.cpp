/*
 * Turns a compare set into lines of the two result lists. GenerateListing either passes a
 * line-list compare to ListLineList or prepares the set and then walks it; listed lines come back
 * through AddReportLine, which cleans them and picks the list by their flag, while plain lines go
 * in as they are. ListAborted is the shared stop: once a list refuses a line, later ones are
 * dropped, apart from those of AppendResultLine. Totals and the context window carry over between
 * sets, so the walk flushes the window and writes statistics only at InputExhausted.
 */
#include "listing/listing_framework.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/input_reader.h"
#include "engine/set_consumer.h"
#include "listing/change_flags.h"
#include "listing/line_list_listing.h"
#include "listing/sequential_listing.h"
#include "listing/statistics.h"

namespace lintrova {

namespace {

constexpr std::string_view kRuler =
    "ID  ----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8";
// Extends the ruler for 128 text columns: 4 flag characters + 80 + these 48 make 132, the width at
// which report lines are cut.
constexpr std::string_view kRulerFullTail = "----+----9----+----10---+----11---+----12---+---";
constexpr std::string_view kRulerRefTail = " N-REF#  CHG-TYPE O-REF# LEN";

std::string_view Cut(std::string_view line) {
  return line.size() > static_cast<std::size_t>(kReportLineMax) ? line.substr(0, kReportLineMax) : line;
}

// Appends to one list; a refusal ends the listing with one message.
bool Store(CompareRun& run, ResultList& list, std::string_view line) {
  if (run.Opt.ListAborted) return false;
  if (list.Append(line)) return true;
  // Set before the message goes out, so that one message appears however many lines still arrive.
  run.Opt.ListAborted = true;
  std::string text = "Results exceeded StingList maximum number of " +
                     std::to_string(run.host->ResultList1().Count()) +
                     ".\r\nOutput results prematurely suspended.";
  if (text.size() > 120) text.resize(120);
  run.host->ShowMessage(text);
  return false;
}

void Progress(CompareRun& run) {
  CompareHost& host = *run.host;
  ++host.ReportLinesAdded;
  if (run.Opt.Clnc || !host.ProgressEnabled() || host.ReportLinesAdded % 400 != 0) return;
  host.InvertImages();
  run.Status("Writing Report lines %d", host.ReportLinesAdded);
  host.ProcessEvents();
}

}  // namespace

// The result points either into `line` or into `buffer`, so both must outlive it.
std::string_view CleanLine(const CompareRun& run, std::string_view line, char* buffer) {
  if (line.size() > static_cast<std::size_t>(kReportLineMax)) line = line.substr(0, kReportLineMax);
  std::size_t first = 4;
  // Eight characters at a time while none is a control character.
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  while (first + 8 <= line.size()) {
    uint64_t w;
    std::memcpy(&w, line.data() + first, 8);
    // A byte below 32 borrows when 32 is taken off and gets its top bit set: a TAB, 0x09, becomes
    // 0xE9, while 'A', 0x41, becomes 0x21. Masking with ~w leaves out bytes from 0x80 up, which
    // count as text. A hit only ends the fast scan; the loop below finds the exact position.
    if (((w - kOnes * 32) & ~w & kHigh) != 0) break;
    first += 8;
  }
  while (first < line.size() && static_cast<unsigned char>(line[first]) >= 32) ++first;
  if (first >= line.size()) return line;  // nothing to clean, the common case
  const TCompareOptions& o = run.Opt;
  const char replacement = o.Subc ? o.SubcChar : '.';
  std::size_t out = 0;
  for (std::size_t i = 0; i < line.size() && out < static_cast<std::size_t>(kReportLineMax); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (i < 4 || c >= 32) {
      buffer[out++] = static_cast<char>(c);
    } else if (c == '\t' && o.Xtab && o.XtabWidth > 0) {
      // Tab stops count from the output position, flag characters included: at width 8 a TAB met
      // at position 10 gives 8 - 2 = 6 blanks, and the next character lands at 16.
      std::size_t blanks = static_cast<std::size_t>(o.XtabWidth) - out % static_cast<std::size_t>(o.XtabWidth);
      while (blanks-- > 0 && out < static_cast<std::size_t>(kReportLineMax)) buffer[out++] = ' ';
    } else {
      buffer[out++] = replacement;
    }
  }
  return std::string_view(buffer, out);
}

void BalanceResultLists(CompareRun& run) {
  ResultList& a = run.host->ResultList1();
  ResultList& b = run.host->ResultList2();
  while (a.Count() != b.Count()) {
    ResultList& shorter = a.Count() < b.Count() ? a : b;
    if (!shorter.Append(" ")) {
      // Append was called directly, so a refusal is repeated through Store to raise the message
      // and set ListAborted. The return matters too: a full shorter list would never catch up and
      // the loop would not end.
      if (!run.Opt.ListAborted) Store(run, shorter, " ");
      return;
    }
  }
}

namespace {

void RouteLine(CompareRun& run, std::string_view line, bool newSide) {
  const TCompareOptions& o = run.Opt;
  if (!o.ListAborted && !run.host->StopRequested()) {
    char buffer[kReportLineMax + 8];
    const std::string_view clean = CleanLine(run, line, buffer);
    ResultList& list1 = run.host->ResultList1();
    ResultList& list2 = run.host->ResultList2();
    if (!o.Sbsl && !o.Clnc) {
      Store(run, list1, clean);
    } else {
      const ChangeFlag* flag = FindChangeFlag(clean);
      switch (flag == nullptr ? FlagList::kNone : flag->List) {
        case FlagList::kBoth:
          if (o.Clnc) {
            Store(run, newSide ? list1 : list2, clean);
          } else {
            // Levelling first puts both copies on the same row: with 12 and 10 lines, ResultList2
            // gets two blanks and the line becomes number 13 in each.
            BalanceResultLists(run);
            if (Store(run, list1, clean)) Store(run, list2, clean);
          }
          break;
        case FlagList::kNewPadded:
          if (!o.Clnc) BalanceResultLists(run);
          if (Store(run, list1, clean) && !o.Lorl && !o.Clnc) Store(run, list2, " ");
          break;
        case FlagList::kOld:
          Store(run, list2, clean);
          break;
        case FlagList::kNew:
          Store(run, list1, clean);
          break;
        case FlagList::kSide:
          Store(run, newSide ? list1 : list2, clean);
          break;
        case FlagList::kNone:
          break;
      }
    }
  }
}

}  // namespace

void AddReportLine(CompareRun& run, std::string_view line) {
  RouteLine(run, line, run.Opt.NewSideListing);
  Progress(run);
}

void AddSideLine(CompareRun& run, std::string_view line, bool newSide) { RouteLine(run, line, newSide); }

void AddPlainLine(CompareRun& run, std::string_view line) {
  if (run.Opt.ListAborted) return;
  if (Store(run, run.host->ResultList1(), line) && run.Opt.Sbsl) Store(run, run.host->ResultList2(), line);
}

void AppendResultLine(CompareRun& run, std::string_view line) {
  run.host->ResultList1().AppendAlways(line);
  if (run.Opt.Sbsl) run.host->ResultList2().AppendAlways(line);
}

void WriteHeading(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  o.HeaderWritten = true;
  AddPlainLine(run, Cut("New File = " + run.NewFile.FileName + "  " + FileDateText(run.NewFile)));
  AddPlainLine(run, Cut("Old File = " + run.OldFile.FileName + "  " + FileDateText(run.OldFile)));
  if (!(o.LinesDiffer || o.Long || (o.Delta && !o.InputExhausted))) return;
  std::string ruler(kRuler);
  if (o.Fscl) {
    if (MaxInt(run.NewFile.Longest, run.OldFile.Longest) > 80) ruler += kRulerFullTail;
  } else {
    ruler += kRulerRefTail;
  }
  AddPlainLine(run, ruler);
}

namespace {

void ListingStatistics(CompareRun& run) {
  if (run.host->ResultList1().Count() > 0) AddPlainLine(run, " ");
  WriteStatistics(run);
}

}  // namespace

// The heading is written by the walk, after the pre-pass: the pre-pass
// writes no line and reads nothing the heading changes.
void PrepareListing(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  o.ListingPhase = true;
  // An identical set that lists nothing needs no second read: its stored New lines are all
  // matches. Otherwise MarkIdenticalSet pairs the lines and the pre-pass counts them.
  if (!o.LinesDiffer) {
    if (o.Long || o.DpActive)
      MarkIdenticalSet(run);
    else
      o.Totals.Matches += run.Set.NewAt.StoredCount;
  }
  o.Totals.TotalNewLines += run.Set.NewAt.StoredCount;
  o.Totals.TotalOldLines += run.Set.OldAt.StoredCount;
  // WalkListing tests the same condition as `listed`; the two must agree, since the walk relies on
  // the run counts set here.
  if (o.LinesDiffer || o.Long || o.DpActive) PrepareSequential(run);
}

void WalkListing(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  if (SetConsumer* consumer = run.host->ListingConsumer()) {
    consumer->TakeSet(run);
    return;
  }
  const bool listed = o.LinesDiffer || o.Long || o.DpActive;
  if (!listed && o.Delta && !o.InputExhausted) o.CarriedMatches += run.Set.NewAt.StoredCount;
  if (listed) {
    if (!o.HeaderWritten && !o.Ovsum) WriteHeading(run);
    WalkSequential(run);
    // Settles the lines still held when the input ends. With 4 unchanged lines behind the last
    // change, all 4 are written; with 30, six were written, 18 counted and 6 are held, so 24 are
    // reported as not shown.
    if (o.Chng && o.InputExhausted) {
      if (o.ChngTrailing) {
        for (int32_t s = 1; s <= o.ChngSavedCount; ++s) AddReportLine(run, o.ContextWindow[static_cast<std::size_t>(s)]);
      } else if (o.ChngSkipping) {
        o.ChngNotShown += o.ChngSavedCount;
        WriteNotShownLine(run);
      }
    }
  }
  if (o.Sbsl) BalanceResultLists(run);
  if (!o.Noss && o.InputExhausted) ListingStatistics(run);
}

void GenerateListing(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  if (!o.Clnc) {
    PrepareListing(run);
    WalkListing(run);
    return;
  }
  o.ListingPhase = true;
  o.NewSideListing = false;
  o.Totals.TotalNewLines += run.Set.NewAt.StoredCount;
  o.Totals.TotalOldLines += run.Set.OldAt.StoredCount;
  ListLineList(run);
  if (!o.Noss) ListingStatistics(run);
}

}  // namespace lintrova
