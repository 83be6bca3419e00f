// The unordered line-list compare and its listing: matches, exclusions,
// duplicates and reformatted pairs in both lists, the Long, Delta and Chng
// forms, line numbers, long files and bad input.
#include "engine/line_list_compare.h"
#include "pipeline/line_list_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pipeline/compare_driver.h"
#include "engine/input_reader.h"
#include "fake_host.h"

namespace lintrova::test {
namespace {

// The tests compare these messages byte for byte, so the leading and trailing blanks and the wide
// gap before the full stop in kDifferences are part of the expected text and must stay as they
// are.
constexpr const char* kEquivalent = " INFORM01: The processed files compare as equivalent files. ";
constexpr const char* kFiltered = " INFORM01: The processed files compare as filtered equivalent files. ";
constexpr const char* kDifferences = " INFORM01: The processed files have differences            .";
constexpr const char* kStop = "INFORM01: The User requested a premature program stop. ";
constexpr const char* kError08 = " ERROR08: An input file could not be opened. No compare was made. ";
// Besides being an expected line, this title is the landmark by which Outcome::Body finds where
// the listed rows end, so a change here moves the result of NewBody and OldBody as well.
constexpr const char* kStatsTitle = "Lintrova COMPARE TOTALS AND STATISTICS SECTION";

using Lines = std::vector<std::string>;

// Each entry is ended by a newline, the last one included. An empty list therefore gives an empty
// file, while a list holding one empty string gives a file with one empty line.
std::string Text(const Lines& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Takes the modification time from the file on disk and has the engine's own FileDateText format
// it, because the temporary files get a new time on each run and no literal date could be
// expected. The structure starts zeroed, so a failed stat gives a date built from zero rather than
// from stray memory.
std::string DateOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  TInputFile f;
  f.ModTime = static_cast<int64_t>(st.st_mtime);
  f.ModTimeKnown = true;
  return FileDateText(f);
}

// A listing row: flag, text padded or cut to the field width, reference fields.
std::string Row(const std::string& flag, const std::string& text, int width, const std::string& refs) {
  // substr can only cut and resize can only pad, so both are needed to reach exactly the width:
  // with width 30, "ab" gains 28 blanks, and with width 80, a text of 100 characters loses its
  // last 20.
  std::string field = text.substr(0, static_cast<std::size_t>(width));
  field.resize(static_cast<std::size_t>(width), ' ');
  return flag + field + refs;
}

// The precision sets a minimum of five digits, not a maximum: 7 becomes 00007, while 199999 keeps
// its six digits, as the listing of the 200000-line file expects.
std::string Num(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%.5d", v);
  return b;
}

// What a test may look at after a run, copied out of the host and the run object, since both are
// locals of Compare and end with it.
struct Outcome {
  Lines list1, list2;
  std::string result;
  int32_t rc = 0;
  TCompareTotals totals;
  std::string newPath, oldPath;
  std::string newFileLine, oldFileLine;  // "New File = name  date", "Old File = ..."
  std::vector<std::string> statuses;

