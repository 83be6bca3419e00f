// The compare driver: option decoding, the compare sets and their status texts, the result
// texts, open failures and invalid numbers.
#include "pipeline/compare_driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "fake_host.h"

namespace lintrova::test {
namespace {

// Runs the compare driver against a FakeHost, which supplies the options and file names and
// records the messages, questions, statuses and listing lines that come back. A test fills in the
// host and writes its files first, then calls Prepare to stop after option decoding or RunAll for
// a whole compare, and last checks the host, run.Opt and the result text. DriverTest holds the
// shared host and run; the parameterised suites build on it with tables of field texts and the
// values expected from them. Tests that need several runs, or a host of their own kind, create
// their own CompareRun.
constexpr const char* kEquivalent = " INFORM01: The processed files compare as equivalent files. ";
constexpr const char* kFiltered = " INFORM01: The processed files compare as filtered equivalent files. ";
constexpr const char* kDifferences = " INFORM01: The processed files have differences            .";
// Has no leading blank, unlike the other result texts. The tests compare whole strings, so blanks
// at the ends and before the period count.
constexpr const char* kStop = "INFORM01: The User requested a premature program stop. ";
constexpr const char* kError08 = " ERROR08: An input file could not be opened. No compare was made. ";

// Gives lines of ten bytes, LF included, for numbers up to 99999: Numbered(1, 2) is
// "line00001\nline00002\n". Tests rely on this width when they cut a line out by length or
// overwrite its nine characters in place, and on each number occurring once when they search for
// it.
std::string Numbered(int from, int to) {
  std::string out;
  char buffer[32];
  for (int k = from; k <= to; ++k) {
    std::snprintf(buffer, sizeof buffer, "line%05d\n", k);
    out += buffer;
  }
  return out;
}

// Keeps the order of the input, so a test can check the sequence of one kind of status text while
// ignoring the others in between.
std::vector<std::string> WithPrefix(const std::vector<std::string>& all, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& s : all)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

class DriverTest : public ::testing::Test {
 protected:
  TempDir dir;
  FakeHost host;
  // Bound to the host declared above it, which must be constructed first; members are initialised
  // in the order of declaration. Tests go on changing the host after this point, and the run picks
  // the values up when it is prepared.
  CompareRun run{host};
  std::string result;
  CompareOutcome outcome = CompareOutcome::kEquivalent;

