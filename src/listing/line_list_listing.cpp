#include "listing/line_list_listing.h"

#include "listing/sequential_listing.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dp_filters.h"
#include "engine/input_reader.h"
#include "listing/listing_framework.h"

namespace lintrova {

namespace {

constexpr std::string_view kRuler =
    "ID  ----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8";

// One of the two lists as the listing walks it.
struct Side {
  bool isNew;
  TInputFile& F;
  std::vector<TLineEntry>& L;
  int32_t skip;         // this file's StartSkip: position + skip = line number
  int32_t partnerSkip;  // the other file's StartSkip
  ResultList& list;
  TLineEntry& At(int32_t k) { return L[static_cast<std::size_t>(k)]; }
};

// Raised at every line re-read or listed in Long and at every group in
// Delta and Chng; every 400th lets the window run. The status text is set
// at the first step and at every 400th, not at every line.
class Ticker {
 public:
  explicit Ticker(CompareRun& run) : run_(run) {}
  void Step(const char* format, int32_t a, int32_t b) {
    ++count_;
    CompareHost& host = *run_.host;
    if (!host.ProgressEnabled()) return;
    const bool due = count_ % 400 == 0;
    if (count_ == 1 || due) run_.Status(format, a, b);
    if (due) {
      host.InvertImages();
      host.ProcessEvents();
    }
  }

 private:
  CompareRun& run_;
  int32_t count_ = 0;
};

// Heading, group and "not shown" lines go straight into the list of their
// side: no cleanup, no routing, and a refusal met by AddReportLine does not
// hold them back.
void Direct(ResultList& list, std::string_view line) {
  if (line.size() > static_cast<std::size_t>(kReportLineMax)) line = line.substr(0, kReportLineMax);
  (void)list.Append(line);
}

std::string Format(const char* format, int32_t a) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, format, a);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Re-read line into Text; a line longer than the block it had gets a new one.
void TakeLine(CompareRun& run, const char* line, int32_t length, TLineEntry& E) {
  if (E.Text == nullptr || length > E.Length) E.Text = run.Arena.Allocate(static_cast<std::size_t>(length) + 4);
  E.Length = static_cast<int16_t>(length);
  std::memcpy(E.Text, line, static_cast<std::size_t>(length));
}

class LineListLister {
 public:
  explicit LineListLister(CompareRun& run)
      : run_(run),
        o_(run.Opt),
        new_{true, run.NewFile, run.NewLineTable, run.NewFile.StartSkip, run.OldFile.StartSkip,
             run.host->ResultList1()},
        old_{false, run.OldFile, run.OldLineTable, run.OldFile.StartSkip, run.NewFile.StartSkip,
             run.host->ResultList2()} {
    rulerWidth_ = MaxInt(MaxInt(o_.Totals.NewLongest, o_.Totals.OldLongest), 30) + 4;
    width_ = MinInt(rulerWidth_ - 4, 80);
  }

  void Run();

 private:
  bool Stopped() const { return run_.host->StopRequested(); }
  void PairIdentical();
  void WriteHeading();
  bool ReRead(Side& s);
  void MarkReformattedDupes();
  void ListLong(Side& s);
  void ListDelta(Side& s);
  void ListChng(Side& s);
  void List(Side& s) {
    if (o_.Delta)
      ListDelta(s);
    else if (o_.Chng)
      ListChng(s);
    else
      ListLong(s);  // Long, and a listing type that names none
  }
  std::string ReportLine(Side& s, int32_t k);
  void Report(Side& s, int32_t k) { AddReportLine(run_, ReportLine(s, k)); }

