/*
 * Drives one sequential compare from the host's control texts to the result line. RunCompare first
 * has PrepareRun reset the run, open both inputs and decode the options, then ComparePasses works
 * through the files one compare set at a time, and ResultMessage turns the totals into an outcome
 * and closes the files. The stages share one CompareRun, whose Opt holds options, totals and
 * RunError. A RunError other than 0 after PrepareRun means that no set is compared, and the host's
 * stop request ends the loop between sets.
 */
#include "engine/compare_driver.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/input_reader.h"
#include "engine/int_text.h"
#include "engine/line_feed.h"
#include "engine/line_matcher.h"
#include "engine/listing_beside.h"
#include "listing/listing_framework.h"

namespace lintrova {

namespace {

// Shifts only the ASCII letters A to Z, so the result does not depend on the locale: 'E' (69)
// becomes 'e' (101), and bytes above 127 pass through unchanged.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// A failure is recorded in RunError whatever the user answers. Yes also requests a stop; No lets
// PrepareRun go on with the second file and the options, but RunCompare then still skips the
// passes.
void OpenFile(CompareRun& run, TInputFile& F, const char* which) {
  const int err = OpenInputFile(F);
  if (err == 0) return;
  run.Opt.RunError = kRunErrorOpen;
  const std::string question = "Error code \"" + std::to_string(err) + "\" while trying to open " + which +
                               " Input File. \"" + F.FileName + "\". Exit Now?";
  if (run.host->AskOpenFailure(question, err)) run.host->SetStopRequested(true);
}

// Reports a field whose text must be a whole number and is not.
bool InvalidNumber(CompareRun& run, const char* field, const std::string& text) {
  run.host->ShowMessage(std::string("Invalid number in ") + field + ": \"" + text + "\"");
  // Replaces an open error recorded earlier, so RunCompare returns kInvalidNumber even when a file
  // had failed to open as well.
  run.Opt.RunError = kRunErrorInvalidNumber;
  return false;
}

// DpActive is set first and taken back in the default branch, so index 0 and an index outside 1 to
// 10 leave Dp processing off.
void SetDpOption(TCompareOptions& o, int index) {
  o.DpActive = true;
  switch (index) {
    case 1: o.Dsem = true; break;
    case 2: o.Drem = true; break;
    case 3: o.Dblk = true; break;
    case 4: o.Ddlc = true; break;
    case 5: o.Ddl2 = true; break;
    case 6: o.Dcpp = true; break;
    case 7: o.Dvbc = true; break;
    case 8: o.Dhtm = true; break;
    case 9: o.Dcob = true; break;
    case 10: o.Dudc = true; break;
    default: o.DpActive = false; break;  // "none"
  }
}

// Unusable column texts are not errors here: they fall back to column 1 and to the end of the
// line, and the fallback is written back to the control so that it shows what the run used.
void DecodeColumns(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  CompareHost& host = *run.host;
  const std::string startText = host.CcolStartText();
  const auto start = ParseIntText(TrimBlanks(startText));
  if (!start || *start < 1) {
    o.CcolStart = 1;
    host.SetCcolStartText("1");
  } else {
    o.CcolStart = *start;
  }
  const std::string stopText = host.CcolStopText();
  if (Lower(stopText) == "eol") {
    // 0 stands for the end of the line, which is why the test for CcolActive accepts it beside a
    // real stop column.
    o.CcolStop = 0;
  } else if (const auto stop = ParseIntText(TrimBlanks(stopText))) {
    o.CcolStop = *stop;
  } else {
    o.CcolStop = 0;
    host.SetCcolStopText("eol");
  }
  // Start 10 with stop 20 limits the compare to columns; start 20 with stop 10 leaves the limit
  // off without a message.
  o.CcolActive = o.CcolStop == 0 || o.CcolStop > o.CcolStart;
}

// Gives 0 for the end of the data. "EOD" in either case and a text starting with a character above
// '9', such as a letter, give 0; an empty text or one starting with a digit, sign or blank must
// parse as a number, or the run is refused.
bool DecodeBottom(CompareRun& run, const char* field, const std::string& text, int32_t& bottom) {
  if (Lower(text) == "eod") {
    bottom = 0;
  } else if (text.empty() || static_cast<unsigned char>(text[0]) <= '9') {
    const auto value = ParseIntText(text);
    if (!value) return InvalidNumber(run, field, text);
    bottom = *value;
  } else {
    bottom = 0;
  }
  return true;
}

// Sets NextStartSkip in the file records, so it must run after PrepareRun has replaced those
// records and before the first pass copies the value to StartSkip.
bool DecodePartCompare(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  CompareHost& host = *run.host;
  const std::string newTop = host.NewTopText();
  const auto nt = ParseIntText(newTop);
  if (!nt) return InvalidNumber(run, "Part Compare New Top", newTop);
  o.PcmpNewTop = *nt;
  const std::string oldTop = host.OldTopText();
  const auto ot = ParseIntText(oldTop);
  if (!ot) return InvalidNumber(run, "Part Compare Old Top", oldTop);
  o.PcmpOldTop = *ot;
  if (!DecodeBottom(run, "Part Compare New Btm", host.NewBottomText(), o.PcmpNewBottom)) return false;
  if (!DecodeBottom(run, "Part Compare Old Btm", host.OldBottomText(), o.PcmpOldBottom)) return false;
  if (o.PcmpNewBottom == 0 || o.PcmpNewBottom >= o.PcmpNewTop) {
    o.PcmpNew = true;
    // A top of 0 or less must not produce a negative skip; the file then starts at its first line.
    if (o.PcmpNewTop >= 1) run.NewFile.NextStartSkip = o.PcmpNewTop - 1;
  }
  if (o.PcmpOldBottom == 0 || o.PcmpOldBottom >= o.PcmpOldTop) {
    o.PcmpOld = true;
    if (o.PcmpOldTop >= 1) run.OldFile.NextStartSkip = o.PcmpOldTop - 1;
  }
  return true;
}

// The preference check boxes, in control order. False on an invalid number.
bool DecodePreferences(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  CompareHost& host = *run.host;
  // The first invalid number ends the loop, so boxes after it stay undecoded. A caption that
  // matches no branch is ignored.
  for (const auto& [caption, checked] : host.PreferenceCheckBoxes()) {
    if (!checked) continue;
    if (caption == "Icas") {
      o.Icas = true;
    } else if (caption == "Rovr") {
      o.Rovr = true;
    } else if (caption == "Fmvl") {
      o.Fmvl = true;
    } else if (caption == "Xdpl") {
      o.Xdpl = true;
    } else if (caption == "Fscl") {
      o.Fscl = true;
    } else if (caption == "Sbsl") {
      o.Sbsl = true;
    } else if (caption == "Lorl") {
      o.Lorl = true;
    } else if (caption == "Noss") {
      o.Noss = true;
    } else if (caption == "Ieof") {
      o.Ieof = true;
    } else if (caption == "Subc") {
      o.Subc = true;
      const std::string field = host.SubcFieldText();
      // A field of two or more characters yields its second, so a quoted 'x' gives x; a single
      // character is taken as it is, and an empty field gives the full stop.
      o.SubcChar = field.size() >= 2 ? field[1] : field.size() == 1 ? field[0] : '.';
    } else if (caption == "Xtab") {
      o.Xtab = true;
      const std::string text = host.XtabText();
      const auto width = ParseIntText(text);
      if (!width || *width < 1 || *width > 8) return InvalidNumber(run, "Xtab tab width", text);
      o.XtabWidth = *width;
    } else if (caption == "Ccol") {
      DecodeColumns(run);
    } else if (caption == "Clnc") {
      host.CreateLineLists();
      o.Clnc = true;
      // Clnc implies Sbsl, whether or not the Sbsl box is ticked.
      o.Sbsl = true;
    } else if (caption == "Pcmp") {
      if (!DecodePartCompare(run)) return false;
    }
  }
  return true;
}

void PassStatus(CompareRun& run, const char* phase, int32_t pass, bool withBlank) {
  const int32_t start = run.NewFile.StartSkip;
  run.Status(withBlank ? "%s(%d) - Start Line = %d UpTo Line = %d ." : "%s(%d) - Start Line = %d UpTo Line = %d.",
             phase, pass, start + 1, start + run.NewFile.StoredCount);
}

// Whether the files can be read ahead of the sets (see line_feed.h): each
// line's stored form must follow from the file's earlier lines alone.
bool FeedSuits(const CompareRun& run) {
  const TCompareOptions& o = run.Opt;
  if (run.SetLimit() <= 0 || o.CcolActive || o.PcmpNew || o.PcmpOld || o.Xtab || o.Dudc || o.Clnc) return false;
  if (run.NewFile.Handle < 0 || run.OldFile.Handle < 0 || std::thread::hardware_concurrency() < 2) return false;
  struct stat n {}, d {};
  if (fstat(run.NewFile.Handle, &n) != 0 || fstat(run.OldFile.Handle, &d) != 0) return false;
  // The sizes are added in 64 bits and judged together, so one large file can be enough to make
  // the feeds worthwhile.
  return static_cast<int64_t>(n.st_size) + static_cast<int64_t>(d.st_size) >= run.Tuning.FeedAbove;
}

// The feeds of one ComparePasses, gone (their threads ended) when it ends
// however it ends.
class Feeds {
 public:
  explicit Feeds(CompareRun& run) : run_(run) {
    if (!FeedSuits(run)) return;
    // Room for the set being compared, the lines it hands on, and a set more,
    // and for the sets before it that are still being listed beside.
    // (A set size near the largest number takes the whole file.)
    const int64_t sets = !run.host->ListsBeside() ? 3 : 4 + MovedLineSteps(run);
    // Computed in 64 bits because a large set limit times the set count would overflow 32 bits;
    // the result is then capped at INT32_MAX. With 7999 lines and no listing beside, it is 3 *
    // 7999 = 23997 lines plus two chunks.
    const int64_t wanted = sets * static_cast<int64_t>(run.SetLimit()) + 2 * LineFeed::kChunkLines;
    const auto ahead = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX));
    try {
      new_ = std::make_unique<LineFeed>(run.Opt, run.NewFile.Handle, ahead);
      old_ = std::make_unique<LineFeed>(run.Opt, run.OldFile.Handle, ahead);
    } catch (const std::system_error&) {
      // The second feed may be the one that failed, so the first is dropped too. The run's feed
      // pointers are set only after both exist, so reading never sees just one.
      new_.reset();  // no thread to be had: the sets read the files themselves
      return;
    }
    run.NewFeed = new_.get();
    run.OldFeed = old_.get();
  }
  // The run's pointers are cleared before the members are destroyed, so the run is not left
  // pointing at feeds that are gone.
  ~Feeds() {
    run_.NewFeed = run_.OldFeed = nullptr;
    run_.LinesPrepared = false;
  }
  Feeds(const Feeds&) = delete;
  Feeds& operator=(const Feeds&) = delete;