  void Files(const std::string& newBytes, const std::string& oldBytes) {
    host.newName = dir.Write("new.txt", newBytes);
    host.oldName = dir.Write("old.txt", oldBytes);
  }
  void Ticks(std::initializer_list<const char*> ticks) {
    for (const char* t : ticks) host.Tick(t);
  }
  void Prepare() {
    // A test that names no files gets two equal one-line ones, so decoding tests need not care
    // about input. Only newName is looked at: a test that sets its own names must set that one.
    if (host.newName.empty()) Files("a\n", "a\n");
    PrepareRun(run);
  }
  // RunError, with what the run came to kept in `outcome`.
  int32_t RunAll() {
    // The return value alone does not tell how the run ended: a stop by the user gives RunError 0,
    // like a finished compare. Tests that need to tell them apart look at outcome or result.
    if (host.newName.empty()) Files("a\n", "a\n");
    outcome = RunCompare(run, result);
    return run.Opt.RunError;
  }
  std::vector<std::string> List1() const { return FakeHost::Lines(host.list1); }
  std::string LastLine() const {
    // The marker keeps a failed check readable and avoids asking an empty list for the line before
    // its first.
    return host.list1.Count() == 0 ? std::string("<empty>") : std::string(host.list1.Line(host.list1.Count() - 1));
  }
};

// ---------------------------------------------------------- option decoding

struct ColumnCase {
  const char* name;
  const char* start;
  const char* stop;
  bool active;
  // The decoded columns are 1-based; a ccolStop of 0 means up to the end of the line.
  int32_t ccolStart;
  int32_t ccolStop;
  const char* startField;  // the field after decoding
  const char* stopField;
};
// GoogleTest finds this by overload and prints the case by its name in failure texts instead of
// dumping the bytes of the struct.
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface rather than TestWithParam, since DriverTest already derives from Test and a
// second Test base would make the fixture ambiguous.
class ColumnDecodeTest : public DriverTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnDecodeTest, Decodes) {
  const ColumnCase& c = GetParam();
  host.ccolStart = c.start;
  host.ccolStop = c.stop;
  Ticks({"Ccol"});
  Prepare();
  EXPECT_EQ(run.Opt.RunError, 0);
  EXPECT_EQ(run.Opt.CcolActive, c.active) << c.name;
  EXPECT_EQ(run.Opt.CcolStart, c.ccolStart) << c.name;
  EXPECT_EQ(run.Opt.CcolStop, c.ccolStop) << c.name;
  // Decoding also writes to the host: a text it cannot use is replaced in the field by the value
  // taken instead, while a usable one stays as typed, blanks included.
  EXPECT_EQ(host.ccolStart, c.startField) << c.name;
  EXPECT_EQ(host.ccolStop, c.stopField) << c.name;
  EXPECT_TRUE(host.messages.empty()) << c.name << ": bad column texts are corrected without a message";
}

// A start that is not a number, is below 1 or does not fit becomes 1, and an unusable stop becomes
// "eol". The range is active when the stop is 0 or above the start: 3 to 7 is active, while 5 to 5
// and 7 to 3 are decoded as typed but left inactive. No row sets RunError, unlike the Part Compare
// and Xtab fields, where a bad number ends the run.
INSTANTIATE_TEST_SUITE_P(
    CompareColumnTexts, ColumnDecodeTest,
    ::testing::Values(ColumnCase{"FiveToFive", "5", "5", false, 5, 5, "5", "5"},
                      ColumnCase{"FiveToEol", "5", "eol", true, 5, 0, "5", "eol"},
                      ColumnCase{"FiveToEolUpper", "5", "EOL", true, 5, 0, "5", "EOL"},
                      ColumnCase{"XToAbc", "x", "abc", true, 1, 0, "1", "eol"},
                      ColumnCase{"ZeroStart", "0", "9", true, 1, 9, "1", "9"},
                      ColumnCase{"NegativeStart", "-4", "9", true, 1, 9, "1", "9"},
                      ColumnCase{"Trimmed", " 3 ", " 7 ", true, 3, 7, " 3 ", " 7 "},
                      ColumnCase{"StopBelowStart", "7", "3", false, 7, 3, "7", "3"},
                      ColumnCase{"EmptyTexts", "", "", true, 1, 0, "1", "eol"},
                      ColumnCase{"PlusSign", "+2", "+4", true, 2, 4, "+2", "+4"},
                      ColumnCase{"Overflow", "99999999999", "eol", true, 1, 0, "1", "eol"}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

// The same texts are corrected to "1" and "eol" when Ccol is ticked; here they must stay as typed.
TEST_F(DriverTest, ColumnsIgnoredWhenCcolNotTicked) {
  host.ccolStart = "x";
  host.ccolStop = "abc";
  Prepare();
  EXPECT_FALSE(run.Opt.CcolActive);
  EXPECT_EQ(host.ccolStart, "x");
  EXPECT_EQ(host.ccolStop, "abc");
}

struct PcmpCase {
  const char* name;
  const char* newTop;
  const char* newBottom;
  bool pcmpNew;
  // A bottom of 0 means no lower limit. The skip is the number of lines passed over before the top
  // line, so a top of 10 gives 9.
  int32_t bottom;
  int32_t skip;
};
void PrintTo(const PcmpCase& c, std::ostream* os) { *os << c.name; }

class PartCompareDecodeTest : public DriverTest, public ::testing::WithParamInterface<PcmpCase> {};

TEST_P(PartCompareDecodeTest, Decodes) {
  const PcmpCase& c = GetParam();
  host.newTop = c.newTop;
  host.newBottom = c.newBottom;
  // Both sides get the same texts, so one table checks that New and Old are decoded alike.
  host.oldTop = c.newTop;
  host.oldBottom = c.newBottom;
  Ticks({"Pcmp"});
  Prepare();
  ASSERT_EQ(run.Opt.RunError, 0) << c.name;
  EXPECT_TRUE(host.messages.empty()) << c.name;
  EXPECT_EQ(run.Opt.PcmpNew, c.pcmpNew) << c.name;
  EXPECT_EQ(run.Opt.PcmpNewBottom, c.bottom) << c.name;
  EXPECT_EQ(run.NewFile.NextStartSkip, c.skip) << c.name;
  EXPECT_EQ(run.Opt.PcmpOld, c.pcmpNew) << c.name;
  EXPECT_EQ(run.Opt.PcmpOldBottom, c.bottom) << c.name;
  EXPECT_EQ(run.OldFile.NextStartSkip, c.skip) << c.name;
}

// Top 10 with bottom 5 turns the part compare off and skips nothing, though the bottom is still
// stored as 5. Equal top and bottom stay active and select one line, in contrast to the compare
// columns, where equal values are inactive. A top of 0 skips nothing, and leading blanks and a
// plus sign are accepted. The bottom "Z" is taken like "EOD", whereas "5x" is refused in
// InvalidNumberTest.
INSTANTIATE_TEST_SUITE_P(
    PartCompareTexts, PartCompareDecodeTest,
    ::testing::Values(PcmpCase{"Eod", "1", "EOD", true, 0, 0}, PcmpCase{"EodLower", "3", "eod", true, 0, 2},
                      PcmpCase{"End", "10", "end", true, 0, 9}, PcmpCase{"Letter", "10", "Z", true, 0, 9},
                      PcmpCase{"BottomBelowTop", "10", "5", false, 5, 0},
                      PcmpCase{"BottomEqualsTop", "10", "10", true, 10, 9},
                      PcmpCase{"TopZero", "0", "20", true, 20, 0},
                      PcmpCase{"LeadingBlanksInTop", "  4", "20", true, 20, 3},
                      PcmpCase{"BlankBeforeBottom", "4", " 20", true, 20, 3},
                      PcmpCase{"SignedBottom", "4", "+20", true, 20, 3}),
    [](const ::testing::TestParamInfo<PcmpCase>& info) { return std::string(info.param.name); });

TEST_F(DriverTest, PartCompareFieldsIgnoredWhenPcmpNotTicked) {
  // Both texts would end the run with an invalid number if Pcmp were ticked, so a clean result
  // shows they were not decoded.
  host.newTop = "x";
  host.oldBottom = "";
  EXPECT_EQ(RunAll(), 0);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(run.Opt.PcmpNew);
  EXPECT_EQ(result, kEquivalent);
}

TEST_F(DriverTest, XtabFieldIgnoredWhenXtabNotTicked) {
  host.xtab = "abc";
  EXPECT_EQ(RunAll(), 0);
  EXPECT_TRUE(host.messages.empty());
}

struct TypeCase {
  const char* text;
  bool ovsum, delta, chng, lng;
  const char* stored;
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ListingTypeTest : public DriverTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ListingTypeTest, Decodes) {
  const TypeCase& c = GetParam();
  host.listType = c.text;
  Prepare();
  EXPECT_EQ(run.Opt.Ovsum, c.ovsum) << c.text;
  EXPECT_EQ(run.Opt.Delta, c.delta) << c.text;
  EXPECT_EQ(run.Opt.Chng, c.chng) << c.text;
  EXPECT_EQ(run.Opt.Long, c.lng) << c.text;
  EXPECT_EQ(run.Opt.ListingType, c.stored) << c.text;
}

// The text is cut to five characters and then compared exactly, case and blanks included.
// "Ovsumxyz" becomes "Ovsum" and matches; "Longer" becomes "Longe" and matches nothing; "Chng "
// keeps its blank and does not match either. An unknown text sets no type flag and is still
// stored.
INSTANTIATE_TEST_SUITE_P(ListingTypeTexts, ListingTypeTest,
                         ::testing::Values(TypeCase{"Ovsum", true, false, false, false, "Ovsum"},
                                           TypeCase{"Delta", false, true, false, false, "Delta"},
                                           TypeCase{"Chng", false, false, true, false, "Chng"},
                                           TypeCase{"Long", false, false, false, true, "Long"},
                                           TypeCase{"chng", false, false, false, false, "chng"},
                                           TypeCase{"LONG", false, false, false, false, "LONG"},
                                           TypeCase{"Chng ", false, false, false, false, "Chng "},
                                           TypeCase{"Ovsumxyz", true, false, false, false, "Ovsum"},
                                           TypeCase{"Longer", false, false, false, false, "Longe"},
                                           TypeCase{"", false, false, false, false, ""}));

// An unknown type is not an error: the files are compared as usual and the result line still ends
// the list.
TEST_F(DriverTest, LowerCaseChngSetsNoTypeAndStillRuns) {
  host.listType = "chng";
  Files("a\nb\n", "a\nc\n");
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(result, kDifferences);
  EXPECT_EQ(LastLine(), kDifferences);
}

TEST_F(DriverTest, DpIndexMinus1SelectsItem0) {
  host.dpIndex = -1;
  Prepare();
  // The correction is written back to the host, so its selection agrees with the options that were
  // decoded.
  EXPECT_EQ(host.dpIndex, 0);
  EXPECT_FALSE(run.Opt.DpActive);
  EXPECT_FALSE(run.Opt.Dsem || run.Opt.Drem || run.Opt.Dblk || run.Opt.Ddlc || run.Opt.Ddl2 || run.Opt.Dcpp ||
               run.Opt.Dvbc || run.Opt.Dhtm || run.Opt.Dcob || run.Opt.Dudc);
}

TEST_F(DriverTest, DpKeywordTable) {
  for (int index = 0; index <= 10; ++index) {
    FakeHost h;
    h.newName = dir.Write("n.txt", "a\n");
    h.oldName = dir.Write("o.txt", "a\n");
    h.dpIndex = index;
    CompareRun r(h);
    PrepareRun(r);
    const TCompareOptions& o = r.Opt;
    // Element k is the flag that dpIndex k must set; element 0 fills the place of "no option".
    // Counting the set flags as well as testing the expected one catches an index that turns on
    // two.
    const bool flags[] = {false, o.Dsem, o.Drem, o.Dblk, o.Ddlc, o.Ddl2, o.Dcpp, o.Dvbc, o.Dhtm, o.Dcob, o.Dudc};
    int set = 0;
    for (int k = 1; k <= 10; ++k) set += flags[k] ? 1 : 0;
    EXPECT_EQ(o.DpActive, index != 0) << index;
    EXPECT_EQ(set, index == 0 ? 0 : 1) << index;
    if (index > 0) {
      EXPECT_TRUE(flags[index]) << index;
    }
    std::string text;
    ResultMessage(r, text, kResultTextMax);
  }
}

TEST_F(DriverTest, PreferenceCaptionsSetTheirFlags) {
  // The character is given inside double quotes, and SubcChar must be the one between them. The
  // tab width has a leading blank, which is accepted.
  host.subc = "\"#\"";
  host.xtab = " 8";
  Ticks({"Icas", "Rovr", "Fmvl", "Xdpl", "Fscl", "Lorl", "Noss", "Ieof", "Subc", "Xtab"});
  Prepare();
  const TCompareOptions& o = run.Opt;
  EXPECT_TRUE(o.Icas && o.Rovr && o.Fmvl && o.Xdpl && o.Fscl && o.Lorl && o.Noss && o.Ieof && o.Subc && o.Xtab);
  // The one flag here that was not ticked, to show that the others did not come on all together.
  EXPECT_FALSE(o.Sbsl);
  EXPECT_EQ(o.SubcChar, '#');
  EXPECT_EQ(o.XtabWidth, 8);
}

TEST_F(DriverTest, UncheckedAndWrongCaseCaptionsDoNothing) {
  // Covers the two ways a box must be ignored: the right caption unchecked, and a checked caption
  // whose letter case differs.
  host.boxes = {{"Icas", false}, {"rovr", true}, {"ICAS", true}};
  Prepare();
  EXPECT_FALSE(run.Opt.Icas);
  EXPECT_FALSE(run.Opt.Rovr);
}

// An invalid number: one message naming the field and the text, nothing compared or
// listed, RunError 16.
struct InvalidCase {
  const char* name;
  const char* tick;
  const char* xtab;
  const char* newTop;
  const char* oldTop;
  const char* newBottom;
  const char* oldBottom;
  const char* message;
};
void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }

class InvalidNumberTest : public DriverTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidNumberTest, EndsTheRunWithOneMessage) {
  const InvalidCase& c = GetParam();
  host.xtab = c.xtab;
  host.newTop = c.newTop;
  host.oldTop = c.oldTop;
  host.newBottom = c.newBottom;
  host.oldBottom = c.oldBottom;
  Ticks({c.tick});
  Files("a\nb\n", "a\nc\n");
  const int32_t rc = RunAll();
  EXPECT_EQ(rc, kRunErrorInvalidNumber) << c.name;
  EXPECT_EQ(rc, 16);
  EXPECT_EQ(run.Opt.RunError, 16) << c.name;
  EXPECT_EQ(outcome, CompareOutcome::kInvalidNumber) << c.name;
  EXPECT_EQ(host.messages, std::vector<std::string>{c.message}) << c.name;
  EXPECT_EQ(host.list1.Count(), 0u) << c.name << ": nothing listed";
  EXPECT_EQ(host.list2.Count(), 0u) << c.name;
  // This status is given for each compare set that is read, so its absence shows that the run
  // ended before the first one.
  EXPECT_TRUE(WithPrefix(host.statuses, "Reading Data File").empty()) << c.name << ": nothing compared";
  EXPECT_TRUE(host.questions.empty()) << c.name;
  EXPECT_EQ(run.NewFile.Handle, -1) << c.name << ": the New file is released";
  EXPECT_EQ(run.OldFile.Handle, -1) << c.name << ": the Old file is released";
  // The result text itself is left open; it just must not claim that a compare took place.
  EXPECT_NE(result, kEquivalent) << c.name;
  EXPECT_NE(result, kDifferences) << c.name;
}

// Leading blanks pass but trailing ones do not: " 8" is a valid tab width elsewhere in these
// tests, "4 " is refused. " 9" and "0" are numbers, yet out of range for a tab width. 4294967297
// is 2^32 + 1 and would wrap round to 1 in 32 bits, so it has to be refused instead of read as a
// valid top line. In the rows that tick Pcmp the Xtab text is not decoded, and the reverse holds
// in the Xtab rows.
INSTANTIATE_TEST_SUITE_P(
    Fields, InvalidNumberTest,
    ::testing::Values(
        InvalidCase{"XtabLetters", "Xtab", "abc", "1", "1", "EOD", "EOD", "Invalid number in Xtab tab width: \"abc\""},
        InvalidCase{"XtabEmpty", "Xtab", "", "1", "1", "EOD", "EOD", "Invalid number in Xtab tab width: \"\""},
        InvalidCase{"XtabTrailingBlank", "Xtab", "4 ", "1", "1", "EOD", "EOD",
                    "Invalid number in Xtab tab width: \"4 \""},
        InvalidCase{"XtabTooWide", "Xtab", " 9", "1", "1", "EOD", "EOD", "Invalid number in Xtab tab width: \" 9\""},
        InvalidCase{"XtabZero", "Xtab", "0", "1", "1", "EOD", "EOD", "Invalid number in Xtab tab width: \"0\""},
        InvalidCase{"NewTop", "Pcmp", " 4", "x", "1", "EOD", "EOD", "Invalid number in Part Compare New Top: \"x\""},
        InvalidCase{"NewTopTrailingBlank", "Pcmp", " 4", "5 ", "1", "EOD", "EOD",
                    "Invalid number in Part Compare New Top: \"5 \""},
        InvalidCase{"NewTopEmpty", "Pcmp", " 4", "", "1", "EOD", "EOD", "Invalid number in Part Compare New Top: \"\""},
        InvalidCase{"OldTop", "Pcmp", " 4", "1", "1.5", "EOD", "EOD",
                    "Invalid number in Part Compare Old Top: \"1.5\""},
        InvalidCase{"NewBottom", "Pcmp", " 4", "1", "1", "5x", "EOD",
                    "Invalid number in Part Compare New Btm: \"5x\""},
        InvalidCase{"NewBottomEmpty", "Pcmp", " 4", "1", "1", "", "EOD",
                    "Invalid number in Part Compare New Btm: \"\""},
        InvalidCase{"OldBottomEmpty", "Pcmp", " 4", "1", "1", "EOD", "",
                    "Invalid number in Part Compare Old Btm: \"\""},
        InvalidCase{"OldBottomSignOnly", "Pcmp", " 4", "1", "1", "EOD", "-",
                    "Invalid number in Part Compare Old Btm: \"-\""},
        InvalidCase{"TopOverflow", "Pcmp", " 4", "4294967297", "1", "EOD", "EOD",
                    "Invalid number in Part Compare New Top: \"4294967297\""}),
    [](const ::testing::TestParamInfo<InvalidCase>& info) { return std::string(info.param.name); });

// Each of the two fields would give a message by itself; the run ends at the first, so the user is
// not asked to deal with both at once.
TEST_F(DriverTest, TwoInvalidFieldsGiveOneMessage) {
  host.xtab = "abc";
  host.newTop = "x";
  Ticks({"Xtab", "Pcmp"});
  EXPECT_EQ(RunAll(), kRunErrorInvalidNumber);
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.list1.Count(), 0u);
}