  CompareRun& run_;
  TCompareOptions& o_;
  Side new_, old_;
  int32_t rulerWidth_ = 0;
  int32_t width_ = 0;
};

// Matching was skipped for files without a difference: line i is line i.
void LineListLister::PairIdentical() {
  const int32_t n = MinInt(run_.NewFile.LineCount, run_.OldFile.LineCount);
  for (int32_t i = 1; i <= n; ++i) {
    new_.At(i).Matched = true;
    new_.At(i).Partner = i;
    old_.At(i).Matched = true;
    old_.At(i).Partner = i;
  }
}

void LineListLister::WriteHeading() {
  o_.HeaderWritten = true;
  Direct(new_.list, "New File = " + run_.NewFile.FileName + "  " + FileDateText(run_.NewFile));
  Direct(old_.list, "Old File = " + run_.OldFile.FileName + "  " + FileDateText(run_.OldFile));
  if (o_.Fscl) return;
  const std::string ruler(kRuler.substr(0, static_cast<std::size_t>(MinInt(rulerWidth_, 84))));
  Direct(new_.list, ruler + " N-REF# CHG-TYPE O-REF#");
  Direct(old_.list, ruler + " O-REF# CHG-TYPE N-REF#");
}

// Each line as it stands in the file, the comment part blanked again, and
// the counts; on the Old side the reformat test against the New partner.
bool LineListLister::ReRead(Side& s) {
  TCompareTotals& t = o_.Totals;
  const std::vector<TDpScanState>& before = s.isNew ? run_.NewDpBefore : run_.OldDpBefore;
  const int32_t n = s.F.StoredCount;
  Ticker ticker(run_);
  for (int32_t i = 1; i <= n; ++i) {
    if (Stopped()) return false;
    ticker.Step(s.isNew ? "Re-reading File - New File Line %d up to Line %d."
                        : "Re-reading File - Old File Line %d up to Line %d.",
                i, n);
    TLineEntry& E = s.At(i);
    const char* line = ReReadFromFile(run_, s.F, E.Length);
    TakeLine(run_, line, s.F.LineLength, E);
    if (E.PartDp || E.DpLine) {
      if (!o_.Xdpl) E.ListText = SaveRaw(run_, E);
      if (E.PartDp)
        ++(s.isNew ? t.NewPartDpLines : t.OldPartDpLines);
      else
        ++(s.isNew ? t.NewDpLines : t.OldDpLines);
      if (!E.ShortLine) {
        const std::size_t k = static_cast<std::size_t>(i);
        ReblankCommentPart(run_, E, k < before.size() ? before[k] : TDpScanState{});
      }
    }
    // A line with a comment part is still matched, excluded or a duplicate
    // by the rest of it; leaving it uncounted would report files whose
    // listing shows exclusions as equivalent.
    if (E.DpLine) {
    } else if (s.isNew) {
      if (E.Anchor)
        ++t.NewDupes;
      else if (!E.Matched)
        ++t.Inserted;
    } else if (!E.Matched && !E.Anchor) {
      ++t.Deleted;
    } else {
      // A line not read again keeps the compare's match.
      if (!o_.Rovr && E.Partner >= 1 && E.Partner <= run_.NewFile.StoredCount && !s.F.LineLost(i) &&
          !run_.NewFile.LineLost(E.Partner)) {
        TLineEntry& P = new_.At(E.Partner);
        if (!SameAfterReformat(o_, E, P)) {
          if (E.Matched) {
            E.Matched = false;
            P.Matched = false;
            E.Reformat = true;
            P.Reformat = true;
            ++t.Reformatted;
          } else {
            E.Reformat = true;  // a duplicate: nothing else changes
          }
        }
      }
      if (E.Matched)
        ++t.Matches;
      else if (E.Anchor)
        ++t.OldDupes;
    }
  }
  return true;
}

void LineListLister::MarkReformattedDupes() {
  const int32_t n = run_.NewFile.StoredCount;
  for (int32_t i = 1; i <= n; ++i) {
    TLineEntry& E = new_.At(i);
    if (!E.Anchor || E.DpLine || E.Partner < 1 || E.Partner > run_.OldFile.StoredCount) continue;
    if (run_.NewFile.LineLost(i) || run_.OldFile.LineLost(E.Partner)) continue;
    if (!SameAfterReformat(o_, E, old_.At(E.Partner))) E.Reformat = true;
  }
}

std::string LineListLister::ReportLine(Side& s, int32_t k) {
  const TLineEntry& E = s.At(k);
  const char* flag;
  const char* refs;  // with the line's number, then the partner's
  bool withPartner = true;
  const char* text = E.Text;
  if (E.Matched) {
    flag = "    ";
    refs = " %.5d           ";
    if (E.ListText != nullptr) text = E.ListText;
  } else if (E.DpLine) {
    flag = "    ";
    refs = " %.5d Comment";
    withPartner = false;
    if (E.ListText != nullptr) text = E.ListText;
  } else if (E.Anchor) {
    flag = s.isNew ? "XN- " : "XO- ";
    if (E.Reformat)
      refs = s.isNew ? " %.5d Dup-NRefm " : " %.5d Dup-ORefm ";
    else
      refs = s.isNew ? " %.5d New-Dupe  " : " %.5d Old-Dupe  ";
  } else if (E.Reformat) {
    flag = s.isNew ? "RN- " : "RO- ";
    refs = s.isNew ? " %.5d  New-Refm " : " %.5d  Old-Refm ";
  } else {
    flag = s.isNew ? "I - " : "D - ";
    refs = s.isNew ? " %.5d Insert" : " %.5d Delete";
    withPartner = false;
  }
  std::string line;
  line.reserve(static_cast<std::size_t>(width_) + 40);
  line += flag;
  const int32_t shown = text != nullptr ? MinInt(MaxInt(E.Length, 0), width_) : 0;
  if (shown > 0) line.append(text, static_cast<std::size_t>(shown));
  line.append(static_cast<std::size_t>(width_ - shown), ' ');
  if (!o_.Fscl) {
    line += Format(refs, k + s.skip);
    if (withPartner) line += Format("%.5d", E.Partner + s.partnerSkip);
  }
  return line;
}

void LineListLister::ListLong(Side& s) {
  const int32_t n = s.F.StoredCount;
  Ticker ticker(run_);
  for (int32_t k = 1; k <= n; ++k) {
    if (Stopped()) return;
    ticker.Step(s.isNew ? "Generating Long Report - New File Line %d up to Line %d."
                        : "Generating Long Report - Old File Lines %d up to Line %d",
                k, n);
    const TLineEntry& E = s.At(k);
    if (!E.Matched && E.DpLine && o_.Xdpl) continue;
    Report(s, k);
  }
}

void LineListLister::ListDelta(Side& s) {
  const int32_t n = s.F.StoredCount;
  Ticker ticker(run_);
  int32_t k = 1;
  while (k <= n && !Stopped()) {
    ticker.Step(s.isNew ? "Generating Delta Report - New File Line %d up to Line %d."
                        : "Generating Delta Report - Old File Line %d up to Line %d.",
                k, n);
    int32_t unchanged = 0;
    while (k <= n && (s.At(k).Matched || s.At(k).DpLine)) {
      if (s.At(k).Matched || !o_.Xdpl) ++unchanged;
      ++k;
    }
    const int32_t first = k;
    int32_t dupes = 0, reformatted = 0, exclusions = 0;
    while (k <= n && !s.At(k).Matched && !(s.At(k).DpLine && !o_.Xdpl)) {
      const TLineEntry& E = s.At(k);
      if (E.DpLine) {
        // excluded by Xdpl: passed over
      } else if (E.Anchor) {
        ++dupes;
      } else if (E.Reformat) {
        ++reformatted;
      } else {
        ++exclusions;
      }
      ++k;
    }
    if (k == first || Stopped()) continue;
    char group[160];
    std::snprintf(group, sizeof group, "******* %s %6d Unchg %6d Ins %6d Refm %6d Dupes *******",
                  s.isNew ? "NFile" : "OFile", unchanged, exclusions, reformatted, dupes);
    Direct(s.list, group);
    for (int32_t j = first; j < k; ++j) {
      if (Stopped()) return;
      if (!s.At(j).DpLine) Report(s, j);
    }
  }
}

void LineListLister::ListChng(Side& s) {
  const int32_t n = s.F.StoredCount;
  Ticker ticker(run_);
  const char* notShown = s.isNew ? "******* %d Unchanged NewFile Lines not shown  *******"
                                 : "******* %d Unchanged OldFile Lines not shown  *******";
  int32_t k = 1;
  while (k <= n && !Stopped()) {
    ticker.Step(s.isNew ? "Generating Chng Report - New File Lines %d up to Line %d."
                        : "Generating Chng Report - Old File Lines %d up to Line %d.",
                k, n);
    const int32_t start = k;
    int32_t unchanged = 0;
    while (k <= n && (s.At(k).Matched || s.At(k).DpLine)) {
      if (s.At(k).Matched || !o_.Xdpl) ++unchanged;
      ++k;
    }
    // Counted lines c in [skipFrom, skipTo) are replaced by one line.
    int32_t skipFrom = 0, skipTo = 0;
    if (start == 1 && unchanged > 3) {
      skipTo = unchanged - 3;
    } else if (start != 1 && unchanged > 6) {
      skipFrom = 3;
      skipTo = unchanged - 3;
    }
    int32_t c = 0;
    for (int32_t j = start; j < k; ++j) {
      if (Stopped()) return;
      if (!s.At(j).Matched && o_.Xdpl) continue;  // an excluded Dp line
      if (c == skipFrom && skipTo > skipFrom) Direct(s.list, Format(notShown, skipTo - skipFrom));
      if (c < skipFrom || c >= skipTo) Report(s, j);
      ++c;
    }
    while (k <= n && !s.At(k).Matched && !(s.At(k).DpLine && !o_.Xdpl)) {
      if (Stopped()) return;
      if (!s.At(k).DpLine) Report(s, k);
      ++k;
    }
  }
}

void LineListLister::Run() {
  if (!o_.LinesDiffer && !o_.DpActive) PairIdentical();
  if (!o_.Ovsum && o_.LinesDiffer) WriteHeading();
  Rewind(run_);
  if (!ReRead(new_) || !ReRead(old_)) return;
  if (!o_.Rovr && o_.Totals.NewDupes >= 1) MarkReformattedDupes();
  if (o_.Ovsum) return;
  run_.NewSideListing = true;
  List(new_);
  run_.NewSideListing = false;
  List(old_);
}

}  // namespace

void ListLineList(CompareRun& run) { LineListLister(run).Run(); }

}  // namespace lintrova