 private:
  CompareRun& run_;
  std::unique_ptr<LineFeed> new_, old_;
};

}  // namespace

// Everything an earlier run left in these records is replaced before the host is asked for
// anything, so one CompareRun can be used again. Files opened here stay open for the passes;
// ResultMessage closes them, except after an invalid number.
void PrepareRun(CompareRun& run) {
  CompareHost& host = *run.host;
  run.Opt = TCompareOptions{};
  run.NewFile = TInputFile{};
  run.OldFile = TInputFile{};
  run.NewLineTable.assign(16, TLineEntry{});
  run.OldLineTable.assign(16, TLineEntry{});
  run.NewDpBefore.clear();
  run.OldDpBefore.clear();
  run.Arena.Reset();
  run.OldListArena.Reset();
  run.NewHalfArena.Reset();
  run.OldHalfArena.Reset();
  run.SetSize.Lines = host.CompareSetLines();
  TCompareOptions& o = run.Opt;
  // Stays true until ComparePasses begins, so a run that never gets there does not look as if it
  // had input left.
  o.InputExhausted = true;
  o.RunError = 0;

  run.NewFile.FileName = host.NewFileName();
  run.NewFile.FromStandardInput = host.ReadsStandardInput(true);
  OpenFile(run, run.NewFile, "New");
  // The second file is not opened when the user chose to exit over the first.
  if (!host.StopRequested()) {
    run.OldFile.FileName = host.OldFileName();
    run.OldFile.FromStandardInput = host.ReadsStandardInput(false);
    OpenFile(run, run.OldFile, "Old");
  }

  // A negative index means that no item is selected; the host is set to item 0 so that control and
  // run agree.
  int index = host.DpItemIndex();
  if (index < 0) {
    host.SetDpItemIndex(0);
    index = 0;
  }
  SetDpOption(o, index);

  // Only the first five characters are kept, so a longer text beginning with Ovsum or Delta still
  // selects that type. A text that matches none of the four leaves all four flags false.
  o.ListingType = host.ListTypeText().substr(0, 5);
  if (o.ListingType == "Ovsum") {
    o.Ovsum = true;
  } else if (o.ListingType == "Delta") {
    o.Delta = true;
  } else if (o.ListingType == "Chng") {
    o.Chng = true;
    o.ChngSavedCount = 0;
  } else if (o.ListingType == "Long") {
    o.Long = true;
  }

  // RunCompare returns on an invalid number without calling ResultMessage, so the files have to be
  // closed here.
  if (!DecodePreferences(run)) {
    CloseInputFile(run.NewFile);
    CloseInputFile(run.OldFile);
  }
}