// The empty bottom is the invalid number. Sbsl brings the second list into use, so both lists are
// checked for a stray result line.
TEST_F(DriverTest, InvalidNumberWithSbslListsNothingOnEitherSide) {
  host.newBottom = "";
  Ticks({"Sbsl", "Pcmp"});
  EXPECT_EQ(RunAll(), kRunErrorInvalidNumber);
  EXPECT_EQ(host.list1.Count(), 0u);
  EXPECT_EQ(host.list2.Count(), 0u);
}

// ------------------------------------------------------------ compare sets

TEST_F(DriverTest, StatusTextsOfA20000LineFile) {
  // A full set here advances by 7999 lines: the sets cover 1 to 7999, 8000 to 15998 and 15999 to
  // 20000. The test pins these borders, so a change to the set size or to how sets are cut shows
  // up here.
  const std::string bytes = Numbered(1, 20000);
  Files(bytes, bytes);
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(result, kEquivalent);
  EXPECT_EQ(WithPrefix(host.statuses, "Reading Data File"),
            (std::vector<std::string>{"Reading Data File(1) - Start Line = 1", "Reading Data File(2) - Start Line = 8000",
                                      "Reading Data File(3) - Start Line = 15999"}));
  // Identical sets without a Dp option are neither processed nor matched;
  // the last set is (its last step always counts as a difference).
  EXPECT_EQ(WithPrefix(host.statuses, "Processing Data "),
            std::vector<std::string>{"Processing Data (3) - Start Line = 15999 UpTo Line = 20000."});
  // The punctuation is not uniform: this text has a blank before its period, as does "Generating
  // Report", while "Processing Data" has none.
  EXPECT_EQ(WithPrefix(host.statuses, "Finding Matching Lines"),
            std::vector<std::string>{"Finding Matching Lines(3) - Start Line = 15999 UpTo Line = 20000 ."});
  EXPECT_EQ(WithPrefix(host.statuses, "Generating Report"),
            (std::vector<std::string>{"Generating Report(1) - Start Line = 1 UpTo Line = 7999 .",
                                      "Generating Report(2) - Start Line = 8000 UpTo Line = 15998 .",
                                      "Generating Report(3) - Start Line = 15999 UpTo Line = 20000 ."}));
  // The totals add up over all three sets, including the two that were skipped as identical.
  EXPECT_EQ(run.Opt.Totals.TotalNewLines, 20000);
  EXPECT_EQ(run.Opt.Totals.TotalOldLines, 20000);
  EXPECT_EQ(run.Opt.Totals.Matches, 20000);
  EXPECT_FALSE(run.Opt.MoveDetectLimited);
}

