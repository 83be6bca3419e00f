/*
 * Turns the host's settings into a run ready to compare. PrepareRun clears the run record, opens
 * New and then Old, and only then decodes the Dp choice, the listing type and the ticked
 * preferences into run.Opt. The files come first because a part compare stores its starting skip
 * in them. Failures are left in RunError rather than thrown: an open failure lets decoding go on,
 * while a bad number ends it and closes both files.
 */
#include "engine/run_setup.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "engine/dp_options.h"
#include "engine/input_reader.h"
#include "engine/int_text.h"

namespace lintrova {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// The most lines a file of this run may hold: a set of all lines, or the
// line list, holds the whole file in one set.
int64_t LineBound(CompareRun& run) {
  bool whole = run.SetLimit() <= 0 || run.SetLimit() > run.Tuning.MaxSetLines;
  // Asked of the host directly, because the files are opened before DecodePreferences has set
  // Opt.Clnc.
  for (const auto& [caption, checked] : run.host->PreferenceCheckBoxes())
    if (checked && caption == "Clnc") whole = true;
  return whole ? std::min(run.Tuning.MaxSetLines, run.Tuning.MaxFileLines) : run.Tuning.MaxFileLines;
}

void OpenFile(CompareRun& run, TInputFile& F, const char* which) {
  int err = OpenInputFile(F);
  if (err == 0) {
    // Refused before anything is compared: past the bound the counts would
    // wrap and the listing be wrong.
    const int64_t bound = LineBound(run);
    if (MostLines(F, bound + 1) <= bound) return;
    run.host->ShowMessage(std::string(which) + " Input File \"" + F.FileName + "\" has more lines than can be compared (at most " +
                          std::to_string(bound) + (bound < run.Tuning.MaxFileLines ? " in one compare set" : "") + ").");
    CloseInputFile(F);
    // A refused file joins the path of a failed open, so the user gets the same question with
    // EFBIG as the code.
    err = EFBIG;
  }
  run.Opt.RunError = kRunErrorOpen;
  const std::string question = "Error code \"" + std::to_string(err) + "\" while trying to open " + which +
                               " Input File. \"" + F.FileName + "\". Exit Now?";
  // A yes only requests a stop: PrepareRun then leaves the Old file unopened but still decodes the
  // options. On a no the run goes on with RunError set.
  if (run.host->AskOpenFailure(question, err)) run.host->SetStopRequested(true);
}

// Reports a field whose text must be a whole number and is not.
bool InvalidNumber(CompareRun& run, const char* field, const std::string& text) {
  run.host->ShowMessage(std::string("Invalid number in ") + field + ": \"" + text + "\"");
  // Replaces a kRunErrorOpen left by OpenFile, so the later error is the one reported.
  run.Opt.RunError = kRunErrorInvalidNumber;
  return false;
}

void SetDpOption(TCompareOptions& o, int index) {
  o.DpActive = index >= 1 && index < static_cast<int>(kDpOptions.size());
  // Index 0 stands for no Dp option. The flag is used here without a null test, so every table
  // entry after the first must have one.
  if (o.DpActive) o.*kDpOptions[static_cast<std::size_t>(index)].Flag = true;
}

void DecodeColumns(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  CompareHost& host = *run.host;
  const std::string startText = host.CcolStartText();
  // A start that is no number or is below 1 becomes 1, and the host's field is corrected to match;
  // bad columns never fail the run.
  const auto start = ParseIntText(TrimBlanks(startText));
  if (!start || *start < 1) {
    o.CcolStart = 1;
    host.SetCcolStartText("1");
  } else {
    o.CcolStart = *start;
  }
  const std::string stopText = host.CcolStopText();
  if (Lower(stopText) == "eol") {
    o.CcolStop = 0;
  } else if (const auto stop = ParseIntText(TrimBlanks(stopText))) {
    o.CcolStop = *stop;
  } else {
    o.CcolStop = 0;
    host.SetCcolStopText("eol");
  }
  // Stop 0 means to the end of the line. Start 5 with stop 0 or 20 is active; with stop 3 it is
  // not, and the columns are ignored.
  o.CcolActive = o.CcolStop == 0 || o.CcolStop > o.CcolStart;
}

// Bottom 0 means to the end of the data. Text that is empty or begins with a character up to '9',
// which takes in blanks and signs, must parse as a number; text beginning with a letter gives 0
// without an error. The unsigned cast keeps bytes above 127 on the letter side.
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

// The fields are read in a fixed order and the first bad one ends the decoding, so only one
// message is shown.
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
  // A bottom above its top leaves PcmpNew unset and the file's skip untouched; the Old side is
  // judged separately below.
  if (o.PcmpNewBottom == 0 || o.PcmpNewBottom >= o.PcmpNewTop) {
    o.PcmpNew = true;
    // Tops count from 1, so top 11 gives a skip of 10.
    if (o.PcmpNewTop >= 1) run.NewFile.NextStartSkip = o.PcmpNewTop - 1;
  }
  if (o.PcmpOldBottom == 0 || o.PcmpOldBottom >= o.PcmpOldTop) {
    o.PcmpOld = true;
    if (o.PcmpOldTop >= 1) run.OldFile.NextStartSkip = o.PcmpOldTop - 1;
  }
  return true;
}