// Each turn reads a set from both files, matches it, lists it and moves the start positions on. It
// expects PrepareRun to have succeeded, and it leaves the closing of the files to ResultMessage.
void ComparePasses(CompareRun& run) {
  CompareHost& host = *run.host;
  TCompareOptions& o = run.Opt;
  o.InputExhausted = false;
  o.HeaderWritten = false;
  o.ListAborted = false;
  int32_t pass = 0;
  host.SetImages(true, false);
  Feeds feeds(run);
  ListingBeside beside(run);  // ended before the feeds, whose texts it lists
  while (!o.InputExhausted && !host.StopRequested() && !o.ListAborted) {
    run.NewFile.StartSkip = run.NewFile.NextStartSkip;
    run.OldFile.StartSkip = run.OldFile.NextStartSkip;
    o.MovedLinesPending = false;
    ++pass;
    run.Status("Reading Data File(%d) - Start Line = %d", pass, run.NewFile.StartSkip + 1);
    host.InvertImages();
    host.ProcessEvents();
    ReadInput(run);
    o.Totals.NewLongest = run.NewFile.Longest;
    o.Totals.OldLongest = run.OldFile.Longest;
    // A set without differences goes straight to the listing; with DpActive it is processed and
    // matched even so.
    if (o.LinesDiffer || o.DpActive) {
      PassStatus(run, "Processing Data ", pass, false);
      host.InvertImages();
      host.ProcessEvents();
      ProcessLines(run);
      PassStatus(run, "Finding Matching Lines", pass, true);
      host.InvertImages();
      host.ProcessEvents();
      FindMatchingLines(run);
    }
    // The run goes on only where the listing before would have let it.
    if (beside.Active() && (!beside.Ready() || host.StopRequested())) break;
    PassStatus(run, "Generating Report", pass, true);
    host.ProcessEvents();
    host.InvertImages();
    if (beside.Active())
      beside.Start();
    else
      GenerateListing(run);
    if (o.InputExhausted)
      host.SetImages(false, false);
    else if (host.FmvlChecked())
      o.MoveDetectLimited = true;
    // Each file advances by its own line count, so the two sets may start at different lines from
    // the second pass on.
    run.NewFile.NextStartSkip += run.NewFile.LineCount;
    run.OldFile.NextStartSkip += run.OldFile.LineCount;
    FreeLineTexts(run);
  }
  // Reached after a break as well, so the listing is finished before ResultMessage reads the
  // totals.
  beside.Finish();
}