TEST_F(DriverTest, DpOptionProcessesIdenticalSets) {
  // 8100 lines are just enough for a second set, 8000 to 8100. Without the Dp option the first of
  // the two would be skipped as identical; with it both are processed, hence the count of 2.
  const std::string bytes = Numbered(1, 8100);
  Files(bytes, bytes);
  host.dpIndex = 6;  // Dcpp
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(result, kFiltered);
  EXPECT_EQ(WithPrefix(host.statuses, "Processing Data ").size(), 2u);
}

TEST_F(DriverTest, FmvlWithMoreThanOneSetLimitsMoveDetection) {
  // Again two sets, which is what raises the flag when Fmvl is ticked. The next test stays within
  // one set and must leave it down.
  const std::string bytes = Numbered(1, 8100);
  Files(bytes, bytes);
  Ticks({"Fmvl"});
  EXPECT_EQ(RunAll(), 0);
  EXPECT_TRUE(run.Opt.MoveDetectLimited);
}

TEST_F(DriverTest, FmvlWithOneSetDoesNotLimitMoveDetection) {
  Files(Numbered(1, 100), Numbered(1, 100));
  Ticks({"Fmvl"});
  EXPECT_EQ(RunAll(), 0);
  EXPECT_FALSE(run.Opt.MoveDetectLimited);
}