  // The rows between the heading (file line, ruler) and the statistics.
  static Lines Body(const Lines& all, std::size_t headingLines) {
    // The statistics open with four lines ahead of the title: a blank one, the two file lines and
    // another blank one. With three rows below a two-line heading the title stands at index 9, so
    // the rows end at 9 - 4 = 5 and the body is indexes 2 to 4.
    auto title = std::find(all.begin(), all.end(), kStatsTitle);
    // Covers a list without statistics, and also the Ovsum form, where the title is at index 3
    // because the first blank line is absent; subtracting 4 there would wrap the unsigned end.
    if (title == all.end() || title - all.begin() < 4) return {};
    const std::size_t end = static_cast<std::size_t>(title - all.begin()) - 4;
    // Without this check a heading count larger than what was listed would build the result from a
    // reversed iterator range, which is undefined.
    if (end < headingLines) return {};
    return Lines(all.begin() + static_cast<std::ptrdiff_t>(headingLines), all.begin() + static_cast<std::ptrdiff_t>(end));
  }
  // The default of 2 stands for the file line and the ruler. Under Fscl the ruler is gone and
  // callers pass 1.
  Lines NewBody(std::size_t heading = 2) const { return Body(list1, heading); }
  Lines OldBody(std::size_t heading = 2) const { return Body(list2, heading); }
};

using Setup = std::function<void(FakeHost&)>;

// Runs one whole comparison: writes both byte strings to files, points a host at them, applies the
// setup, runs, and gathers lists, totals and messages. A negative halvesAbove keeps the default of
// CompareTuning; zero or more replaces its ListHalvesAbove, so 0 is a real value and not "unset".
Outcome Compare(const std::string& newBytes, const std::string& oldBytes, const Setup& setup = {},
                const std::string& listType = "Long", int64_t halvesAbove = -1) {
  TempDir dir;
  TwoThreadHost host;  // safe for sides listed apart, which a setup may allow
  // Set before the setup runs, so that a test which wants the two sides listed apart can switch it
  // back on.
  host.beside = false;
  host.listType = listType;
  host.newName = dir.Write("new.txt", newBytes);
  host.oldName = dir.Write("old.txt", oldBytes);
  host.Tick("Clnc");
  // The setup comes after the defaults and before CompareRun is made, so it can override names,
  // list type or ticks. An empty std::function must not be called, as that throws, hence the test.
  if (setup) setup(host);
  CompareTuning tuning;
  if (halvesAbove >= 0) tuning.ListHalvesAbove = halvesAbove;
  CompareRun run(host, tuning);
  Outcome out;
  // The returned outcome is not kept here; tests that check it call RunLineListCompare themselves.
  RunLineListCompare(run, out.result);
  out.rc = run.Opt.RunError;
  out.list1 = FakeHost::Lines(host.list1);
  out.list2 = FakeHost::Lines(host.list2);
  out.totals = run.Opt.Totals;
  out.newPath = host.newName;
  out.oldPath = host.oldName;
  // The expected file lines carry the temporary path and its date, which differ from run to run,
  // so they are built here, while the directory object still exists, and handed to the test.
  out.newFileLine = "New File = " + host.newName + "  " + DateOf(host.newName);
  out.oldFileLine = "Old File = " + host.oldName + "  " + DateOf(host.oldName);
  out.statuses = host.statuses;
  return out;
}

// The keywords are captured by value because the returned function is called after this one has
// ended and its parameter is gone.
Setup Ticks(std::vector<std::string> keywords) {
  return [keywords](FakeHost& h) {
    for (const auto& k : keywords) h.Tick(k);
  };
}

// ---------------------------------------------------------------------------
// Whole lists, byte for byte.

TEST(LineListListing, ReversedListsAreAllMatchedWholeListsExact) {
  const Outcome r = Compare("A\nB\nC\n", "C\nB\nA\n");
  const std::string ruler = "ID  ----+----1----+----2----+----3";
  // Both lists close with the same statistics, New file first, so one expected block is appended
  // to each of them further down.
  const Lines stats = {" ",
                       r.newFileLine,
                       r.oldFileLine,
                       " ",
                       kStatsTitle,
                       "      3 Number Of Line Matches",
                       "      0 Reformatted Lines",
                       "      0 New File Line Insertions        0 New File Line Dupes",
                       "      0 Old File Line Deletions         0 Old File Line Dupes",
                       "      3 New File Lines Processed ",
                       "      3 Old File Lines Processed ",
                       "LISTING TYPE = Long  OPTIONS = None  LONGEST LINE = 1      ",
                       kEquivalent};
  // The first list numbers by the New file and refers to the Old one; the second has the columns
  // the other way round. The text field is 30 wide although the longest line has one character,
  // since 30 is the least width.
  Lines want1 = {r.newFileLine,
                 ruler + " N-REF# CHG-TYPE O-REF#",
                 "    A                              00001           00003",
                 "    B                              00002           00002",
                 "    C                              00003           00001"};
  Lines want2 = {r.oldFileLine,
                 ruler + " O-REF# CHG-TYPE N-REF#",
                 "    C                              00001           00003",
                 "    B                              00002           00002",
                 "    A                              00003           00001"};
  want1.insert(want1.end(), stats.begin(), stats.end());
  want2.insert(want2.end(), stats.begin(), stats.end());
  EXPECT_EQ(r.list1, want1);
  EXPECT_EQ(r.list2, want2);
  EXPECT_EQ(r.result, kEquivalent);
  EXPECT_EQ(r.rc, 0);
}

TEST(LineListListing, DuplicatesExclusionsAndReformatsWholeListsExact) {
  // New: m, x (only here), m (duplicate), "r s" (reformatted), k.
  // Old: m, rs, y (only here), k, k (a second k with one New k: exclusion).
  const Outcome r = Compare("m\nx\nm\nr s\nk\n", "m\nrs\ny\nk\nk\n");
  const std::string ruler = "ID  ----+----1----+----2----+----3";
  const std::string& newFile = r.newFileLine;
  const std::string& oldFile = r.oldFileLine;
  // The counts add up to the lines read on each side. New: 2 matches (m, k), 1 reformatted, 1
  // insertion, 1 dupe, which is 5. Old: 2 matches, 1 reformatted, 2 deletions (y and the second
  // k), also 5. The longest line is "r s" with 3 characters.
  const Lines stats = {" ",
                       newFile,
                       oldFile,
                       " ",
                       kStatsTitle,
                       "      2 Number Of Line Matches",
                       "      1 Reformatted Lines",
                       "      1 New File Line Insertions        1 New File Line Dupes",
                       "      2 Old File Line Deletions         0 Old File Line Dupes",
                       "      5 New File Lines Processed ",
                       "      5 Old File Lines Processed ",
                       "LISTING TYPE = Long  OPTIONS = None  LONGEST LINE = 3      ",
                       kDifferences};
  Lines want1 = {newFile,
                 ruler + " N-REF# CHG-TYPE O-REF#",
                 "    m                              00001           00001",
                 "I - x                              00002 Insert",
                 "XN- m                              00003 New-Dupe  00001",
                 "RN- r s                            00004  New-Refm 00002",
                 "    k                              00005           00004"};
  // The second k is a deletion and not a dupe because k occurs just once in the New file; an Old
  // repeat becomes a dupe only when the New file repeats the text too.
  Lines want2 = {oldFile,
                 ruler + " O-REF# CHG-TYPE N-REF#",
                 "    m                              00001           00001",
                 "RO- rs                             00002  Old-Refm 00004",
                 "D - y                              00003 Delete",
                 "    k                              00004           00005",
                 "D - k                              00005 Delete"};
  want1.insert(want1.end(), stats.begin(), stats.end());
  want2.insert(want2.end(), stats.begin(), stats.end());
  EXPECT_EQ(r.list1, want1);
  EXPECT_EQ(r.list2, want2);
  EXPECT_EQ(r.result, kDifferences);
}

// ---------------------------------------------------------------------------
// Matching outcomes, as the Long listing shows them (text field 30 wide).

struct PairCase {
  // One row of the table below. The cases are filled in by position, so the order of the fields
  // matters: two counts that change places still compile and merely expect something else.
  const char* name;
  Lines newLines, oldLines;
  std::vector<std::string> ticks;
  // The text between the bars is written without padding; Expand brings it to the field width,
  // which is 30 here because no text in the table is longer.
  Lines wantNew, wantOld;  // rows as "flag|text|refs"
  // In the table the six numbers stand in this order, duplicates first and matches last, as in "1,
  // 1, 0, 0, 0, 1" for two equal lines against two.
  int32_t newDupes, oldDupes, inserted, deleted, reformatted, matches;
  const char* result;
};

// Splits at the first two bars, so a row needs both and its text may not hold one. "XN- |X| 00002
// New-Dupe  00001" has them at 4 and 6 and gives the flag "XN- ", the text "X" and the rest, with
// its leading blank, as reference fields.
std::string Expand(const std::string& row) {
  const std::size_t a = row.find('|');
  const std::size_t b = row.find('|', a + 1);
  return Row(row.substr(0, a), row.substr(a + 1, b - a - 1), 30, row.substr(b + 1));
}

class LineListPairs : public ::testing::TestWithParam<PairCase> {};

// Checks rows, counts and closing message of one case together, since a line could be flagged
// rightly and still be counted under the wrong kind.
TEST_P(LineListPairs, ListsAndCounts) {
  const PairCase& c = GetParam();
  const Outcome r = Compare(Text(c.newLines), Text(c.oldLines), Ticks(c.ticks));
  Lines wantNew, wantOld;
  for (const auto& s : c.wantNew) wantNew.push_back(Expand(s));
  for (const auto& s : c.wantOld) wantOld.push_back(Expand(s));
  EXPECT_EQ(r.NewBody(), wantNew);
  EXPECT_EQ(r.OldBody(), wantOld);
  EXPECT_EQ(r.totals.NewDupes, c.newDupes);
  EXPECT_EQ(r.totals.OldDupes, c.oldDupes);
  EXPECT_EQ(r.totals.Inserted, c.inserted);
  EXPECT_EQ(r.totals.Deleted, c.deleted);
  EXPECT_EQ(r.totals.Reformatted, c.reformatted);
  EXPECT_EQ(r.totals.Matches, c.matches);
  EXPECT_EQ(r.result, c.result);
}

// The eleven blanks between the two numbers are the change-type column left empty; " New-Dupe  "
// fills the same eleven places, which keeps the partner numbers in line.
const std::string M1 = " 00001           00001";
const std::string M2 = " 00002           00002";

// The first New and the first Old line of a text form the pair, and further New lines are dupes of
// it. Further Old lines are dupes when New holds the text at least twice and deletions otherwise:
// two against two gives an Old dupe, one against two a deletion. Dupes alone leave the files
// equivalent, while a reformatted pair is a difference. When nothing differs but an option such as
// Rovr is on, the message says filtered equivalent.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineListPairs,
    ::testing::Values(
        PairCase{"TwoAgainstTwo", {"X", "X"}, {"X", "X"}, {},
                 {"    |X|" + M1, "XN- |X| 00002 New-Dupe  00001"},
                 {"    |X|" + M1, "XO- |X| 00002 Old-Dupe  00001"}, 1, 1, 0, 0, 0, 1, kEquivalent},
        PairCase{"OneAgainstTwo", {"X"}, {"X", "X"}, {},
                 {"    |X|" + M1},
                 {"    |X|" + M1, "D - |X| 00002 Delete"}, 0, 0, 0, 1, 0, 1, kDifferences},
        PairCase{"TwoAgainstOne", {"X", "X"}, {"X"}, {},
                 {"    |X|" + M1, "XN- |X| 00002 New-Dupe  00001"},
                 {"    |X|" + M1}, 1, 0, 0, 0, 0, 1, kEquivalent},
        PairCase{"ThreeAgainstTwo", {"X", "X", "X"}, {"X", "X"}, {},
                 {"    |X|" + M1, "XN- |X| 00002 New-Dupe  00001", "XN- |X| 00003 New-Dupe  00001"},
                 {"    |X|" + M1, "XO- |X| 00002 Old-Dupe  00001"}, 2, 1, 0, 0, 0, 1, kEquivalent},
        PairCase{"TwoAgainstThree", {"X", "X"}, {"X", "X", "X"}, {},
                 {"    |X|" + M1, "XN- |X| 00002 New-Dupe  00001"},
                 {"    |X|" + M1, "XO- |X| 00002 Old-Dupe  00001", "XO- |X| 00003 Old-Dupe  00001"}, 1, 2, 0, 0, 0, 1,
                 kEquivalent},
        PairCase{"BlanksMakeAReformattedPair", {"a b"}, {"ab"}, {},
                 {"RN- |a b| 00001  New-Refm 00001"},
                 {"RO- |ab| 00001  Old-Refm 00001"}, 0, 0, 0, 0, 1, 0, kDifferences},
        PairCase{"TrailingBlanksAreNoReformat", {"ab  "}, {"ab"}, {},
                 {"    |ab|" + M1},
                 {"    |ab|" + M1}, 0, 0, 0, 0, 0, 1, kEquivalent},
        PairCase{"RovrListsThePairAsMatched", {"a b"}, {"ab"}, {"Rovr"},
                 {"    |a b|" + M1},
                 {"    |ab|" + M1}, 0, 0, 0, 0, 0, 1, kFiltered},
        PairCase{"IcasMatchesButCaseIsAReformat", {"ABC"}, {"abc"}, {"Icas"},
                 {"RN- |ABC| 00001  New-Refm 00001"},
                 {"RO- |abc| 00001  Old-Refm 00001"}, 0, 0, 0, 0, 1, 0, kDifferences},
        PairCase{"WithoutIcasCaseIsAnExclusion", {"ABC"}, {"abc"}, {},
                 {"I - |ABC| 00001 Insert"},
                 {"D - |abc| 00001 Delete"}, 0, 0, 1, 1, 0, 0, kDifferences},
        PairCase{"NewDuplicateThatDiffersInBlanks", {"ab", "a b"}, {"ab"}, {},
                 {"    |ab|" + M1, "XN- |a b| 00002 Dup-NRefm 00001"},
                 {"    |ab|" + M1}, 1, 0, 0, 0, 0, 1, kEquivalent},
        PairCase{"OldDuplicateThatDiffersInBlanks", {"ab", "ab"}, {"ab", "a b"}, {},
                 {"    |ab|" + M1, "XN- |ab| 00002 New-Dupe  00001"},
                 {"    |ab|" + M1, "XO- |a b| 00002 Dup-ORefm 00001"}, 1, 1, 0, 0, 0, 1, kEquivalent},
        PairCase{"RovrLeavesDuplicatesUnreformatted", {"ab", "a b"}, {"ab", "a  b"}, {"Rovr"},
                 {"    |ab|" + M1, "XN- |a b| 00002 New-Dupe  00001"},
                 {"    |ab|" + M1, "XO- |a  b| 00002 Old-Dupe  00001"}, 1, 1, 0, 0, 0, 1, kFiltered},
        PairCase{"ExclusionsOnBothSides", {"a", "b"}, {"b", "c"}, {},
                 {"I - |a| 00001 Insert", "    |b| 00002           00001"},
                 {"    |b| 00001           00002", "D - |c| 00002 Delete"}, 0, 0, 1, 1, 0, 1, kDifferences},
        PairCase{"IdenticalFilesAreMatchedLineByLine", {"p", "q"}, {"p", "q"}, {},
                 {"    |p|" + M1, "    |q|" + M2},
                 {"    |p|" + M1, "    |q|" + M2}, 0, 0, 0, 0, 0, 2, kEquivalent},
        PairCase{"EmptyLinesAreEqual", {"", "a"}, {"a", ""}, {},
                 {"    || 00001           00002", "    |a| 00002           00001"},
                 {"    |a| 00001           00002", "    || 00002           00001"}, 0, 0, 0, 0, 0, 2, kEquivalent}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Heading, ruler and text width.

TEST(LineListListing, RulerAndTextWidthFollowTheLongestLine) {
  // The text field is the longest line held between 30 and 80, and the ruler is always four
  // characters longer, for the flag column: 25 gives 30 and 34, 31 gives 31 and 35, 100 gives 80
  // and 84.
  struct Width {
    std::size_t longest;
    std::size_t ruler;  // characters of the ruler text
    int text;
  };
  // The ruler at its full 84 characters; each case expects the leading part of it.
  const std::string full = "ID  ----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8";
  for (const Width w : {Width{25, 34, 30}, Width{30, 34, 30}, Width{31, 35, 31}, Width{80, 84, 80}, Width{100, 84, 80}}) {
    SCOPED_TRACE(w.longest);
    const std::string line(w.longest, 'z');
    // The second New line is a single character, so the same run shows the long line cut to the
    // field and a short one padded to it.
    const Outcome r = Compare(line + "\nz\n", line + "\n");
    // The checks below index up to 3, and reading past the end would be undefined, so a short list
    // has to end the test here.
    ASSERT_GE(r.list1.size(), 4u);
    EXPECT_EQ(r.list1[1], full.substr(0, w.ruler) + " N-REF# CHG-TYPE O-REF#");
    EXPECT_EQ(r.list2[1], full.substr(0, w.ruler) + " O-REF# CHG-TYPE N-REF#");
    EXPECT_EQ(r.list1[2], Row("    ", line, w.text, M1));
    EXPECT_EQ(r.list1[3], Row("I - ", "z", w.text, " 00002 Insert"));
  }
}

TEST(LineListListing, FsclDropsRulerAndNumbersButKeepsTheWidth) {
  const Outcome r = Compare("a\na\nb\n", "a\nc\n", Ticks({"Fscl"}));
  ASSERT_GE(r.list1.size(), 1u);
  EXPECT_EQ(r.list1[0], r.newFileLine);
  // The heading is the file line alone, hence NewBody(1). The rows stop after the text field, but
  // its padding stays, so they still end in blanks.
  EXPECT_EQ(r.NewBody(1), (Lines{Row("    ", "a", 30, ""), Row("XN- ", "a", 30, ""), Row("I - ", "b", 30, "")}));
  EXPECT_EQ(r.OldBody(1), (Lines{Row("    ", "a", 30, ""), Row("D - ", "c", 30, "")}));
}

TEST(LineListListing, OvsumListsOnlyTheStatistics) {
  // New a, a, b against Old a, c gives one of each: a match, a dupe, an insertion and a deletion.
  // The counts must come out although no row is listed.
  const Outcome r = Compare("a\na\nb\n", "a\nc\n", {}, "Ovsum");
  ASSERT_FALSE(r.list1.empty());
  EXPECT_EQ(r.list1[0], r.newFileLine);
  // New file line, Old file line, blank line, title: that puts the title at index 3.
  EXPECT_EQ(r.list1[3], kStatsTitle);  // no heading, no listing, no blank line first
  EXPECT_EQ(r.list1, r.list2);
  EXPECT_EQ(r.totals.Inserted, 1);
  EXPECT_EQ(r.totals.NewDupes, 1);
  EXPECT_EQ(r.totals.Deleted, 1);
  EXPECT_EQ(r.totals.Matches, 1);
  EXPECT_NE(std::find(r.list1.begin(), r.list1.end(),
                      "      1 New File Line Insertions        1 New File Line Dupes"),
            r.list1.end());
}

// A type text that names no type lists no lines on either side: each list is
// the Long one without its rows, with the same counts and the text as typed.
TEST(LineListListing, TypeNamingNoneListsHeadingAndStatisticsOnly) {
  // With comment recognition on, New has an insertion (a), a comment line, a match (x) and a dupe
  // (x), and Old a deletion (b) and the match, so each of these kinds would show up if rows were
  // listed by mistake.
  const std::string newText = "a\n// c\nx\nx\n", oldText = "b\nx\n";
  for (const Lines& ticks : std::vector<Lines>{{}, {"Sbsl"}, {"Noss"}, {"Xdpl"}, {"Sbsl", "Noss", "Xdpl"}}) {
    SCOPED_TRACE(::testing::PrintToString(ticks));
    const auto setup = [&](FakeHost& h) {
      h.dpIndex = 6;
      for (const auto& k : ticks) h.Tick(k);
    };
    // Differs from the real type "Chng" only in its first letter, so this also fixes that type
    // names are told apart by case.
    const Outcome none = Compare(newText, oldText, setup, "chng");
    const Outcome longer = Compare(newText, oldText, setup, "Long");
    const bool xdpl = std::find(ticks.begin(), ticks.end(), "Xdpl") != ticks.end();
    // Four New rows in the Long listing, or three when Xdpl drops the comment line; the Old side
    // has no comment line and stays at two.
    const std::size_t newRows = xdpl ? 3 : 4, oldRows = 2;  // Xdpl leaves the comment line out
    // Turns the Long list into the one expected for the unnamed type. The rows start at index 2,
    // after the file line and the ruler, and the list must hold at least that many rows more for
    // the erase to be valid.
    auto withoutRows = [&](Lines list, std::size_t rows) {
      list.erase(list.begin() + 2, list.begin() + 2 + static_cast<std::ptrdiff_t>(rows));
      for (auto& l : list) {
        // "LISTING TYPE = " is 15 characters long, so position 15 is where the type begins; both
        // type texts have four characters, which leaves the rest of the line in place.
        if (l.rfind("LISTING TYPE = Long ", 0) == 0) l.replace(15, 4, "chng");
        // The two runs used files of different names, so file lines are replaced in the heading
        // and in the statistics alike before the lists are compared.
        if (l.rfind("New File = ", 0) == 0) l = none.newFileLine;
        if (l.rfind("Old File = ", 0) == 0) l = none.oldFileLine;
      }
      return list;
    };
    EXPECT_EQ(none.list1, withoutRows(longer.list1, newRows));
    EXPECT_EQ(none.list2, withoutRows(longer.list2, oldRows));
    EXPECT_EQ(none.result, kDifferences);
    EXPECT_EQ(none.totals.Inserted, 1);
    EXPECT_EQ(none.totals.NewDupes, 1);
    EXPECT_EQ(none.totals.Deleted, 1);
  }
}

// ---------------------------------------------------------------------------
// Delta and Chng.

TEST(LineListListing, DeltaGroupsCountEachKind) {
  // A group line opens each run of changes and counts the unchanged lines before it together with
  // the changes that follow. New ends in an unchanged k, which no change follows, so no group
  // reports it.
  const Outcome r = Compare("m\nx\nm\nr s\nk\n", "m\nrs\ny\nk\nk\n", {}, "Delta");
  EXPECT_EQ(r.NewBody(), (Lines{"******* NFile      1 Unchg      1 Ins      1 Refm      1 Dupes *******",
                                 Row("I - ", "x", 30, " 00002 Insert"),
                                 Row("XN- ", "m", 30, " 00003 New-Dupe  00001"),
                                 Row("RN- ", "r s", 30, " 00004  New-Refm 00002")}));
  // On the Old side the "Ins" count stands for deletions: y in the first group, the second k in
  // the next. The matched k between them is what splits the two groups.
  EXPECT_EQ(r.OldBody(), (Lines{"******* OFile      1 Unchg      1 Ins      1 Refm      0 Dupes *******",
                                 Row("RO- ", "rs", 30, " 00002  Old-Refm 00004"),
                                 Row("D - ", "y", 30, " 00003 Delete"),
                                 "******* OFile      1 Unchg      1 Ins      0 Refm      0 Dupes *******",
                                 Row("D - ", "k", 30, " 00005 Delete")}));
}

TEST(LineListListing, DeltaOneExclusionAfterFiveMatchedLines) {
  const Outcome r = Compare("a\nb\nc\nd\ne\nx\n", "a\nb\nc\nd\ne\n", {}, "Delta");
  // The five matched lines appear only as a number. The Old side has no change of its own, so its
  // body is empty and lacks even a group line.
  EXPECT_EQ(r.NewBody(), (Lines{"******* NFile      5 Unchg      1 Ins      0 Refm      0 Dupes *******",
                                 Row("I - ", "x", 30, " 00006 Insert")}));
  EXPECT_EQ(r.OldBody(), Lines{});
}

TEST(LineListListing, IdenticalFilesDeltaListsNothingLongListsAll) {
  // The same bytes on both sides leave Delta with nothing to group, while Long still gives a row
  // for each of the three lines.
  const std::string text = "a\nb\nc\n";
  const Outcome delta = Compare(text, text, {}, "Delta");
  EXPECT_EQ(delta.NewBody(), Lines{});
  EXPECT_EQ(delta.OldBody(), Lines{});
  EXPECT_EQ(delta.totals.Inserted + delta.totals.Deleted, 0);
  EXPECT_EQ(delta.result, kEquivalent);
  const Outcome longer = Compare(text, text);
  EXPECT_EQ(longer.NewBody().size(), 3u);
  EXPECT_EQ(longer.OldBody().size(), 3u);
}

// Both ends are included, so ("u", 1, 20) gives u1 to u20; a start above the end gives an empty
// string.
std::string Numbered(const char* prefix, int from, int to) {
  std::string out;
  for (int k = from; k <= to; ++k) out += prefix + std::to_string(k) + "\n";
  return out;
}

// Fits only lists in which line k holds prefix plus k, as k serves as both text and line number;
// partnerOffset moves the partner's number alone. Where an inserted line has shifted text against
// number, the rows are built by hand.
Lines MatchedRows(const char* prefix, int from, int to, int partnerOffset) {
  Lines out;
  for (int k = from; k <= to; ++k)
    out.push_back(Row("    ", prefix + std::to_string(k), 30, " " + Num(k) + "           " + Num(k + partnerOffset)));
  return out;
}

TEST(LineListListing, ChngKeepsThreeLinesAroundChanges) {
  // New: 20 lines, one exclusion, 20 lines; Old: the 40 lines.
  const Outcome r = Compare(Numbered("u", 1, 20) + "new\n" + Numbered("u", 21, 40), Numbered("u", 1, 40), {}, "Chng");
  // Of the 20 lines before the insertion the last three are shown, so 20 - 3 = 17 are reported as
  // hidden.
  Lines want = {"******* 17 Unchanged NewFile Lines not shown  *******"};
  for (const auto& l : MatchedRows("u", 18, 20, 0)) want.push_back(l);
  want.push_back(Row("I - ", "new", 30, " 00021 Insert"));
  // New lines 22..41 hold u21..u40.
  for (int k = 22; k <= 24; ++k)
    want.push_back(Row("    ", "u" + std::to_string(k - 1), 30, " " + Num(k) + "           " + Num(k - 1)));
  want.push_back("******* 14 Unchanged NewFile Lines not shown  *******");
  for (int k = 39; k <= 41; ++k)
    want.push_back(Row("    ", "u" + std::to_string(k - 1), 30, " " + Num(k) + "           " + Num(k - 1)));
  EXPECT_EQ(r.NewBody(), want);

  // Nothing was deleted, so the Old side is one unchanged stretch: its last three lines are shown
  // and 40 - 3 = 37 hidden. Their partners stand one line further down because of the insertion.
  Lines wantOld = {"******* 37 Unchanged OldFile Lines not shown  *******"};
  for (int k = 38; k <= 40; ++k)
    wantOld.push_back(Row("    ", "u" + std::to_string(k), 30, " " + Num(k) + "           " + Num(k + 1)));
  EXPECT_EQ(r.OldBody(), wantOld);
}

TEST(LineListListing, ChngShortStretchesAreListedWhole) {
  // Three lines at the top, six between the changes, one at the end.
  const Outcome r = Compare("a\nb\nc\nX\nd\ne\nf\ng\nh\ni\nY\nj\n", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n", {}, "Chng");
  const Lines body = r.NewBody();
  // The six lines d to i between the changes are just used up by three after X and three before Y,
  // so no line is hidden and no "not shown" line may appear: twelve New lines, twelve rows.
  ASSERT_EQ(body.size(), 12u);
  EXPECT_EQ(body[3], Row("I - ", "X", 30, " 00004 Insert"));
  EXPECT_EQ(body[10], Row("I - ", "Y", 30, " 00011 Insert"));
  EXPECT_EQ(body[11], Row("    ", "j", 30, " 00012           00010"));
}

TEST(LineListListing, ChngWithDpLinesCountedOrPassedOver) {
  // The blank second line is a comment line under this Dp choice. Together with a it makes two
  // hidden lines; with Xdpl it is passed over and the count is one. The three lines kept before X
  // are b, c and d either way.
  struct DpCase {
    bool xdpl;
    Lines want;
  };
  for (const DpCase& c :
       {DpCase{false, {"******* 2 Unchanged NewFile Lines not shown  *******",
                       Row("    ", "b", 30, " 00003           00002"), Row("    ", "c", 30, " 00004           00003"),
                       Row("    ", "d", 30, " 00005           00004"), Row("I - ", "X", 30, " 00006 Insert")}},
        DpCase{true, {"******* 1 Unchanged NewFile Lines not shown  *******",
                      Row("    ", "b", 30, " 00003           00002"), Row("    ", "c", 30, " 00004           00003"),
                      Row("    ", "d", 30, " 00005           00004"), Row("I - ", "X", 30, " 00006 Insert")}}}) {
    SCOPED_TRACE(c.xdpl);
    const Outcome r = Compare("a\n\nb\nc\nd\nX\n", "a\nb\nc\nd\n",
                              [&](FakeHost& h) {
                                h.dpIndex = 3;  // Dblk
                                if (c.xdpl) h.Tick("Xdpl");
                              },
                              "Chng");
    EXPECT_EQ(r.NewBody(), c.want);
    // Xdpl changes what is listed and not what is counted: the blank line is in the total in both
    // cases.
    EXPECT_EQ(r.totals.NewDpLines, 1);
    EXPECT_EQ(r.result, kDifferences);
  }
}

// ---------------------------------------------------------------------------
// Dp options, compare columns, part compare.

TEST(LineListListing, CommentLinesAndCommentPartsUnderDcpp) {
  // "x; // a" and "x; // b" match because the comment part is left out of the comparison, and that
  // part does not make them a reformatted pair either. "y = 1;" and "y=1;" differ in blanks
  // outside a comment and do.
  const Outcome r = Compare("// top\nx; // a\ny = 1;\n", "x; // b\ny=1;\n// top\n", [](FakeHost& h) { h.dpIndex = 6; });
  // The matched part-Dp line shows its comment; the pair differs only in it.
  EXPECT_EQ(r.NewBody(), (Lines{Row("    ", "// top", 30, " 00001 Comment"),
                                 Row("    ", "x; // a", 30, " 00002           00001"),
                                 Row("RN- ", "y = 1;", 30, " 00003  New-Refm 00002")}));
  EXPECT_EQ(r.OldBody(), (Lines{Row("    ", "x; // b", 30, " 00001           00002"),
                                 Row("RO- ", "y=1;", 30, " 00002  Old-Refm 00003"),
                                 Row("    ", "// top", 30, " 00003 Comment")}));
  EXPECT_EQ(r.totals.NewDpLines, 1);
  EXPECT_EQ(r.totals.NewPartDpLines, 1);
  EXPECT_EQ(r.totals.OldDpLines, 1);
  EXPECT_EQ(r.totals.OldPartDpLines, 1);
  // A line with a comment part counts as such and also by the rest of it.
  EXPECT_EQ(r.totals.Matches, 1);
  EXPECT_EQ(r.totals.Reformatted, 1);
  // Whole comment lines are taken off the processed count, lines with a comment part are not:
  // three lines less "// top" leaves 2.
  EXPECT_NE(std::find(r.list1.begin(), r.list1.end(),
                      "      2 New File Lines Processed        1 New Dp/Cmt + 1 Part New Dp/Comments"),
            r.list1.end());
}

TEST(LineListListing, ExcludedLinesWithACommentPartAreDifferences) {
  // The line has no partner, so it counts twice over, as a line with a comment part and as an
  // insertion, and the insertion alone must be enough to make the files differ.
  const Outcome r = Compare("a\nx; // c\n", "a\n", [](FakeHost& h) { h.dpIndex = 6; });
  EXPECT_EQ(r.totals.NewPartDpLines, 1);
  EXPECT_EQ(r.totals.Inserted, 1);
  EXPECT_EQ(r.result, kDifferences);
}

TEST(LineListListing, XdplLeavesCommentLinesOut) {
  const Outcome r = Compare("// top\na\n", "a\n", [](FakeHost& h) {
    h.dpIndex = 6;
    h.Tick("Xdpl");
  });
  EXPECT_EQ(r.NewBody(), (Lines{Row("    ", "a", 30, " 00002           00001")}));
}

TEST(LineListListing, CompareColumnsMatchOnTheColumnsAndListRawLines) {
  // From column 3 on, both first lines read "abc" and match; what stands before the column does
  // not make them a reformat. "zzq" is compared as "q" and yet finds no partner, since the Old
  // line "q" ends before column 3 and is not compared at all.
  const Outcome r = Compare("xxabc\nzzq\n", "yyabc\nq\n", [](FakeHost& h) {
    h.Tick("Ccol");
    h.ccolStart = "3";
    h.ccolStop = "EOL";
  });
  EXPECT_EQ(r.NewBody(), (Lines{Row("    ", "xxabc", 30, M1), Row("I - ", "zzq", 30, " 00002 Insert")}));
  // "q" is shorter than the start column: a comment line.
  EXPECT_EQ(r.OldBody(), (Lines{Row("    ", "yyabc", 30, M1), Row("    ", "q", 30, " 00002 Comment")}));
  EXPECT_EQ(r.totals.OldShortLines, 1);
}

TEST(LineListListing, PartCompareNumbersLinesInTheFileAndStopsAtTheBottom) {
  const Outcome r = Compare("n1\nn2\nb\na\nn5\n", "o1\na\nb\no4\n", [](FakeHost& h) {
    h.Tick("Pcmp");
    h.newTop = "3";
    h.newBottom = "4";
    h.oldTop = "2";
    h.oldBottom = "EOD";
  });
  EXPECT_EQ(r.NewBody(), (Lines{Row("    ", "b", 30, " 00003           00003"),
                                 Row("    ", "a", 30, " 00004           00002")}));
  EXPECT_EQ(r.OldBody(), (Lines{Row("    ", "a", 30, " 00002           00004"),
                                 Row("    ", "b", 30, " 00003           00003"),
                                 Row("D - ", "o4", 30, " 00004 Delete")}));
  EXPECT_NE(std::find(r.list1.begin(), r.list1.end(), "New Part Compare (3:4)"), r.list1.end());
  // Lines outside the part do not count as processed: two, although the file has five.
  EXPECT_NE(std::find(r.list1.begin(), r.list1.end(), "      2 New File Lines Processed "), r.list1.end());
}

// ---------------------------------------------------------------------------
// Run control: progress texts, stop, open failure, invalid number.

TEST(LineListRun, StatusTexts) {
  // The texts are expected exactly, down to the blank before the full stop and "Lines" in the last
  // one. The files differ in length so that each number shows which side it came from. Order and
  // further statuses are not checked.
  const Outcome r = Compare("a\nb\nc\n", "c\nb\n");
  for (const char* s : {"Reading Data File(1) - Start Line = 1",
                        "Generating Report(1) - Start Line = 1 UpTo Line = 3 .",
                        "Re-reading File - New File Line 1 up to Line 3.",
                        "Re-reading File - Old File Line 1 up to Line 2.",
                        "Generating Long Report - New File Line 1 up to Line 3.",
                        "Generating Long Report - Old File Lines 1 up to Line 2"}) {
    EXPECT_NE(std::find(r.statuses.begin(), r.statuses.end(), s), r.statuses.end()) << s;
  }
}

// Presses Stop at the n-th time the window is let run.
class StoppingHost : public FakeHost {
 public:
  // Counts from 1: the value n sets the stop flag during the n-th call of ProcessEvents.
  int stopAt = 1;
  int calls = 0;
  void ProcessEvents() override {
    // The count goes on after the stop, but the flag is set just once, by the call that equals
    // stopAt.
    if (++calls == stopAt) stop = true;
  }
};

TEST(LineListRun, StopWhileReadingEndsWithoutListing) {
  // Small files, and files large enough for the Old side to be read on a
  // second thread.
  for (const int lines : {1000, 70000}) {
    SCOPED_TRACE(lines);
    TempDir dir;
    StoppingHost host;
    host.newName = dir.Write("new.txt", Numbered("a", 1, lines));
    host.oldName = dir.Write("old.txt", Numbered("a", 1, lines));
    host.Tick("Clnc");
    host.stopAt = 2;  // the first is the pass's reading status; the second at line 400
    CompareRun run(host);
    std::string result;
    EXPECT_EQ(RunLineListCompare(run, result), CompareOutcome::kStopped);
    EXPECT_EQ(result, kStop);
    // A stop this early leaves the message as the single line of both lists, without heading or
    // statistics.
    EXPECT_EQ(FakeHost::Lines(host.list1), Lines{kStop});
    EXPECT_EQ(FakeHost::Lines(host.list2), Lines{kStop});
  }
}

// A stop while matching or re-reading large lists, where helper threads
// read, look up and re-read, ends the run cleanly with the stop message.
TEST(LineListRun, StopInLaterStepsOfLargeListsEnds) {
  // These are counts of ProcessEvents calls and not line numbers. Which step a count falls in
  // depends on how often the engine lets the window run, so a change there moves the stops to
  // other places.
  for (const int stopAt : {600, 900, 1100}) {
    SCOPED_TRACE(stopAt);
    TempDir dir;
    StoppingHost host;
    host.newName = dir.Write("new.txt", Numbered("a", 1, 70000));
    // Old starts at a5 and ends at a70004, so most texts have a partner four lines away and a few
    // on each side have none.
    host.oldName = dir.Write("old.txt", Numbered("a", 5, 70004));
    host.Tick("Clnc");
    host.stopAt = stopAt;
    CompareRun run(host);
    std::string result;
    EXPECT_EQ(RunLineListCompare(run, result), CompareOutcome::kStopped);
    EXPECT_EQ(result, kStop);
    const Lines list1 = FakeHost::Lines(host.list1);
    // back() on an empty list is undefined, so an empty one has to end the test first.
    ASSERT_FALSE(list1.empty());
    // Unlike a stop during reading, lines may already have been listed by now, so only the last
    // one is fixed; the length below 70000 shows that the listing did not run to its end.
    EXPECT_EQ(list1.back(), kStop);
    EXPECT_LT(list1.size(), 70000u);
  }
}

TEST(LineListRun, OpenFailureAndInvalidNumber) {
  {
    TempDir dir;
    FakeHost host;
    // The file is never written, so opening the New side fails. The message must reach the result
    // and both lists, the Old one included although its file exists.
    host.newName = dir.Path() + "/missing.txt";
    host.oldName = dir.Write("old.txt", "a\n");
    host.Tick("Clnc");
    CompareRun run(host);
    std::string result;
    EXPECT_EQ(RunLineListCompare(run, result), CompareOutcome::kOpenFailed);
    EXPECT_EQ(result, kError08);
    EXPECT_EQ(FakeHost::Lines(host.list1), Lines{kError08});
    EXPECT_EQ(FakeHost::Lines(host.list2), Lines{kError08});
  }
  {
    TempDir dir;
    FakeHost host;
    host.newName = dir.Write("new.txt", "a\n");
    host.oldName = dir.Write("old.txt", "a\n");
    host.Tick("Clnc");
    host.Tick("Pcmp");
    host.newTop = "x";
    CompareRun run(host);
    // Starts with some text so that the empty result checked below proves the run cleared it.
    std::string result = "unchanged";
    EXPECT_EQ(RunLineListCompare(run, result), CompareOutcome::kInvalidNumber);
    EXPECT_EQ(result, "");
    // An invalid number ends the run before anything is listed, in contrast to the open failure
    // above, which writes its message to both lists.
    EXPECT_EQ(host.list1.Count(), 0u);
    EXPECT_EQ(host.list2.Count(), 0u);
  }
}

// ---------------------------------------------------------------------------
// Bad and large input.

TEST(LineListInput, EmptyFiles) {
  // An empty file has no lines at all, not one empty line: no row appears on either side, and
  // against "a" the only row is the deletion.
  const Outcome both = Compare("", "");
  EXPECT_EQ(both.NewBody(), Lines{});
  EXPECT_EQ(both.OldBody(), Lines{});
  EXPECT_EQ(both.result, kEquivalent);
  const Outcome oneSide = Compare("", "a\n");
  EXPECT_EQ(oneSide.NewBody(), Lines{});
  EXPECT_EQ(oneSide.OldBody(), (Lines{Row("D - ", "a", 30, " 00001 Delete")}));
  EXPECT_EQ(oneSide.result, kDifferences);
}

TEST(LineListInput, NulBytesCompareAsBytesAndListAsDots) {
  // The length is passed because a string made from the literal alone would stop at the first NUL.
  // Each text is two lines of three bytes plus their newlines, 8 in all.
  const std::string a("a\0b\nc\0d\n", 8);
  // "a.x" differs from "a.b" only after its NUL byte. A comparison that stopped at the NUL would
  // take the two for equal.
  const std::string b("c\0d\na\0x\n", 8);
  const Outcome r = Compare(a, b);
  EXPECT_EQ(r.NewBody(), (Lines{Row("I - ", "a.b", 30, " 00001 Insert"), Row("    ", "c.d", 30, " 00002           00001")}));
  EXPECT_EQ(r.OldBody(), (Lines{Row("    ", "c.d", 30, " 00001           00002"), Row("D - ", "a.x", 30, " 00002 Delete")}));
}

TEST(LineListInput, LongLineSplitsIntoPiecesThatAreDuplicates) {
  // 100000 characters: 97 pieces of 1024 and one of 672; the 96 repeated
  // pieces are duplicates on both sides.
  const std::string line(100000, 'x');
  const Outcome r = Compare(line + "\n", line + "\n", {}, "Delta");
  // The two matches are the first full piece and the shorter last one; 97 - 1 = 96 full pieces are
  // left as dupes.
  EXPECT_EQ(r.totals.Matches, 2);
  EXPECT_EQ(r.totals.NewDupes, 96);
  EXPECT_EQ(r.totals.OldDupes, 96);
  EXPECT_EQ(r.totals.Inserted + r.totals.Deleted + r.totals.Reformatted, 0);
  EXPECT_EQ(r.result, kEquivalent);
  const Lines body = r.NewBody();
  // One group line and 96 dupes. The last piece is matched and no change follows it, so Delta
  // leaves it out. Each row is cut to the greatest field width, 80.
  ASSERT_EQ(body.size(), 97u);
  EXPECT_EQ(body[0], "******* NFile      1 Unchg      0 Ins      0 Refm     96 Dupes *******");
  EXPECT_EQ(body[1], "XN- " + std::string(80, 'x') + " 00002 New-Dupe  00001");
  EXPECT_EQ(r.list1[1], "ID  ----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8 N-REF# "
                        "CHG-TYPE O-REF#");
  EXPECT_EQ(r.OldBody()[1], "XO- " + std::string(80, 'x') + " 00002 Old-Dupe  00001");
}

// Large lists are read by two threads each, from the start and from the
// first line end past the middle; what stands at the middle must not change
// a line: line ends of every kind, a line longer than a physical line
// across it, an end-of-file character before or after it. Their two sides
// listed at once list as one after the other.
TEST(LineListInput, TwoReadersPerFileListAsOne) {
  std::mt19937 rng(2026);
  const std::string kLong(2500, 'L');
  const std::vector<std::string> kAtMiddle = {"\n", "\r\n", "\r", "\r\r\n", kLong + "\n", std::string(1024, 'x') + "\n",
                                              std::string(1023, 'y') + "\r\n", "\x1A" "after\n", "a b\tC\n"};
  // Twenty-seven cases, three for each of the nine stretches. The other choices hang on c with
  // different divisors so that they combine; as 9 is odd, each stretch gets put into both the New
  // and the Old file.
  for (std::size_t c = 0; c < kAtMiddle.size() * 3; ++c) {
    // With numbers drawn from 9000 values and tens of thousands of lines, many texts repeat within
    // a list and occur in both. The generator is shared by all cases, so the data of one case
    // depend on those before it.
    auto list = [&](int n, const char* end) {
      std::string out;
      for (int k = 0; k < n; ++k) {
        out += (rng() % 5 == 0 ? "Item " : "item ") + std::to_string(rng() % 9000) + (rng() % 7 == 0 ? "  x" : "");
        out += end;
      }
      return out;
    };
    const char* end = c % 3 == 0 ? "\n" : c % 3 == 1 ? "\r\n" : "\r";
    // Large enough for the Old side to be read beside the New side.
    std::string oldBytes = list(30000, end);
    std::string newBytes = list(28000, end);
    // The special stretch just before the middle of one file or the other.
    std::string& target = c % 2 == 0 ? newBytes : oldBytes;
    // Placed half its length before the old middle, the stretch ends at about the new one: it
    // starts at S/2 - L/2 and takes L bytes, so it ends near (S + L)/2, half the grown size. The
    // inserts below can move the middle once more.
    target.insert(target.size() / 2 - kAtMiddle[c % kAtMiddle.size()].size() / 2, kAtMiddle[c % kAtMiddle.size()]);
    // The longest line in the later half: it sets the listing's width.
    if (c % 2 == 1) newBytes.insert(newBytes.size() * 3 / 4, std::string(60, 'z') + end);
    // An end-of-file character there: the end of the list, or a character of
    // a line with Ieof.
    if (c % 4 == 2) oldBytes.insert(oldBytes.size() * 3 / 4, "\x1A" "tail");
    const std::vector<std::string> kTicks[] = {{}, {"Icas"}, {"Ieof"}, {"Xtab"}, {"Sbsl", "Rovr"}, {"Ieof", "Xtab"}};
    const std::vector<std::string>& ticks = kTicks[c % 6];
    const char* const kTypes[] = {"Long", "Delta", "Chng", "Ovsum"};
    const std::string type = kTypes[c % 4];
    // The reference run: no file is larger than the greatest 64-bit value, so none is read in
    // halves, and Compare's default keeps the sides from being listed apart.
    const Outcome one = Compare(newBytes, oldBytes, Ticks(ticks), type, std::numeric_limits<int64_t>::max());
    // Two readers per file, and (where the lists have room) the sides
    // listed at once; with c % 5 == 4 the Old list is too small for that.
    const auto apart = [&](FakeHost& h) {
      // Applies the ticks of the reference run first, so the two runs differ only in how the work
      // is divided.
      Ticks(ticks)(h);
      h.beside = true;
      if (c % 5 == 4) h.list2.SetCapacity(50000);
    };
    // A limit of 0 asks for two readers at any size.
    const Outcome two = Compare(newBytes, oldBytes, apart, type, 0);
    SCOPED_TRACE("case " + std::to_string(c) + " " + type);
    ASSERT_EQ(one.rc, two.rc);
    ASSERT_EQ(one.result, two.result);
    // The file lines name different temporary files.
    auto body = [](const Lines& all) {
      // Drops the file lines by their beginnings, in the heading and the statistics both; what is
      // left must agree line for line.
      Lines out;
      for (const std::string& line : all)
        if (line.rfind("New File = ", 0) != 0 && line.rfind("Old File = ", 0) != 0) out.push_back(line);
      return out;
    };
    ASSERT_EQ(body(one.list1), body(two.list1));
    ASSERT_EQ(body(one.list2), body(two.list2));
    ASSERT_EQ(one.totals.Matches, two.totals.Matches);
    ASSERT_EQ(one.totals.NewLongest, two.totals.NewLongest);
  }
}

TEST(LineListInput, OldFileOf200000Lines) {
  // Equal texts at Old lines 100, 32767, 70000 and 100000: a chain through
  // line 32767 and beyond 16-bit numbers.
  std::string old;
  // The longest line, "o200000" with its newline, takes 8 bytes, so this is room enough for the
  // whole text.
  old.reserve(200000 * 8);
  for (int k = 1; k <= 200000; ++k) {
    if (k == 100 || k == 32767 || k == 70000 || k == 100000)
      old += "same\n";
    else
      old += "o" + std::to_string(k) + "\n";
  }
  // "same" stands twice in New, which makes the later Old ones dupes instead of deletions. o65535
  // and o199999 probe line numbers at and beyond the 16-bit limit.
  const std::string newer = "same\no199999\nsame\no65535\nnone\no1\n";
  const Outcome r = Compare(newer, old);
  EXPECT_EQ(r.NewBody(), (Lines{Row("    ", "same", 30, " 00001           00100"),
                                 Row("    ", "o199999", 30, " 00002           199999"),
                                 Row("XN- ", "same", 30, " 00003 New-Dupe  00100"),
                                 Row("    ", "o65535", 30, " 00004           65535"),
                                 Row("I - ", "none", 30, " 00005 Insert"),
                                 Row("    ", "o1", 30, " 00006           00001")}));
  const Lines body = r.OldBody();
  ASSERT_EQ(body.size(), 200000u);
  EXPECT_EQ(body[0], Row("    ", "o1", 30, " 00001           00006"));
  EXPECT_EQ(body[99], Row("    ", "same", 30, " 00100           00001"));
  EXPECT_EQ(body[32766], Row("XO- ", "same", 30, " 32767 Old-Dupe  00001"));
  EXPECT_EQ(body[69999], Row("XO- ", "same", 30, " 70000 Old-Dupe  00001"));
  EXPECT_EQ(body[99999], Row("XO- ", "same", 30, " 100000 Old-Dupe  00001"));
  EXPECT_EQ(body[199998], Row("    ", "o199999", 30, " 199999           00002"));
  EXPECT_EQ(body[199999], Row("D - ", "o200000", 30, " 200000 Delete"));
  EXPECT_EQ(r.totals.Matches, 4);
  EXPECT_EQ(r.totals.OldDupes, 3);
  // All Old lines less the 4 matched and the 3 dupes, 199993.
  EXPECT_EQ(r.totals.Deleted, 200000 - 4 - 3);
  EXPECT_EQ(r.totals.Inserted, 1);
  EXPECT_EQ(r.totals.NewDupes, 1);
}

// ---------------------------------------------------------------------------
// Random lists against an independent model of the classification.

struct Model {
  // The vectors are indexed by line number, with element 0 unused, so that 0 can mean "no
  // partner". Kinds start as exclusions, and the flags in newDupRefm and oldDupRefm count for
  // duplicates only.
  enum Kind { kMatched, kReformatted, kExclusion, kDuplicate, kComment };
  std::vector<Kind> newKind, oldKind;
  std::vector<int> newPartner, oldPartner;  // 0 when none
  std::vector<bool> newDupRefm, oldDupRefm;
};

// Blanks go wherever they stand, and with icas the letters A to Z are moved down by 32 to lower
// case: "B b" becomes "bb" with icas and "Bb" without.
std::string CompareText(const std::string& line, bool icas) {
  std::string out;
  for (char c : line) {
    if (c == ' ') continue;
    out += icas && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  return out;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Works in two passes: first the Old lines are grouped by compare text, then the New lines are
// taken in file order, each looking up its group. A line that nothing touches keeps the kind it
// starts with, exclusion.
Model Classify(const Lines& nl, const Lines& ol, bool icas, bool rovr, bool dblk) {
  Model m;
  // Under dblk a line of blanks is a comment and takes no part in pairing; otherwise it has the
  // empty compare text and pairs like any other line.
  const auto blank = [&](const std::string& s) { return dblk && TrimRight(s).empty(); };
  m.newKind.assign(nl.size() + 1, Model::kExclusion);
  m.oldKind.assign(ol.size() + 1, Model::kExclusion);
  m.newPartner.assign(nl.size() + 1, 0);
  m.oldPartner.assign(ol.size() + 1, 0);
  m.newDupRefm.assign(nl.size() + 1, false);
  m.oldDupRefm.assign(ol.size() + 1, false);
  std::map<std::string, std::vector<int>> byText;  // Old lines of each compare text
  for (std::size_t o = 1; o <= ol.size(); ++o) {
    if (blank(ol[o - 1])) {
      m.oldKind[o] = Model::kComment;
      continue;
    }
    // Lines are added in file order, so the front of a group is the lowest Old line number, the
    // one that pairs.
    byText[CompareText(ol[o - 1], icas)].push_back(static_cast<int>(o));
  }
  // Decides between matched and reformatted for lines whose compare texts are already equal.
  // Trailing blanks never count, and with rovr nothing does; a case difference that icas let
  // through does count.
  const auto differ = [&](const std::string& a, const std::string& b) { return !rovr && TrimRight(a) != TrimRight(b); };
  std::map<std::string, int> firstNew;
  for (std::size_t n = 1; n <= nl.size(); ++n) {
    if (blank(nl[n - 1])) {
      m.newKind[n] = Model::kComment;
      continue;
    }
    const std::string t = CompareText(nl[n - 1], icas);
    auto it = byText.find(t);
    if (it == byText.end()) continue;
    const int head = it->second.front();
    m.newPartner[n] = head;
    // The first New line of a text pairs with the head of the Old group, and both sides take the
    // same kind. Later ones become duplicates that refer to the same head.
    if (!firstNew.count(t)) {
      firstNew[t] = static_cast<int>(n);
      m.oldPartner[static_cast<std::size_t>(head)] = static_cast<int>(n);
      const bool refm = differ(nl[n - 1], ol[static_cast<std::size_t>(head) - 1]);
      m.newKind[n] = m.oldKind[static_cast<std::size_t>(head)] = refm ? Model::kReformatted : Model::kMatched;
    } else {
      m.newKind[n] = Model::kDuplicate;
      m.newDupRefm[n] = differ(nl[n - 1], ol[static_cast<std::size_t>(head) - 1]);
      // Reached only when New repeats the text, which is why Old repeats stay exclusions when it
      // does not. The loop starts at 1 to spare the paired head. A third New line runs it again
      // with the same values, which changes nothing.
      for (std::size_t k = 1; k < it->second.size(); ++k) {
        const std::size_t o = static_cast<std::size_t>(it->second[k]);
        m.oldKind[o] = Model::kDuplicate;
        m.oldPartner[o] = firstNew[t];
        m.oldDupRefm[o] = differ(ol[o - 1], nl[static_cast<std::size_t>(firstNew[t]) - 1]);
      }
    }
  }
  return m;
}

// Renders what the model holds for line k, counted from 1, in the Long form with a field of 30, so
// it suits only lists whose longest line is no more than that.
std::string ExpectedRow(const Model& m, bool isNew, std::size_t k, const std::string& text) {
  const Model::Kind kind = isNew ? m.newKind[k] : m.oldKind[k];
  const int partner = isNew ? m.newPartner[k] : m.oldPartner[k];
  const std::string n = " " + Num(static_cast<int>(k));
  switch (kind) {
    case Model::kMatched: return Row("    ", text, 30, n + "           " + Num(partner));
    case Model::kReformatted:
      return Row(isNew ? "RN- " : "RO- ", text, 30, n + (isNew ? "  New-Refm " : "  Old-Refm ") + Num(partner));
    case Model::kDuplicate: {
      const bool refm = isNew ? m.newDupRefm[k] : m.oldDupRefm[k];
      // Each of these words fills eleven places, blanks included, as do the reformat words and the
      // empty column of a matched row, so the partner number begins at the same place.
      const char* word = refm ? (isNew ? " Dup-NRefm " : " Dup-ORefm ") : (isNew ? " New-Dupe  " : " Old-Dupe  ");
      return Row(isNew ? "XN- " : "XO- ", text, 30, n + word + Num(partner));
    }
    case Model::kComment: return Row("    ", text, 30, n + " Comment");
    case Model::kExclusion: break;
  }
  return Row(isNew ? "I - " : "D - ", text, 30, n + (isNew ? " Insert" : " Delete"));
}

// Counts by the beginning of a row. The flag of four blanks also fits comment rows, so it counts
// matches only where there are no Dp lines.
int CountFlag(const Lines& rows, const std::string& flag) {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(flag, 0) == 0; }));
}

TEST(LineListProperty, RandomListsFollowTheModel) {
  std::mt19937 rng(20240611);
  // Chosen to collide: "a b", "ab " and, in part, "A" and "B b" against "a" and "bb" differ just
  // in blanks or case, and "" and "   " are lines for dblk.
  const std::vector<std::string> alphabet = {"a", "b", "a b", "ab ", "A", "B b", "c", "", "   ", "d d", "bb"};
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    const bool icas = rng() % 2, rovr = rng() % 4 == 0, dblk = rng() % 3 == 0;
    // From 0 to 24 lines drawn from eleven texts: repeats are common and an empty file is
    // possible.
    Lines nl(rng() % 25), ol(rng() % 25);
    for (auto& l : nl) l = alphabet[rng() % alphabet.size()];
    for (auto& l : ol) l = alphabet[rng() % alphabet.size()];
    const Outcome r = Compare(Text(nl), Text(ol), [&](FakeHost& h) {
      if (icas) h.Tick("Icas");
      if (rovr) h.Tick("Rovr");
      if (dblk) h.dpIndex = 3;
    });
    const Model m = Classify(nl, ol, icas, rovr, dblk);
    Lines wantNew, wantOld;
    for (std::size_t k = 1; k <= nl.size(); ++k) wantNew.push_back(ExpectedRow(m, true, k, nl[k - 1]));
    for (std::size_t k = 1; k <= ol.size(); ++k) wantOld.push_back(ExpectedRow(m, false, k, ol[k - 1]));
    const Lines gotNew = r.NewBody(), gotOld = r.OldBody();
    ASSERT_EQ(gotNew, wantNew);
    ASSERT_EQ(gotOld, wantOld);

    // Each Old line is paired at most once, and only with an equal line.
    std::map<int, int> pairedWith;
    // A check of the model itself. The listing has just been found equal to it, so what holds here
    // holds for the listed pairs.
    for (std::size_t k = 1; k <= nl.size(); ++k) {
      if (m.newKind[k] != Model::kMatched && m.newKind[k] != Model::kReformatted) continue;
      const int o = m.newPartner[k];
      EXPECT_EQ(pairedWith.count(o), 0u);
      pairedWith[o] = static_cast<int>(k);
      EXPECT_EQ(CompareText(nl[k - 1], icas), CompareText(ol[static_cast<std::size_t>(o) - 1], icas));
    }

    // The statistics count what the listing flags.
    const int matched = static_cast<int>(std::count_if(gotOld.begin(), gotOld.end(), [](const std::string& s) {
      // A comment row begins with the same four blanks as a matched one and has to be told apart
      // by its word.
      return s.rfind("    ", 0) == 0 && s.find(" Comment") == std::string::npos;
    }));
    EXPECT_EQ(r.totals.Matches, matched);
    EXPECT_EQ(r.totals.Inserted, CountFlag(gotNew, "I - "));
    EXPECT_EQ(r.totals.Deleted, CountFlag(gotOld, "D - "));
    EXPECT_EQ(r.totals.NewDupes, CountFlag(gotNew, "XN- "));
    EXPECT_EQ(r.totals.OldDupes, CountFlag(gotOld, "XO- "));
    EXPECT_EQ(r.totals.Reformatted, CountFlag(gotNew, "RN- "));
    EXPECT_EQ(r.totals.Reformatted, CountFlag(gotOld, "RO- "));
    char line[128];
    std::snprintf(line, sizeof line, "%7d New File Line Insertions  %7d New File Line Dupes", r.totals.Inserted,
                  r.totals.NewDupes);
    EXPECT_NE(std::find(r.list1.begin(), r.list1.end(), line), r.list1.end());
    std::snprintf(line, sizeof line, "%7d Old File Line Deletions   %7d Old File Line Dupes", r.totals.Deleted,
                  r.totals.OldDupes);
    EXPECT_NE(std::find(r.list2.begin(), r.list2.end(), line), r.list2.end());
    // Any insertion, deletion or reformat decides the message. Without one, an option that is on
    // makes it filtered, even if it had no effect on these lines.
    EXPECT_EQ(r.result, r.totals.Inserted + r.totals.Deleted + r.totals.Reformatted > 0 ? kDifferences
                        : (icas || rovr || dblk)                                     ? kFiltered
                                                                                      : kEquivalent);
  }
}

// Lists large enough for the Old side to be read, keyed and indexed on a
// thread of its own, for the New lines to be looked up on several threads,
// for the Old file to be re-read beside the New one and for the sides to
// be listed apart: many repeated texts, case and blank variants.
TEST(LineListProperty, LargeListsFollowTheModel) {
  std::mt19937 rng(20261222);
  Lines alphabet;
  for (int k = 0; k < 3000; ++k) {
    // The multiplier has no common factor with 10007 and k stays below it, so the 3000 numbers are
    // all different and no two entries share a compare text. The repeats come from drawing about
    // 70000 lines out of 3001 entries.
    std::string t = "item" + std::to_string(k * 7919 % 10007);
    switch (k % 5) {
      case 1: t.insert(2, " "); break;
      case 2: t[0] = 'I'; break;
      case 3: t += "  "; break;
      default: break;
    }
    alphabet.push_back(t);
  }
  alphabet.push_back("");
  // Listed apart, each side of this size is also formatted in chunks on
  // helper threads; without progress shown the Old side is counted in
  // parts on several threads.
  for (const auto& [icas, beside] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
    SCOPED_TRACE(testing::Message() << "icas " << icas << " beside " << beside);
    Lines nl(70000), ol(72000);
    for (auto& l : nl) l = alphabet[rng() % alphabet.size()];
    for (auto& l : ol) l = alphabet[rng() % alphabet.size()];
    // The values are captured by new names of their own because names from a structured binding
    // cannot be captured directly before C++20.
    const Outcome r = Compare(Text(nl), Text(ol), [icas = icas, beside = beside](FakeHost& h) {
      if (icas) h.Tick("Icas");
      h.beside = beside;
      h.progress = !beside;
    });
    const Model m = Classify(nl, ol, icas, false, false);
    Lines wantNew, wantOld;
    for (std::size_t k = 1; k <= nl.size(); ++k) wantNew.push_back(ExpectedRow(m, true, k, nl[k - 1]));
    for (std::size_t k = 1; k <= ol.size(); ++k) wantOld.push_back(ExpectedRow(m, false, k, ol[k - 1]));
    const Lines gotNew = r.NewBody(), gotOld = r.OldBody();
    ASSERT_EQ(gotNew.size(), wantNew.size());
    ASSERT_EQ(gotOld.size(), wantOld.size());
    // Row by row, so that a failure names the one line that differs instead of printing two lists
    // of 70000; the sizes were checked first to keep the indexes in range.
    for (std::size_t k = 0; k < wantNew.size(); ++k) ASSERT_EQ(gotNew[k], wantNew[k]) << "New line " << k + 1;
    for (std::size_t k = 0; k < wantOld.size(); ++k) ASSERT_EQ(gotOld[k], wantOld[k]) << "Old line " << k + 1;
    EXPECT_EQ(r.totals.Inserted, CountFlag(gotNew, "I - "));
    EXPECT_EQ(r.totals.Deleted, CountFlag(gotOld, "D - "));
    EXPECT_EQ(r.totals.Reformatted, CountFlag(gotOld, "RO- "));
    EXPECT_EQ(r.totals.OldDupes, CountFlag(gotOld, "XO- "));
    // No Dp option is set, so there are no comment rows and the blank flag counts matches alone.
    EXPECT_EQ(r.totals.Matches, CountFlag(gotOld, "    "));
  }
}

// Every row of both sides of the listing of nl against ol, without options,
// as the model has it.
void ExpectRowsOfTheModel(const Lines& nl, const Lines& ol) {
  const Outcome r = Compare(Text(nl), Text(ol));
  const Model m = Classify(nl, ol, false, false, false);
  const Lines gotNew = r.NewBody(), gotOld = r.OldBody();
  // An ASSERT leaves only this function, not the test that called it, but it does keep the loops
  // below from indexing a list that is too short.
  ASSERT_EQ(gotNew.size(), nl.size());
  ASSERT_EQ(gotOld.size(), ol.size());
  for (std::size_t k = 1; k <= nl.size(); ++k) ASSERT_EQ(gotNew[k - 1], ExpectedRow(m, true, k, nl[k - 1])) << k;
  for (std::size_t k = 1; k <= ol.size(); ++k) ASSERT_EQ(gotOld[k - 1], ExpectedRow(m, false, k, ol[k - 1])) << k;
}

// An Old list whose start and middle suggest far more lines than it holds
// (short lines there, long ones between): the index's table made early is
// then not the one the lines ask for.
TEST(LineListProperty, OldListWhoseStartMisjudgesItsLengthFollowsTheModel) {
  Lines ol;
  int number = 0;
  // Short lines take 8 bytes and long ones 29, newline included: 96000, 580000, 128000 and 580000
  // bytes. The middle of the file, at 692000, lies in the second short stretch, which covers
  // 676000 to 804000, so a sample at the start or the middle sees short lines only.
  for (const auto& [lines, isShort] : {std::pair{12000, true}, std::pair{20000, false}, std::pair{16000, true},
                                       std::pair{20000, false}})
    for (int k = 0; k < lines; ++k, ++number) {
      char line[40];
      // The number runs on through all four stretches, so each of the 68000 texts occurs once.
      std::snprintf(line, sizeof line, isShort ? "s%06d" : "a longer text, number %06d", number);
      ol.push_back(line);
    }
  Lines nl;
  // 11 shares no factor with 68000, so the steps never hit the same Old line twice: New gets 22667
  // different texts, out of file order, and each has a partner.
  for (std::size_t k = 0; k < ol.size(); k += 3) nl.push_back(ol[(k * 11) % ol.size()]);
  ExpectRowsOfTheModel(nl, ol);
}

// Old texts whose hashes all fall in one part of the index (the bits that
// choose a part are zero for any number of parts): the index is then built
// in one pass, as a part would fill up.
TEST(LineListProperty, TextsCrowdingOnePartOfTheIndexFollowTheModel) {
  Lines ol;
  for (int k = 0; ol.size() < 70000; ++k) {
    const std::string t = "c" + std::to_string(k);
    std::string key = t;  // the compare text, padded to whole 16-bit words
    // The hash is taken over the bytes of the key, so the padding byte has to be there for an odd
    // length or the texts would be chosen by another hash. These texts have no blanks, so the
    // compare text is the text itself.
    if (key.size() % 2 != 0) key += '\0';
    // Keeps a text only if bits 32 and 33 of its hash are zero, about one in four, so k runs well
    // past 70000 before the list is full.
    if (((HashBytes(key.data(), key.size(), key.size()) >> 32) & 3) == 0) ol.push_back(t);
  }
  Lines nl;
  // 7 divides 70000, so the sequence repeats every 5000 steps: New holds 5000 different Old lines
  // seven times each, which gives many New dupes, and the line added after the loop is the one
  // insertion.
  for (std::size_t k = 0; k < ol.size(); k += 2) nl.push_back(ol[(k * 7) % ol.size()]);
  nl.push_back("only new");
  ExpectRowsOfTheModel(nl, ol);
}

}  // namespace
}  // namespace lintrova::test
