/*
 * Writes the closing part of a listing: the two file names with dates, the line totals, the
 * options in force and any warnings. The counts come ready made from run.Opt.Totals, and only sums
 * and differences are worked out here. Lines with numbers go through Plain and the file lines
 * through FileLine, both of which cut to kReportLineMax before handing the text to AddPlainLine.
 * The totals must be final before the call.
 */
#include "listing/statistics.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/input_reader.h"
#include "listing/listing_framework.h"

namespace lintrova {

namespace {

// The attribute lets GCC and Clang check the arguments against the format; 2 and 3 are the
// positions of the format and of the first value.
void Plain(CompareRun& run, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Plain(CompareRun& run, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) n = 0;
  // vsnprintf returns the length the full text would need, not what it stored. A text of 1500
  // characters gives n = 1500 but only 1023 are in the buffer, so the length is held to that.
  std::size_t len = static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1;
  if (len > static_cast<std::size_t>(kReportLineMax)) len = kReportLineMax;
  AddPlainLine(run, std::string_view(buffer, len));
}

void FileLine(CompareRun& run, const char* label, const TInputFile& F) {
  std::string line = std::string(label) + F.FileName + "  " + FileDateText(F);
  if (line.size() > static_cast<std::size_t>(kReportLineMax)) line.resize(kReportLineMax);
  AddPlainLine(run, line);
}

}  // namespace

void WriteStatistics(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  const TCompareTotals& t = o.Totals;
  // Comes first, so the Changed flags tested at the end are those left after this call.
  LookForInputChanges(run);
  const int32_t L = MaxInt(run.NewFile.Longest, run.OldFile.Longest);
  FileLine(run, "New File = ", run.NewFile);
  FileLine(run, "Old File = ", run.OldFile);
  AddPlainLine(run, " ");
  AddPlainLine(run, "Lintrova COMPARE TOTALS AND STATISTICS SECTION");
  if (!o.Clnc) {
    // The right column adds up. With 2 reformatted, 5 inserted, 4 deleted and 3 paired, the total
    // is 2 + 5 + 4 - 3 = 8, as a pair counts once; below it stand 5 paired, 2 non-paired inserts
    // and 1 non-paired delete, again 8.
    Plain(run, "%7d Number Of Line Matches    %7d Total Changes (Paired+NonPaired Chg) ", t.Matches,
          t.Reformatted + t.Inserted + t.Deleted - t.PairedChanges);
    Plain(run, "%7d Reformatted Lines         %7d Paired Changes (Refm+Paired Ins/Del)", t.Reformatted,
          t.Reformatted + t.PairedChanges);
    Plain(run, "%7d New File Line Insertions  %7d Non-Paired Inserts (Ins Paired-Chg)", t.Inserted,
          t.Inserted - t.PairedChanges);
    Plain(run, "%7d Old File Line Deletions   %7d Non-Paired Deletes (Del Paired-Chg)", t.Deleted,
          t.Deleted - t.PairedChanges);
  } else {
    Plain(run, "%7d Number Of Line Matches", t.Matches);
    Plain(run, "%7d Reformatted Lines", t.Reformatted);
    Plain(run, "%7d New File Line Insertions  %7d New File Line Dupes", t.Inserted, t.NewDupes);
    Plain(run, "%7d Old File Line Deletions   %7d Old File Line Dupes", t.Deleted, t.OldDupes);
  }
  if (o.DpActive) {
    // Lines counted in NewDpLines are taken off the processed count: 120 lines with 20 of them
    // show as 100. The other branch subtracts too, but doesn't show the number taken off.
    Plain(run, "%7d New File Lines Processed  %7d New Dp/Cmt + %d Part New Dp/Comments", t.TotalNewLines - t.NewDpLines,
          t.NewDpLines, t.NewPartDpLines);
    Plain(run, "%7d Old File Lines Processed  %7d Old Dp/Cmt + %d Part Old Dp/Comments", t.TotalOldLines - t.OldDpLines,
          t.OldDpLines, t.OldPartDpLines);
  } else {
    Plain(run, "%7d New File Lines Processed ", t.TotalNewLines - t.NewDpLines);
    Plain(run, "%7d Old File Lines Processed ", t.TotalOldLines - t.OldDpLines);
  }
  if (o.Fmvl && !o.Clnc) {
    Plain(run, "%7d Number of Moved lines detected", t.MovedLines);
    if (o.MoveDetectLimited) AddPlainLine(run, "Moved Line detection sub optimal due to compare set size.");
  }
  Plain(run, "LISTING TYPE = %s  OPTIONS = %s  LONGEST LINE = %-7d", o.ListingType.c_str(),
        run.host->OptionsSummary().c_str(), L);
  if (o.CcolActive) {
    // A stop of 0 means up to the longest line. It is replaced in run.Opt itself, so whatever
    // reads the options afterwards finds the number.
    if (o.CcolStop == 0) o.CcolStop = L;
    // The smaller of the column span and what the longest line has from the start column on.
    // Columns 10 to 100 with a longest line of 80 give min(91, 71) = 71.
    Plain(run, "Compare Columns (%d:%d) Max-Comp-Len = %d", o.CcolStart, o.CcolStop,
          MinInt(o.CcolStop - o.CcolStart + 1, L - o.CcolStart + 1));
  }
  if (o.PcmpNew) {
    // A bottom of 0 means no lower limit and is shown as Eod.
    const std::string bottom = o.PcmpNewBottom == 0 ? "Eod" : std::to_string(o.PcmpNewBottom);
    Plain(run, "New Part Compare (%d:%s)", o.PcmpNewTop, bottom.c_str());
  }
  if (o.PcmpOld) {
    const std::string bottom = o.PcmpOldBottom == 0 ? "Eod" : std::to_string(o.PcmpOldBottom);
    Plain(run, "Old Part Compare (%d:%s)", o.PcmpOldTop, bottom.c_str());
  }
  if (run.SetSize.Lines != kDefaultSetLines && !o.Clnc) {  // a line-list compare has no sets
    if (run.SetSize.Lines == 0)
      AddPlainLine(run, "Compare Set Size = All Lines");
    else
      Plain(run, "Compare Set Size = %d Lines", run.SetSize.Lines);
  }
  // One flag is enough for the warning, which then gives the counts of both files.
  if (run.NewFile.ShortLineSeen || run.OldFile.ShortLineSeen)
    Plain(run, " WARN01: \"CCOL\" start value < some line lengths. NLns(%d) OLns(%d) treated as comments.",
          t.NewShortLines, t.OldShortLines);
  if (run.NewFile.PrematureEof) {
    if (o.Ieof)
      AddPlainLine(run, " WARN01: \"Ieof\" opt allowed premature new file EOF char (26) to be ignored.");
    else
      AddPlainLine(run, " WARN02: New file EOF char(26) prematurely terminated text input.");
  }
  if (run.OldFile.PrematureEof) {
    if (o.Ieof)
      AddPlainLine(run, " WARN01: \"Ieof\" opt allowed premature old file EOF char(26) to be ignored.");
    else
      AddPlainLine(run, " WARN02: Old file EOF char(26) prematurely terminated text input.");
  }
  if (run.NewFile.Changed)
    AddPlainLine(run, " WARN03: New file changed during the compare; the results may not be reliable.");
  if (run.OldFile.Changed)
    AddPlainLine(run, " WARN03: Old file changed during the compare; the results may not be reliable.");
}

}  // namespace lintrova