// ------------------------------------------------------------ result texts

TEST_F(DriverTest, IdenticalFilesAreEquivalent) {
  Files(Numbered(1, 100), Numbered(1, 100));
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(result, kEquivalent);
  EXPECT_EQ(LastLine(), kEquivalent);
  EXPECT_EQ(host.list2.Count(), 0u) << "ResultList2 only with Sbsl";
}

// The wording follows from the option being active, not from whether it hid anything: the files
// are identical byte for byte and are still reported as filtered.
TEST_F(DriverTest, IdenticalFilesWithIcasAreFilteredEquivalent) {
  Files(Numbered(1, 100), Numbered(1, 100));
  Ticks({"Icas"});
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(result, kFiltered);
  EXPECT_EQ(LastLine(), kFiltered);
}

TEST_F(DriverTest, CaseDifferencesWithIcasAreFilteredEquivalent) {
  // The first line differs in case and the second in a blank, so equivalence has to come from the
  // two filters here, unlike in the test above with identical files.
  Files("ABC\nd e\n", "abc\nde\n");
  Ticks({"Icas", "Rovr"});
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(result, kFiltered);
}

TEST_F(DriverTest, FilteredEquivalentForEachFilter) {
  struct Case {
    const char* name;
    int dp;
    std::vector<std::string> ticks;
  };
  const Case cases[] = {{"Dp", 3, {}}, {"Rovr", 0, {"Rovr"}}, {"Ccol", 0, {"Ccol"}}, {"Pcmp", 0, {"Pcmp"}}};
  for (const Case& c : cases) {
    // A fresh host and run for each case, so that one filter cannot stay active and make the next
    // case pass.
    FakeHost h;
    h.newName = dir.Write("n.txt", "a\nb\n");
    h.oldName = dir.Write("o.txt", "a\nb\n");
    h.dpIndex = c.dp;
    for (const auto& t : c.ticks) h.Tick(t);
    CompareRun r(h);
    std::string text;
    EXPECT_EQ(RunCompare(r, text), CompareOutcome::kFilteredEquivalent) << c.name;
    EXPECT_EQ(text, kFiltered) << c.name;
  }
}