// Line texts live in these arenas, so a TLineEntry::Text pointing into them must not be used after
// this call; it therefore comes last in a pass.
void FreeLineTexts(CompareRun& run) {
  run.Arena.Reset();
  run.OldListArena.Reset();
  run.NewHalfArena.Reset();
  run.OldHalfArena.Reset();
}

CompareOutcome ResultMessage(CompareRun& run, std::string& resultText, std::size_t maxLength) {
  // A file that changed under the run makes the listing describe neither
  // its old nor its new contents for sure: said once per file, and the run
  // counts as troubled.
  LookForInputChanges(run);
  for (auto [F, which] : {std::pair{&run.NewFile, "New"}, std::pair{&run.OldFile, "Old"}}) {
    if (!F->Changed) continue;
    run.host->ShowMessage(std::string(which) + " Input File \"" + F->FileName +
                          "\" changed during the compare; the results may not be reliable.");
    // An earlier error is kept, so a failed open is not hidden by a changed file.
    if (run.Opt.RunError == 0) run.Opt.RunError = kRunErrorFileChanged;
  }
  const TCompareOptions& o = run.Opt;
  const TCompareTotals& t = o.Totals;
  CompareOutcome listed;
  // The order decides: a stop outranks an open failure, and both outrank the counts. Two inserted
  // lines alone give kDifferent; no differences with Icas on give kFilteredEquivalent, since the
  // files were equal only under that option.
  if (run.host->StopRequested())
    listed = CompareOutcome::kStopped;
  else if (o.RunError == kRunErrorOpen)
    listed = CompareOutcome::kOpenFailed;
  else if (t.Reformatted + t.Inserted + t.Deleted >= 1)
    listed = CompareOutcome::kDifferent;
  else if (o.DpActive || o.Icas || o.Rovr || o.CcolActive || o.PcmpNew || o.PcmpOld)
    listed = CompareOutcome::kFilteredEquivalent;
  else
    listed = CompareOutcome::kEquivalent;
  const std::string_view text = ResultText(listed);
  // Only the caller's copy is cut to maxLength; the listing's closing line gets the full text.
  resultText = text.substr(0, maxLength);
  AppendResultLine(run, text);
  CloseInputFile(run.NewFile);
  CloseInputFile(run.OldFile);
  // A stop outranks a change: the window reports the stop either way.
  if (o.RunError == kRunErrorFileChanged && listed != CompareOutcome::kStopped) return CompareOutcome::kInputChanged;
  return listed;
}

CompareOutcome RunCompare(CompareRun& run, std::string& resultText) {
  PrepareRun(run);
  if (run.Opt.RunError == kRunErrorInvalidNumber) {
    resultText.clear();
    return CompareOutcome::kInvalidNumber;
  }
  // After an open failure the passes are skipped, but ResultMessage still runs to write the result
  // line and close whichever file did open.
  if (run.Opt.RunError == 0) ComparePasses(run);
  return ResultMessage(run, resultText, kResultTextMax);
}

}  // namespace lintrova