// The preferences that only tick their flag.
constexpr std::pair<std::string_view, bool TRunOptions::*> kFlagPreferences[] = {
    {"Icas", &TRunOptions::Icas}, {"Rovr", &TRunOptions::Rovr}, {"Fmvl", &TRunOptions::Fmvl},
    {"Xdpl", &TRunOptions::Xdpl}, {"Fscl", &TRunOptions::Fscl}, {"Sbsl", &TRunOptions::Sbsl},
    {"Lorl", &TRunOptions::Lorl}, {"Noss", &TRunOptions::Noss}, {"Ieof", &TRunOptions::Ieof},
};

// The preference check boxes, in control order. False on an invalid number.
bool DecodePreferences(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  CompareHost& host = *run.host;
  for (const auto& [caption, checked] : host.PreferenceCheckBoxes()) {
    if (!checked) continue;
    // A named copy: clang before 16 does not let a lambda capture a structured binding.
    const std::string_view name = caption;
    const auto flag = std::find_if(std::begin(kFlagPreferences), std::end(kFlagPreferences),
                                   [name](const auto& p) { return p.first == name; });
    if (flag != std::end(kFlagPreferences)) {
      o.*flag->second = true;
    } else if (caption == "Subc") {
      o.Subc = true;
      const std::string field = host.SubcFieldText();
      // The second character wins, so a quoted '#' and a bare # both give #; an empty field gives
      // a full stop.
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
      // A line-list compare turns Sbsl on even when its own box is not ticked.
      o.Sbsl = true;
    } else if (caption == "Pcmp") {
      if (!DecodePartCompare(run)) return false;
    }
  }
  return true;
}

}  // namespace

bool TRunOptions::AnyDpOption() const {
  for (const DpOption& d : kDpOptions)
    if (d.Flag != nullptr && this->*d.Flag) return true;
  return false;
}

void PrepareRun(CompareRun& run) {
  CompareHost& host = *run.host;
  // Assigned in place: run.Tot is a reference into Opt.Totals and so starts afresh too.
  run.Opt = TCompareOptions{};
  run.NewFile = TInputFile{};
  run.OldFile = TInputFile{};
  run.Set.NewAt = run.Set.OldAt = TSetPositions{};
  run.Set.NewLineTable.assign(16, TLineEntry{});
  run.Set.OldLineTable.assign(16, TLineEntry{});
  run.Set.NewDpBefore.clear();
  run.Set.OldDpBefore.clear();
  run.Set.ResetTexts();
  // Must be set before OpenFile, whose line bound depends on the set limit.
  run.SetSize.Lines = host.CompareSetLines();
  TCompareOptions& o = run.Opt;
  o.InputExhausted = true;
  o.RunError = 0;

  run.NewFile.FileName = host.NewFileName();
  run.NewFile.FromStandardInput = host.ReadsStandardInput(true);
  OpenFile(run, run.NewFile, "New");
  if (!host.StopRequested()) {
    run.OldFile.FileName = host.OldFileName();
    run.OldFile.FromStandardInput = host.ReadsStandardInput(false);
    OpenFile(run, run.OldFile, "Old");
  }

  int index = host.DpItemIndex();
  if (index < 0) {
    // A negative index is taken as entry 0, and the host's control is set to show it.
    host.SetDpItemIndex(0);
    index = 0;
  }
  SetDpOption(o, index);

  // Only five characters are compared, so "Chng" and "Long" match only when nothing follows them
  // in the host's text. An unknown type sets no listing flag.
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

  if (!DecodePreferences(run)) {
    CloseInputFile(run.NewFile);
    CloseInputFile(run.OldFile);
  }
}

// Pointers to the set's texts must not be used after this: the memory stays allocated, but the
// next set writes over it.
void FreeLineTexts(CompareRun& run) { run.Set.ResetTexts(); }

}  // namespace lintrova