TEST_F(DriverTest, DifferencesText) {
  Files("a\nb\n", "a\nc\n");
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(result, kDifferences);
  EXPECT_EQ(LastLine(), kDifferences);
}

TEST_F(DriverTest, ResultLineGoesToBothListsWithSbsl) {
  Files("a\nb\n", "a\nc\n");
  Ticks({"Sbsl"});
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(LastLine(), kDifferences);
  ASSERT_GT(host.list2.Count(), 0u);
  // With Sbsl the second list ends in the same line as the first; without it the list stays empty,
  // as IdenticalFilesAreEquivalent checks.
  EXPECT_EQ(host.list2.Line(host.list2.Count() - 1), kDifferences);
}

TEST_F(DriverTest, StopBeforeTheFirstSet) {
  Files("a\nb\n", "a\nc\n");
  // The stop is already set when the run begins. It is not an error, so RunError stays 0, and the
  // list holds the stop text and nothing else, not even a heading.
  host.stop = true;
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(result, kStop);
  EXPECT_EQ(List1(), std::vector<std::string>{kStop});
  EXPECT_TRUE(WithPrefix(host.statuses, "Reading Data File").empty());
}

// A host on which the user presses Stop while the first set is listed.
class StopDuringFirstSetHost : public FakeHost {
 public:
  void SetStatus(std::string_view t) override {
    // Records the status first and then raises the stop. Using the driver's own status text as the
    // trigger puts the stop at the same point in each run, with no thread or timer.
    FakeHost::SetStatus(t);
    if (t.rfind("Generating Report(1)", 0) == 0) stop = true;
  }
};

TEST(DriverStopTest, StopDuringTheFirstSetEndsTheRunWithTheStopText) {
  TempDir dir;
  StopDuringFirstSetHost host;
  // Long enough for three sets, so a driver that missed the stop would be seen reading a second
  // one.
  std::string bytes = Numbered(1, 20000);
  host.newName = dir.Write("new.txt", bytes);
  host.oldName = dir.Write("old.txt", bytes);
  CompareRun run(host);
  std::string result;
  EXPECT_EQ(RunCompare(run, result), CompareOutcome::kStopped);
  EXPECT_EQ(run.Opt.RunError, 0);
  EXPECT_EQ(result, kStop);
  EXPECT_EQ(WithPrefix(host.statuses, "Reading Data File"),
            std::vector<std::string>{"Reading Data File(1) - Start Line = 1"});
  // Lines listed before the stop may remain; what matters is that the stop text is the last one.
  ASSERT_GT(host.list1.Count(), 0u);
  EXPECT_EQ(host.list1.Line(host.list1.Count() - 1), kStop);
}

// An open failure answered No.
TEST_F(DriverTest, OpenFailureAnsweredNo) {
  host.newName = dir.Path() + "/missing-new.txt";
  host.oldName = dir.Path() + "/missing-old.txt";
  // No to "Exit Now?" carries on to the Old file, so two questions are asked, and the run still
  // ends with the open error. Code 2 is ENOENT, a file that does not exist.
  host.answerYes = false;
  EXPECT_EQ(RunAll(), kRunErrorOpen);
  EXPECT_EQ(run.Opt.RunError, 8);
  EXPECT_EQ(outcome, CompareOutcome::kOpenFailed);
  EXPECT_EQ(result, kError08);
  EXPECT_EQ(List1(), std::vector<std::string>{kError08});
  EXPECT_EQ(host.questions,
            (std::vector<std::string>{
                "Error code \"2\" while trying to open New Input File. \"" + host.newName + "\". Exit Now?",
                "Error code \"2\" while trying to open Old Input File. \"" + host.oldName + "\". Exit Now?"}))
      << "both files are tried";
  EXPECT_FALSE(host.stop);
  EXPECT_TRUE(WithPrefix(host.statuses, "Reading Data File").empty()) << "no compare set runs";
}

TEST_F(DriverTest, OldOpenFailureAnsweredNo) {
  host.newName = dir.Write("new.txt", "a\n");
  host.oldName = dir.Path() + "/missing-old.txt";
  EXPECT_EQ(RunAll(), kRunErrorOpen);
  EXPECT_EQ(result, kError08);
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(List1(), std::vector<std::string>{kError08});
}

// A directory exists and can even be opened for reading on Linux, so it has to be turned down in
// its own right; 21 is EISDIR there.
TEST_F(DriverTest, OpenFailureOfADirectoryIsEisdir) {
  host.newName = dir.Path();
  host.oldName = dir.Write("old.txt", "a\n");
  EXPECT_EQ(RunAll(), kRunErrorOpen);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0], "Error code \"21\" while trying to open New Input File. \"" + dir.Path() +
                                   "\". Exit Now?");
  EXPECT_EQ(result, kError08);
}

TEST_F(DriverTest, OpenFailureAnsweredYes) {
  host.newName = dir.Path() + "/missing-new.txt";
  host.oldName = dir.Path() + "/missing-old.txt";
  // Yes turns the failure into a stop by the user: the outcome and result text are those of a
  // stop, while RunError keeps the open error. Code that looks at one of them alone sees half of
  // what happened.
  host.answerYes = true;
  EXPECT_EQ(RunAll(), kRunErrorOpen);
  EXPECT_EQ(outcome, CompareOutcome::kStopped);
  EXPECT_EQ(result, kStop);
  EXPECT_TRUE(host.stop);
  EXPECT_EQ(host.questions.size(), 1u) << "the Old file is not tried after a Yes";
  EXPECT_EQ(List1(), std::vector<std::string>{kStop});
}

// Identical files listed as Chng still get the heading and the ruler.
TEST_F(DriverTest, IdenticalFilesWithChngGetAHeading) {
  host.listType = "Chng";
  Files(Numbered(1, 100), Numbered(1, 100));
  EXPECT_EQ(RunAll(), 0);
  EXPECT_EQ(result, kEquivalent);
  const auto lines = List1();
  // Two file name lines, the ruler and at least the result line. Identical files have no changed
  // lines to list, so the heading cannot depend on there being one.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("New File = " + host.newName + "  ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("Old File = " + host.oldName + "  ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("ID  ----+----1----+----2", 0), 0u) << lines[2];
}

TEST_F(DriverTest, IdenticalFilesWithDeltaGetAHeadingAndMatchCount) {
  host.listType = "Delta";
  Files(Numbered(1, 100), Numbered(1, 100));
  EXPECT_EQ(RunAll(), 0);
  const auto lines = List1();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("New File = ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("ID  ----+", 0), 0u);
  // Delta sums up the matching lines as a count, here directly below the ruler: all 100 lines of
  // the file.
  EXPECT_NE(lines[3].find("MATCH = 100"), std::string::npos) << lines[3];
}

// The window's result list packs its lines into blocks: every line reads
// back whole wherever a block ends, empty lines and one longer than a block
// included, after a Clear too.
TEST(MemoryResultList, KeepsEveryLineAcrossItsBlocks) {
  MemoryResultList list;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> lines;
    for (int i = 0; i < 60000; ++i) {
      // Mixes empty lines (every 97th) with lines of 0 to 60 letters plus the number, so that
      // block ends fall at many different places within a line.
      lines.push_back(i % 97 == 0 ? std::string() : std::string(static_cast<std::size_t>(i % 61), 'a' + i % 26) + std::to_string(i));
      // One line of 3 MiB, longer than a block. It comes one place later in the second round, so
      // the refilled list does not repeat the layout of the first.
      if (i == 30000 + round) lines.push_back(std::string(3 << 20, 'L'));
    }
    list.Clear();
    for (const std::string& line : lines) list.AppendAlways(line);
    ASSERT_EQ(list.Count(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(list.Line(i), lines[i]) << "round " << round << " line " << i;
  }
  // With the capacity set to the present count the list is exactly full: Append must refuse and
  // report false.
  list.SetCapacity(list.Count());
  EXPECT_FALSE(list.Append("one more"));
  EXPECT_FALSE(list.HasRoomFor(1));
}

// A full result list ends the listing with one message; the result line
// is still appended.
TEST_F(DriverTest, FullResultListEndsTheListingButKeepsTheResult) {
  // Room for five lines, fewer than the listing needs. The count of 6 below is those five plus the
  // result line, which is added past the capacity so that the run never ends without its verdict.
  host.list1.SetCapacity(5);
  Files(Numbered(1, 20), Numbered(1, 19) + "changed\n");
  EXPECT_EQ(RunAll(), 0);
  EXPECT_TRUE(run.Opt.ListAborted);
  ASSERT_EQ(host.messages.size(), 1u);
  // Compared byte for byte, including the CR LF between the sentences and the capacity of 5 filled
  // into the text.
  EXPECT_EQ(host.messages[0], "Results exceeded StingList maximum number of 5.\r\nOutput results prematurely suspended.");
  EXPECT_EQ(host.list1.Count(), 6u);
  EXPECT_EQ(LastLine(), result);
  EXPECT_EQ(WithPrefix(host.statuses, "Reading Data File").size(), 1u);
}

TEST_F(DriverTest, FullResultListStopsFurtherSets) {
  host.list1.SetCapacity(5);
  // The same input takes three reads in StatusTextsOfA20000LineFile; here the full list must end
  // the run after the first.
  const std::string bytes = Numbered(1, 20000);
  Files(bytes, bytes);
  host.listType = "Long";
  RunAll();
  EXPECT_TRUE(run.Opt.ListAborted);
  EXPECT_EQ(WithPrefix(host.statuses, "Reading Data File").size(), 1u) << "no further compare set";
  EXPECT_EQ(host.list1.Count(), 6u);
  EXPECT_EQ(LastLine(), result);
}

// A file name longer than 255 characters is kept whole.
TEST_F(DriverTest, LongFileNameIsKeptWhole) {
  std::string path = dir.Path();
  for (int k = 0; k < 3; ++k) {
    // Each folder name has 100 characters, within the usual limit for a single name, and three of
    // them bring the whole path above 255. They are made one level at a time because mkdir does
    // not create parents.
    path += "/" + std::string(100, static_cast<char>('a' + k));
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  }
  const std::string name = path + "/file.txt";
  ASSERT_GT(name.size(), 255u);
  { std::ofstream(name, std::ios::binary) << "a\n"; }
  host.newName = name;
  host.oldName = dir.Write("old.txt", "a\n");
  EXPECT_EQ(RunAll(), 0);
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(run.NewFile.FileName, name);
  EXPECT_EQ(result, kEquivalent);
  // Keeping the name whole must not widen the listing: its lines, the heading included, stay
  // within 132 characters.
  for (const auto& line : List1()) EXPECT_LE(line.size(), 132u) << line;
}

// The window keeps one engine for the life of the program: a second run on
// the same CompareRun must list exactly what a fresh one lists.
TEST(DriverRerunTest, SecondRunListsLikeAFreshRun) {
  TempDir dir;
  std::string a = Numbered(1, 9000), b = a;
  b.replace(b.find("line00100"), 9, "CHANGED01");
  b.replace(b.find("line08500"), 9, "CHANGED02");
  const std::string n1 = dir.Write("n1.txt", a), o1 = dir.Write("o1.txt", b);
  const std::string n2 = dir.Write("n2.txt", "x\ny\nz\n"), o2 = dir.Write("o2.txt", "x\nq\nz\n");
  for (const char* type : {"Chng", "Delta", "Long"}) {
    FakeHost host;
    host.listType = type;
    CompareRun run(host);
    std::string result;
    host.newName = n1;
    host.oldName = o1;
    RunCompare(run, result);
    // Cleared by the test, so that what is compared below comes from the second run alone. The run
    // object itself is kept on purpose.
    host.list1.Clear();
    host.list2.Clear();
    host.newName = n2;
    host.oldName = o2;
    RunCompare(run, result);

    // The yardstick: the same files and listing type on a host and run that have done nothing
    // before.
    FakeHost fresh;
    fresh.listType = type;
    fresh.newName = n2;
    fresh.oldName = o2;
    CompareRun freshRun(fresh);
    std::string freshResult;
    RunCompare(freshRun, freshResult);
    EXPECT_EQ(result, freshResult) << type;
    EXPECT_EQ(FakeHost::Lines(host.list1), FakeHost::Lines(fresh.list1)) << type;
  }
}

TEST_F(DriverTest, ResultTextsFitTheBuffer) {
  // kResultTextMax is the limit the tests pass to ResultMessage, so a longer text could not be
  // returned in full.
  for (const char* text : {kEquivalent, kFiltered, kDifferences, kStop, kError08})
    EXPECT_LE(std::string(text).size(), static_cast<std::size_t>(kResultTextMax)) << text;
}

// Heap faulted in ahead of the first set read from the readers ahead is
// only memory taken early: with it and without, the same listing.
TEST(DriverHeapWarming, ListsTheSameWithAndWithout) {
  TempDir dir;
  std::string newText = Numbered(1, 3500), oldText = Numbered(1, 3500);
  newText.insert(newText.find("line00700"), "inserted\n");
  // Ten bytes are one whole line with its LF. The two edits leave 3501 New lines and 3499 Old
  // lines, with an insert and a delete in different sets.
  oldText.erase(oldText.find("line02100"), 10);
  // Written once: the heading shows the files' times, which a second write
  // could move on by a second.
  const std::string newName = dir.Write("new.txt", newText);
  const std::string oldName = dir.Write("old.txt", oldText);
  std::vector<std::string> listed[2];
  for (int way = 0; way < 2; ++way) {
    FakeHost host;
    host.newName = newName;
    host.oldName = oldName;
    host.listType = "Delta";
    // Small sets, so that files of about 3500 lines are cut into several.
    host.setLines = 1000;
    CompareTuning tuning;
    // Set for both ways; the heap warming below is the one thing that differs, so a difference
    // between the listings can be put down to it.
    tuning.FeedAbove = 0;
    if (way == 1) tuning.WarmHeapPerSetLine = 0;
    CompareRun run(host, tuning);
    std::string result;
    EXPECT_EQ(RunCompare(run, result), CompareOutcome::kDifferent);
    listed[way] = FakeHost::Lines(host.list1);
  }
  EXPECT_EQ(listed[0], listed[1]);
  // Two empty listings would be equal as well and prove nothing.
  EXPECT_FALSE(listed[0].empty());
}

}  // namespace
}  // namespace lintrova::test
