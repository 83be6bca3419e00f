// Report lines byte for byte: users compare listings with earlier ones, so
// every blank of the heading, the line forms, the Chng window, the Delta
// counts lines and the statistics section is part of the behaviour.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "fake_host.h"

namespace lintrova::test {
namespace {

using Lines = std::vector<std::string>;

// 2001-02-03 04:05:06 UTC; shown as "02/03/01 04:05:06" in the C locale.
constexpr time_t kFileTime = 981173106;
const std::string kDate = "02/03/01 04:05:06";

const std::string kRuler =
    "ID  ----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8";
const std::string kRulerRefs = kRuler + " N-REF#  CHG-TYPE O-REF# LEN";
const std::string kDiffers = " INFORM01: The processed files have differences            .";

std::string Blanks(std::size_t n) { return std::string(n, ' '); }
std::string Pad(const std::string& text) { return text + Blanks(80 - text.size()); }
std::string Num(int32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%.5d", v);
  return b;
}
std::string Len(int32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%-5d", v);
  return b;
}

// The line forms of the sequential listings.
std::string Matched(const std::string& t, int32_t n, int32_t o) {
  return "    " + Pad(t) + " " + Num(n) + "              " + Num(o);
}
std::string Matched(const std::string& t, int32_t n, int32_t o, int32_t run) {
  return Matched(t, n, o) + "   " + Len(run);
}
std::string Inserted(const std::string& t, int32_t n) { return "I - " + Pad(t) + " " + Num(n) + " INSERT"; }
std::string Inserted(const std::string& t, int32_t n, int32_t run) {
  return Inserted(t, n) + "(NEW)          " + Len(run);
}
std::string Deleted(const std::string& t, int32_t o) { return "D - " + Pad(t) + "       DELETED      " + Num(o); }
std::string Deleted(const std::string& t, int32_t o, int32_t run) {
  return "D - " + Pad(t) + "       DELETED(OLD) " + Num(o) + "   " + Len(run);
}
std::string ReformNew(const std::string& t, int32_t n, int32_t o, int32_t run) {
  return "RN- " + Pad(t) + " " + Num(n) + " REFORM(NEW)  " + Num(o) + "   " + Len(run);
}
std::string ReformOld(const std::string& t, int32_t o) {
  return "RO- " + Pad(t) + " " + Num(o) + " REFORM(OLD)  " + Num(o);
}
std::string NotShown(int32_t count) {
  return "   ************* " + std::to_string(count) +
         " Unchanged New File Lines Not Shown *****************************";
}

std::string Bytes(const Lines& lines) {
  std::string b;
  for (const auto& l : lines) b += l + "\n";
  return b;
}

Lines Numbered(const std::string& prefix, int32_t first, int32_t last) {
  Lines out;
  for (int32_t k = first; k <= last; ++k) out.push_back(prefix + std::to_string(k));
  return out;
}

Lines Cat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Lines Slice(const Lines& v, std::size_t from, std::size_t to) {
  return Lines(v.begin() + static_cast<std::ptrdiff_t>(std::min(from, v.size())),
               v.begin() + static_cast<std::ptrdiff_t>(std::min(to, v.size())));
}

class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }

  // Writes both files (with a fixed modification time) and names them in the host.
  void Files(const std::string& newBytes, const std::string& oldBytes, const std::string& newName = "new.txt") {
    host.newName = Stamped(newName, newBytes);
    host.oldName = Stamped("old.txt", oldBytes);
  }
  void Files(const Lines& newLines, const Lines& oldLines) { Files(Bytes(newLines), Bytes(oldLines)); }

  Lines Run() {
    CompareRun run(host);
    RunCompare(run, result);
    list2 = FakeHost::Lines(host.list2);
    return FakeHost::Lines(host.list1);
  }

  Lines Heading() const { return {"New File = " + host.newName + "  " + kDate, "Old File = " + host.oldName + "  " + kDate}; }

  // The statistics section with its leading blank line, for a sequential
  // compare without options.
  Lines Statistics(int32_t matches, int32_t reformatted, int32_t inserted, int32_t deleted, int32_t paired,
                   int32_t newLines, int32_t oldLines, int32_t longest) const {
    char b[6][160];
    std::snprintf(b[0], sizeof b[0], "%7d Number Of Line Matches    %7d Total Changes (Paired+NonPaired Chg) ", matches,
                  reformatted + inserted + deleted - paired);
    std::snprintf(b[1], sizeof b[1], "%7d Reformatted Lines         %7d Paired Changes (Refm+Paired Ins/Del)", reformatted,
                  reformatted + paired);
    std::snprintf(b[2], sizeof b[2], "%7d New File Line Insertions  %7d Non-Paired Inserts (Ins Paired-Chg)", inserted,
                  inserted - paired);
    std::snprintf(b[3], sizeof b[3], "%7d Old File Line Deletions   %7d Non-Paired Deletes (Del Paired-Chg)", deleted,
                  deleted - paired);
    std::snprintf(b[4], sizeof b[4], "%7d New File Lines Processed ", newLines);
    std::snprintf(b[5], sizeof b[5], "%7d Old File Lines Processed ", oldLines);
    char type[160];
    std::snprintf(type, sizeof type, "LISTING TYPE = %s  OPTIONS = None  LONGEST LINE = %-7d", host.listType.c_str(),
                  longest);
    Lines out = {" "};
    for (const auto& l : Heading()) out.push_back(l);
    out.insert(out.end(), {" ", "Lintrova COMPARE TOTALS AND STATISTICS SECTION", b[0], b[1], b[2], b[3], b[4], b[5], type});
    return out;
  }

  // The lines between the ruler and the blank line before the statistics
  // (or the result line without statistics).
  static Lines Body(const Lines& list) {
    std::size_t from = 0;
    while (from < list.size() && list[from].rfind("ID  ", 0) != 0) ++from;
    std::size_t to = from;
    while (to < list.size() && list[to] != "Lintrova COMPARE TOTALS AND STATISTICS SECTION") ++to;
    to = to < list.size() ? to - 4 : list.size() - 1;  // " ", the two file lines, " "
    return from < to ? Slice(list, from + 1, to) : Lines{};
  }

  // The statistics lines after "LISTING TYPE", up to the result line.
  static Lines AfterListingType(const Lines& list) {
    std::size_t from = 0;
    while (from < list.size() && list[from].rfind("LISTING TYPE = ", 0) != 0) ++from;
    return Slice(list, from + 1, list.empty() ? 0 : list.size() - 1);
  }

  static std::string Find(const Lines& list, const std::string& part) {
    for (const auto& l : list)
      if (l.find(part) != std::string::npos) return l;
    return "<no line holding \"" + part + "\">";
  }

  TempDir dir;
  FakeHost host;
  std::string result;
  Lines list2;

 private:
  std::string Stamped(const std::string& name, const std::string& bytes) {
    const std::string path = dir.Write(name, bytes);
    const struct timeval times[2] = {{kFileTime, 0}, {kFileTime, 0}};
    utimes(path.c_str(), times);
    return path;
  }
};

// --- Long -----------------------------------------------------------------

TEST_F(ListingTest, LongExampleWholeListing) {
  Files({"a", "b2", "c"}, {"a", "b", "c"});
  Lines expected = Heading();
  expected.push_back(kRulerRefs);
  // Written out in full once: the paired-change step lists the insert first.
  expected.push_back("    a" + Blanks(79) + " 00001              00001   1    ");
  expected.push_back("I - b2" + Blanks(78) + " 00002 INSERT(NEW)          1    ");
  expected.push_back("D - b" + Blanks(79) + "       DELETED(OLD) 00002   1    ");
  expected.push_back("    c" + Blanks(79) + " 00003              00003   1    ");
  for (const auto& l : Statistics(2, 0, 1, 1, 1, 3, 3, 2)) expected.push_back(l);
  expected.push_back(kDiffers);
  EXPECT_EQ(Run(), expected);
  EXPECT_TRUE(list2.empty());
  EXPECT_EQ(result, kDiffers);
}

TEST_F(ListingTest, NossLeavesOutStatisticsAndTheBlankBeforeThem) {
  Files({"a", "b2", "c"}, {"a", "b", "c"});
  host.Tick("Noss");
  const Lines list = Run();
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[6], Matched("c", 3, 3, 1));
  EXPECT_EQ(list[7], kDiffers);
}

// Line numbers are numbers in the whole file: a part compare from New line 3
// on lists New lines from 00003.
TEST_F(ListingTest, LineNumbersCountSkippedLines) {
  Files({"s1", "s2", "a", "b2", "c"}, {"a", "b", "c"});
  host.Tick("Pcmp");
  host.newTop = "3";
  EXPECT_EQ(Body(Run()), (Lines{Matched("a", 3, 1, 1), Inserted("b2", 4, 1), Deleted("b", 2, 1), Matched("c", 5, 3, 1)}));
}

// A listing type text that names no type: the Long walk without a context
// window, and the statistics name the first five characters.
TEST_F(ListingTest, UnknownListingTypeListsLikeLong) {
  Files({"a", "b2", "c"}, {"a", "b", "c"});
  host.listType = "Longer";
  const Lines list = Run();
  EXPECT_EQ(Body(list), (Lines{Matched("a", 1, 1, 1), Inserted("b2", 2, 1), Deleted("b", 2, 1), Matched("c", 3, 3, 1)}));
  EXPECT_EQ(Find(list, "LISTING TYPE"), "LISTING TYPE = Longe  OPTIONS = None  LONGEST LINE = 2      ");
}

// The text field of every length around its width: padded to 80, or cut.
TEST_F(ListingTest, TextFieldOfEveryLength) {
  Lines texts;
  for (std::size_t length = 0; length <= 90; ++length)
    texts.push_back(std::string(length, static_cast<char>('a' + length % 26)));
  Files(texts, {"zzz"});
  host.listType = "Long";
  Lines expected;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const auto n = static_cast<int32_t>(k + 1);
    const std::string field = texts[k].substr(0, 80);
    expected.push_back(k == 0 ? Inserted(field, n, static_cast<int32_t>(texts.size())) : Inserted(field, n));
  }
  expected.push_back(Deleted("zzz", 1, 1));
  EXPECT_EQ(Body(Run()), expected);
}

TEST_F(ListingTest, FullSourceLines) {
  {
    SCOPED_TRACE("no line longer than 80");
    Files({"a", "b2", "c"}, {"a", "b", "c"});
    host.Tick("Fscl");
    const Lines expected = {kRuler, "    a", "I - b2", "D - b", "    c"};
    EXPECT_EQ(Slice(Run(), 2, 7), expected);
  }
  {
    SCOPED_TRACE("a line of 130 characters");
    host = FakeHost{};
    host.Tick("Fscl");
    const std::string wide(130, 'w');
    Files({"a", wide, "c"}, {"a", "c"});
    const Lines list = Run();
    const Lines expected = {kRuler + "----+----9----+----10---+----11---+----12---+---", "    a",
                            "I - " + wide.substr(0, 128), "    c"};
    EXPECT_EQ(Slice(list, 2, 6), expected);
    EXPECT_EQ(list[2].size(), 132u);
  }
}

// The ruler's full-source tail depends on the longest line read when the
// heading is written, after the first listed set; a long line in a later set
// does not add it.
TEST_F(ListingTest, FullSourceRulerFromFirstListedSet) {
  Lines newLines = Numbered("u", 1, 150);
  newLines[139] = std::string(100, 'w');
  Files(newLines, Numbered("u", 1, 150));
  host.Tick("Fscl");
  host.setLines = 100;
  const Lines list = Run();
  EXPECT_EQ(list[2], kRuler);
  EXPECT_EQ(Find(list, "LISTING TYPE"), "LISTING TYPE = Long  OPTIONS = None  LONGEST LINE = 100    ");
}

// Sets without differences listed as Long hold identical lines: with Xtab
// their TABs are expanded and every pair is matched, none reformatted.
TEST_F(ListingTest, IdenticalSetsWithTabsListedAsMatched) {
  Lines lines;
  for (int32_t k = 1; k <= 150; ++k) lines.push_back("k\t" + std::to_string(k));
  Files(lines, lines);
  host.Tick("Xtab");
  host.setLines = 100;
  const Lines list = Run();
  const Lines body = Body(list);
  ASSERT_EQ(body.size(), 150u);
  // "    k" is five characters: the TAB (width 4) gives three blanks.
  EXPECT_EQ(body[0], "    k   1" + Blanks(77) + " 00001              00001   100  ");
  EXPECT_EQ(body[120], "    k   121" + Blanks(75) + " 00121              00121");
  for (const auto& l : body) EXPECT_EQ(l.substr(0, 4), "    ") << l;
  EXPECT_EQ(Find(list, " Reformatted Lines "), "      0 Reformatted Lines               0 Paired Changes (Refm+Paired Ins/Del)");
}

// A New line "a = 1" paired with Old "a=1" is reformatted; Lorl adds the Old
// line, Sbsl puts the two sides beside each other.
TEST_F(ListingTest, ReformattedPairWithLorlAndSbsl) {
  const std::string rn = ReformNew("a = 1", 2, 2, 1), ro = ReformOld("a=1", 2);
  const std::string x = Matched("x", 1, 1, 1), y = Matched("y", 3, 3, 1);
  struct Case {
    std::vector<std::string> ticks;
    Lines body1, body2;
  };
  const Case cases[] = {
      {{}, {x, rn, y}, {}},
      {{"Lorl"}, {x, rn, ro, y}, {}},
      {{"Sbsl"}, {x, rn, y}, {x, " ", y}},
      {{"Sbsl", "Lorl"}, {x, rn, y}, {x, ro, y}},
  };
  for (const Case& c : cases) {
    std::string ticks;
    for (const auto& t : c.ticks) ticks += t + " ";
    SCOPED_TRACE("options: " + ticks);
    host = FakeHost{};
    Files({"x", "a = 1", "y"}, {"x", "a=1", "y"});
    for (const auto& t : c.ticks) host.Tick(t);
    const Lines list1 = Run();
    EXPECT_EQ(Body(list1), c.body1);
    EXPECT_EQ(Body(list2), c.body2);
    if (!list2.empty()) {
      // Side by side, every row of the heading, the listing and the
      // statistics stands in both lists.
      ASSERT_EQ(list1.size(), list2.size());
      EXPECT_EQ(Slice(list1, 0, 3), Slice(list2, 0, 3));
      const std::size_t stats = list1.size() - 13;  // " ", the section, the result line
      EXPECT_EQ(list1[stats], " ");
      EXPECT_EQ(Slice(list1, stats, list1.size()), Slice(list2, stats, list2.size()));
    }
  }
}

// Later pairs of a reformat run take the short forms.
TEST_F(ListingTest, ReformatRunOfTwo) {
  Files({"a = 1", "b = 2", "c"}, {"a=1", "b=2", "c"});
  host.Tick("Lorl");
  EXPECT_EQ(Body(Run()), (Lines{ReformNew("a = 1", 1, 1, 2), ReformOld("a=1", 1),
                                "RN- " + Pad("b = 2") + " 00002 REFORM       00002",
                                "RO- " + Pad("b=2") + " 00002 REFORM       00002", Matched("c", 3, 3, 1)}));
}

TEST_F(ListingTest, RovrListsReformattedPairAsMatched) {
  Files({"x", "a = 1", "y"}, {"x", "a=1", "y"});
  host.Tick("Rovr");
  const Lines list = Run();
  EXPECT_EQ(Body(list), (Lines{Matched("x", 1, 1, 3), Matched("a = 1", 2, 2), Matched("y", 3, 3)}));
  EXPECT_EQ(Find(list, " Reformatted Lines "), "      0 Reformatted Lines               0 Paired Changes (Refm+Paired Ins/Del)");
}

// Two reformatted pairs whose Old lines are not next to each other are two
// runs, with the deleted Old line listed between them.
TEST_F(ListingTest, ReformatRunBrokenByDeletedOldLine) {
  Files({"a = 1", "b = 2"}, {"a=1", "zzz", "b=2"});
  EXPECT_EQ(Body(Run()), (Lines{ReformNew("a = 1", 1, 1, 1), Deleted("zzz", 2, 1), ReformNew("b = 2", 2, 3, 1)}));
}

// The balancing example: one matched line, three inserted and two deleted
// lines that are not paired, one matched line.
TEST_F(ListingTest, SideBySideBalancesWithBlankRows) {
  Files({"m1", "i1", "i2", "i3", "m2"}, {"m1", "d1", "d2", "m2"});
  host.Tick("Sbsl");
  const Lines list1 = Run();
  EXPECT_EQ(Body(list1), (Lines{Matched("m1", 1, 1, 1), Inserted("i1", 2, 3), Inserted("i2", 3), Inserted("i3", 4),
                                Matched("m2", 5, 4, 1)}));
  EXPECT_EQ(Body(list2), (Lines{Matched("m1", 1, 1, 1), Deleted("d1", 2, 2), Deleted("d2", 3), " ", Matched("m2", 5, 4, 1)}));
  EXPECT_EQ(list1.size(), list2.size());
  EXPECT_EQ(Find(list1, " Number Of Line Matches "), Find(list2, " Number Of Line Matches "));
  // Three inserts opposite two deletes: two of them are paired changes.
  EXPECT_EQ(Find(list1, " New File Line Insertions "), "      3 New File Line Insertions        1 Non-Paired Inserts (Ins Paired-Chg)");
}

// --- cleanup of listing lines ----------------------------------------------

// With Xtab a TAB from character 5 on becomes blanks up to the next multiple
// of the tab width; the rest of the line moves right and is cut at 132.
TEST_F(ListingTest, XtabExpandsTabsAndCutsAt132) {
  Files(Lines{"a\tb", "c", "\t\t\t\tz"}, Lines{"c"});
  host.Tick("Xtab");
  host.xtab = " 8";
  const Lines body = Body(Run());
  ASSERT_EQ(body.size(), 3u);
  // "I - a" is five characters: the TAB at position 5 gives three blanks.
  EXPECT_EQ(body[0], "I - a   b" + Blanks(77) + " 00001 INSERT(NEW)          1    ");
  EXPECT_EQ(body[1], Matched("c", 2, 1, 1));
  // TABs at 4, 8, 16 and 24 give 4 + 8 + 8 + 8 blanks.
  EXPECT_EQ(body[2], ("I - " + Blanks(28) + "z" + Blanks(75) + " 00003 INSERT(NEW)          1    ").substr(0, 132));
  EXPECT_EQ(body[2].size(), 132u);
}

// Control characters from character 5 on show as "." (or the Subc
// character); bytes 127 and above stay. The heading and statistics file
// lines are not cleaned.
TEST_F(ListingTest, ControlCharactersInListingLinesOnly) {
  const std::string name = "form\ffeed.txt";
  for (const bool subc : {false, true}) {
    SCOPED_TRACE(subc ? "Subc" : "no Subc");
    host = FakeHost{};
    Files("ab\fc\x01\x7f\xc9\n", "zz\n", name);
    if (subc) {
      host.Tick("Subc");
      host.subc = "\"#\"";
    }
    const Lines list = Run();
    const std::string r = subc ? "#" : ".";
    EXPECT_EQ(Body(list), (Lines{Inserted("ab" + r + "c" + r + "\x7f\xc9", 1, 1), Deleted("zz", 1, 1)}));
    EXPECT_EQ(list[0], "New File = " + host.newName + "  " + kDate);
    EXPECT_NE(host.newName.find('\f'), std::string::npos);
    EXPECT_EQ(Find(Slice(list, 3, list.size()), "New File = "), list[0]);
  }
}

// --- Chng context window ---------------------------------------------------

struct ChngCase {
  const char* name;
  int32_t before, between, after;  // unchanged lines; between < 0: one change only
  Lines (*expected)();
};

// Unchanged lines u1, u2, ...; each change is an inserted line "CHANGE<k>".
Lines ChngNew(const ChngCase& c) {
  Lines out = Numbered("u", 1, c.before);
  out.push_back("CHANGE1");
  int32_t next = c.before + 1;
  if (c.between >= 0) {
    for (int32_t k = 0; k < c.between; ++k) out.push_back("u" + std::to_string(next++));
    out.push_back("CHANGE2");
  }
  for (int32_t k = 0; k < c.after; ++k) out.push_back("u" + std::to_string(next++));
  return out;
}

void PrintTo(const ChngCase& c, std::ostream* os) { *os << c.name; }

class ChngWindowTest : public ListingTest, public ::testing::WithParamInterface<ChngCase> {};

TEST_P(ChngWindowTest, Lists) {
  const ChngCase& c = GetParam();
  const Lines newLines = ChngNew(c);
  const int32_t unchanged = c.before + std::max(c.between, 0) + c.after;
  Files(newLines, Numbered("u", 1, unchanged));
  host.listType = "Chng";
  EXPECT_EQ(Body(Run()), c.expected());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChngWindowTest,
    ::testing::Values(
        // 14 lines before the change are dropped without a "not shown" line.
        ChngCase{"OneChangeInForty", 20, -1, 20,
                 [] {
                   Lines e;
                   for (int32_t k = 15; k <= 20; ++k) e.push_back(Matched("u" + std::to_string(k), k, k));
                   e.push_back(Inserted("CHANGE1", 21, 1));
                   e.push_back(Matched("u21", 22, 21, 20));
                   for (int32_t k = 22; k <= 26; ++k) e.push_back(Matched("u" + std::to_string(k), k + 1, k));
                   e.push_back(NotShown(14));
                   return e;
                 }},
        ChngCase{"ChangesThirteenApart", 20, 13, 17,
                 [] {
                   Lines e;
                   for (int32_t k = 15; k <= 20; ++k) e.push_back(Matched("u" + std::to_string(k), k, k));
                   e.push_back(Inserted("CHANGE1", 21, 1));
                   e.push_back(Matched("u21", 22, 21, 13));
                   for (int32_t k = 22; k <= 26; ++k) e.push_back(Matched("u" + std::to_string(k), k + 1, k));
                   e.push_back(NotShown(1));
                   for (int32_t k = 28; k <= 33; ++k) e.push_back(Matched("u" + std::to_string(k), k + 1, k));
                   e.push_back(Inserted("CHANGE2", 35, 1));
                   e.push_back(Matched("u34", 36, 34, 17));
                   for (int32_t k = 35; k <= 39; ++k) e.push_back(Matched("u" + std::to_string(k), k + 2, k));
                   e.push_back(NotShown(11));
                   return e;
                 }},
        ChngCase{"ChangesSevenApart", 3, 7, 2,
                 [] {
                   Lines e;
                   for (int32_t k = 1; k <= 3; ++k)
                     e.push_back(k == 1 ? Matched("u1", 1, 1, 3) : Matched("u" + std::to_string(k), k, k));
                   e.push_back(Inserted("CHANGE1", 4, 1));
                   e.push_back(Matched("u4", 5, 4, 7));
                   for (int32_t k = 5; k <= 10; ++k) e.push_back(Matched("u" + std::to_string(k), k + 1, k));
                   e.push_back(Inserted("CHANGE2", 12, 1));
                   e.push_back(Matched("u11", 13, 11, 2));
                   e.push_back(Matched("u12", 14, 12));
                   return e;
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// The last compare set always counts as differing, and once a set differs
// every later one is matched and listed: a Chng listing of identical files
// gets its heading, and the window counts the unchanged lines of every set.
TEST_F(ListingTest, ChngCountsUnchangedLinesOfEverySet) {
  {
    SCOPED_TRACE("identical files");
    Files({"a", "b", "c"}, {"a", "b", "c"});
    host.listType = "Chng";
    const Lines list = Run();
    Lines expected = Heading();
    expected.push_back(kRulerRefs);
    for (const auto& l : Statistics(3, 0, 0, 0, 0, 3, 3, 1)) expected.push_back(l);
    expected.push_back(" INFORM01: The processed files compare as equivalent files. ");
    EXPECT_EQ(list, expected);
  }
  {
    SCOPED_TRACE("a change in the first of three sets");
    host = FakeHost{};
    Files(Cat({Numbered("u", 1, 4), {"CHANGE"}, Numbered("u", 5, 250)}), Numbered("u", 1, 250));
    host.listType = "Chng";
    host.setLines = 100;
    const Lines body = Body(Run());
    ASSERT_EQ(body.size(), 12u);
    EXPECT_EQ(body[4], Inserted("CHANGE", 5, 1));
    EXPECT_EQ(body[11], NotShown(240));
  }
}

// A leading set without differences is not listed by Chng or Delta: the
// context before a change starts with the set that holds it, and Delta
// carries the set's lines into the first counts line.
TEST_F(ListingTest, LeadingIdenticalSetIsNotListed) {
  const Lines newLines = Cat({Numbered("u", 1, 102), {"X"}, Numbered("u", 103, 200)});
  {
    SCOPED_TRACE("Chng");
    Files(newLines, Numbered("u", 1, 200));
    host.listType = "Chng";
    host.setLines = 100;
    const Lines list = Run();
    // Set 2 ends behind its block u103..u199; u200 is read again as set 3.
    Lines expected = {Matched("u101", 101, 101, 2), Matched("u102", 102, 102), Inserted("X", 103, 1),
                      Matched("u103", 104, 103, 97)};
    for (int32_t k = 104; k <= 108; ++k) expected.push_back(Matched("u" + std::to_string(k), k + 1, k));
    expected.push_back(NotShown(92));
    EXPECT_EQ(Body(list), expected);
    EXPECT_EQ(Find(list, " Number Of Line Matches "),
              "    200 Number Of Line Matches          1 Total Changes (Paired+NonPaired Chg) ");
  }
  {
    SCOPED_TRACE("Delta");
    host = FakeHost{};
    Files(newLines, Numbered("u", 1, 200));
    host.listType = "Delta";
    host.setLines = 100;
    EXPECT_EQ(Body(Run()), (Lines{"   MATCH = 102  " " INS = 1    " + Blanks(24), Inserted("X", 103, 1),
                                  "   MATCH = 98   " + Blanks(36)}));
  }
}

TEST_F(ListingTest, LongListsIdenticalFilesAsMatched) {
  Files({"a", "b", "c"}, {"a", "b", "c"});
  const Lines list = Run();
  EXPECT_EQ(Slice(list, 0, 6),
            Cat({Heading(), {kRulerRefs, Matched("a", 1, 1, 3), Matched("b", 2, 2), Matched("c", 3, 3)}}));
}

// --- Delta and Ovsum --------------------------------------------------------

TEST_F(ListingTest, DeltaExampleWithStatistics) {
  Files({"a", "b", "x", "c"}, {"a", "b", "c"});
  host.listType = "Delta";
  Lines expected = Heading();
  expected.push_back(kRulerRefs);
  expected.push_back("   MATCH = 2    " " INS = 1    " + Blanks(24));
  expected.push_back("I - x" + Blanks(79) + " 00003 INSERT(NEW)          1    ");
  expected.push_back("   MATCH = 1    " + Blanks(36));
  expected.push_back(" ");
  for (const auto& l : Heading()) expected.push_back(l);
  for (const char* l : {" ", "Lintrova COMPARE TOTALS AND STATISTICS SECTION",
                        "      3 Number Of Line Matches          1 Total Changes (Paired+NonPaired Chg) ",
                        "      0 Reformatted Lines               0 Paired Changes (Refm+Paired Ins/Del)",
                        "      1 New File Line Insertions        1 Non-Paired Inserts (Ins Paired-Chg)",
                        "      0 Old File Line Deletions         0 Non-Paired Deletes (Del Paired-Chg)",
                        "      4 New File Lines Processed ", "      3 Old File Lines Processed ",
                        "LISTING TYPE = Delta  OPTIONS = None  LONGEST LINE = 1      "})
    expected.push_back(l);
  expected.push_back(kDiffers);
  const Lines list = Run();
  EXPECT_EQ(list, expected);
  EXPECT_EQ(list[3].size(), 52u);
}

struct DeltaCase {
  const char* name;
  Lines newLines, oldLines;
  std::vector<std::string> ticks;
  Lines body;
  std::string pairedLine;  // the "Reformatted Lines" statistics line, with the paired changes
};

void PrintTo(const DeltaCase& c, std::ostream* os) { *os << c.name; }

class DeltaGroupTest : public ListingTest, public ::testing::WithParamInterface<DeltaCase> {};

TEST_P(DeltaGroupTest, Lists) {
  const DeltaCase& c = GetParam();
  Files(c.newLines, c.oldLines);
  host.listType = "Delta";
  for (const auto& t : c.ticks) host.Tick(t);
  const Lines list = Run();
  EXPECT_EQ(Body(list), c.body);
  EXPECT_EQ(Find(list, " Reformatted Lines "), c.pairedLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeltaGroupTest,
    ::testing::Values(
        // Two inserts against two deletes: interleaved, two paired changes.
        DeltaCase{"TwoAgainstTwo",
                  {"a", "x1", "x2", "c"},
                  {"a", "y1", "y2", "c"},
                  {},
                  {"   MATCH = 1    " " INS = 2    " " DEL = 2    " + Blanks(12), Inserted("x1", 2, 2), Deleted("y1", 2, 2),
                   Inserted("x2", 3), Deleted("y2", 3), "   MATCH = 1" + Blanks(40)},
                  "      0 Reformatted Lines               2 Paired Changes (Refm+Paired Ins/Del)"},
        // Three inserts against one delete: inserts first, one paired change.
        DeltaCase{"ThreeAgainstOne",
                  {"a", "x1", "x2", "x3", "c"},
                  {"a", "y1", "c"},
                  {},
                  {"   MATCH = 1    " " INS = 3    " " DEL = 1    " + Blanks(12), Inserted("x1", 2, 3), Inserted("x2", 3),
                   Inserted("x3", 4), Deleted("y1", 2, 1), "   MATCH = 1" + Blanks(40)},
                  "      0 Reformatted Lines               1 Paired Changes (Refm+Paired Ins/Del)"},
        DeltaCase{"ReformattedWithLorl",
                  {"a", "b = 2", "c"},
                  {"a", "b=2", "c"},
                  {"Lorl"},
                  {"   MATCH = 1    " + Blanks(24) + " RFM = 1    ", ReformNew("b = 2", 2, 2, 1), ReformOld("b=2", 2),
                   "   MATCH = 1" + Blanks(40)},
                  "      1 Reformatted Lines               1 Paired Changes (Refm+Paired Ins/Del)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unchanged lines at the end of a set that is not the last are carried into
// the next counts line, here over two more sets.
TEST_F(ListingTest, DeltaCarriesMatchesAcrossSets) {
  Files(Cat({Numbered("u", 1, 10), {"X"}, Numbered("u", 11, 250)}), Numbered("u", 1, 250));
  host.listType = "Delta";
  host.setLines = 100;
  EXPECT_EQ(Body(Run()), (Lines{"   MATCH = 10   " " INS = 1    " + Blanks(24), Inserted("X", 11, 1),
                                "   MATCH = 240  " + Blanks(36)}));
}

// With Sbsl each counts line stands on the same row of both lists.
TEST_F(ListingTest, DeltaSideBySide) {
  Files({"a", "x1", "x2", "x3", "c"}, {"a", "y1", "c"});
  host.listType = "Delta";
  host.Tick("Sbsl");
  const Lines list1 = Run();
  const std::string head = "   MATCH = 1    " " INS = 3    " " DEL = 1    " + Blanks(12);
  const std::string tail = "   MATCH = 1" + Blanks(40);
  EXPECT_EQ(Body(list1), (Lines{head, Inserted("x1", 2, 3), Inserted("x2", 3), Inserted("x3", 4), tail}));
  EXPECT_EQ(Body(list2), (Lines{head, Deleted("y1", 2, 1), " ", " ", tail}));
  EXPECT_EQ(list1.size(), list2.size());
}

// Ovsum lists nothing: the statistics section is the whole listing, with the
// totals of a Delta run of the same files.
TEST_F(ListingTest, OvsumIsTheStatisticsSectionAlone) {
  const Lines newLines = {"a", "b = 2", "x1", "x2", "c", "n1", "d"}, oldLines = {"a", "b=2", "y1", "c", "d", "o1"};
  Files(newLines, oldLines);
  host.listType = "Delta";
  const Lines delta = Run();
  host = FakeHost{};
  Files(newLines, oldLines);
  host.listType = "Ovsum";
  const Lines ovsum = Run();
  ASSERT_GE(ovsum.size(), 12u);
  EXPECT_EQ(ovsum[0], "New File = " + host.newName + "  " + kDate);
  EXPECT_EQ(ovsum[2], " ");
  EXPECT_EQ(ovsum[3], "Lintrova COMPARE TOTALS AND STATISTICS SECTION");
  // The count lines and the lines-processed lines as in the Delta run.
  const std::size_t d = delta.size() - 8;
  EXPECT_EQ(Slice(ovsum, 4, 10), Slice(delta, d, d + 6));
  EXPECT_EQ(ovsum[10], "LISTING TYPE = Ovsum  OPTIONS = None  LONGEST LINE = 5      ");
  EXPECT_EQ(ovsum.size(), 12u);
  EXPECT_EQ(ovsum[11], kDiffers);
}

// --- statistics ---------------------------------------------------------------

struct StatisticsCase {
  const char* name;
  std::string newBytes, oldBytes;
  void (*setUp)(FakeHost&);
  Lines afterListingType;  // the lines between "LISTING TYPE" and the result line
  std::string processedLine = "";  // the New "Lines Processed" line, when it matters
};

void PrintTo(const StatisticsCase& c, std::ostream* os) { *os << c.name; }

class StatisticsTest : public ListingTest, public ::testing::WithParamInterface<StatisticsCase> {};

TEST_P(StatisticsTest, Lines) {
  const StatisticsCase& c = GetParam();
  Files(c.newBytes, c.oldBytes);
  c.setUp(host);
  const Lines list = Run();
  EXPECT_EQ(AfterListingType(list), c.afterListingType);
  if (!c.processedLine.empty()) {
    EXPECT_EQ(Find(list, "New File Lines Processed"), c.processedLine);
  }
}

std::string LinesOf(int32_t count, int32_t width) {
  std::string b;
  for (int32_t k = 1; k <= count; ++k) {
    std::string l = "line " + std::to_string(k) + " ";
    b += l + std::string(static_cast<std::size_t>(width) - l.size(), 'c') + "\n";
  }
  return b;
}

// 100 lines: 5 C++ comment lines and 2 lines with a trailing comment.
std::string WithComments() {
  std::string b;
  for (int32_t k = 1; k <= 100; ++k) {
    if (k % 20 == 0)
      b += "// note " + std::to_string(k) + "\n";
    else if (k == 7 || k == 8)
      b += "x = " + std::to_string(k) + "; // note\n";
    else
      b += "x = " + std::to_string(k) + ";\n";
  }
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatisticsTest,
    ::testing::Values(
        StatisticsCase{"CompareColumnsToEol", LinesOf(5, 72), LinesOf(4, 40),
                       [](FakeHost& h) {
                         h.Tick("Ccol");
                         h.ccolStart = "10";
                         h.ccolStop = "EOL";
                       },
                       {"Compare Columns (10:72) Max-Comp-Len = 63"}},
        StatisticsCase{"CompareColumnsBeyondLongest", LinesOf(5, 100), LinesOf(4, 20),
                       [](FakeHost& h) {
                         h.Tick("Ccol");
                         h.ccolStart = "5";
                         h.ccolStop = "200";
                       },
                       {"Compare Columns (5:200) Max-Comp-Len = 96"}},
        // Part compare, then the compare set size the user gave.
        StatisticsCase{"PartCompareAndSetSize", LinesOf(30, 12), LinesOf(20, 12),
                       [](FakeHost& h) {
                         h.Tick("Pcmp");
                         h.newTop = "10";
                         h.newBottom = "EOD";
                         h.setLines = 100;
                       },
                       {"New Part Compare (10:Eod)", "Old Part Compare (1:Eod)", "Compare Set Size = 100 Lines"}},
        StatisticsCase{"AllLinesInOneSet", "a\nb\n", "a\n", [](FakeHost& h) { h.setLines = 0; },
                       {"Compare Set Size = All Lines"}},
        StatisticsCase{"PrematureEofEndsNewFile", "a\nb\x1a\nc\n", "a\nb\nc\n", [](FakeHost&) {},
                       {" WARN02: New file EOF char(26) prematurely terminated text input."}},
        StatisticsCase{"PrematureEofKeptWithIeof", "a\nb\x1a\nc\n", "a\nb\nc\n", [](FakeHost& h) { h.Tick("Ieof"); },
                       {" WARN01: \"Ieof\" opt allowed premature new file EOF char (26) to be ignored."}},
        StatisticsCase{"PrematureEofInOldFile", "a\n", "a\x1a" "b\n", [](FakeHost&) {},
                       {" WARN02: Old file EOF char(26) prematurely terminated text input."}},
        StatisticsCase{"PrematureEofInOldFileWithIeof", "a\n", "a\x1a" "b\n", [](FakeHost& h) { h.Tick("Ieof"); },
                       {" WARN01: \"Ieof\" opt allowed premature old file EOF char(26) to be ignored."}},
        // Lines shorter than the start column are comments, and counted.
        StatisticsCase{"LinesShorterThanStartColumn", "abc\n" + LinesOf(2, 20), LinesOf(2, 20) + "xy\n",
                       [](FakeHost& h) {
                         h.Tick("Ccol");
                         h.ccolStart = "10";
                       },
                       {"Compare Columns (10:20) Max-Comp-Len = 11",
                        " WARN01: \"CCOL\" start value < some line lengths. NLns(1) OLns(1) treated as comments."},
                       "      2 New File Lines Processed        1 New Dp/Cmt + 0 Part New Dp/Comments"},
        StatisticsCase{"DpCounts", WithComments(), WithComments(), [](FakeHost& h) { h.dpIndex = 6; },  // Dcpp
                       {},
                       "     95 New File Lines Processed        5 New Dp/Cmt + 2 Part New Dp/Comments"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListingTest, DpLinesListedWithTheirNumber) {
  Files(WithComments(), WithComments());
  host.dpIndex = 6;  // Dcpp
  const Lines body = Body(Run());
  ASSERT_EQ(body.size(), 100u);
  // Dp lines do not break a matched run; matched lines keep their comments.
  EXPECT_EQ(body[0], Matched("x = 1;", 1, 1, 95));
  EXPECT_EQ(body[6], Matched("x = 7; // note", 7, 7));
  EXPECT_EQ(body[19], "    " + Pad("// note 20") + " 00020 DPLINE(NEW) ");
  EXPECT_EQ(body[20], Matched("x = 21;", 21, 21));
}

// --- a result list that is full -------------------------------------------------

// A list that refuses a line: one message naming the lines held, nothing
// stored after it but the result line.
TEST_F(ListingTest, FullResultListStopsTheListing) {
  Files({"a", "b2", "c"}, {"a", "b", "c"});
  const Lines full = Run();
  ASSERT_EQ(full.size(), 20u);
  for (const std::size_t capacity : {1u, 5u, 8u, 12u, 18u}) {
    SCOPED_TRACE("capacity " + std::to_string(capacity));
    host = FakeHost{};
    Files({"a", "b2", "c"}, {"a", "b", "c"});
    host.list1.SetCapacity(capacity);
    const Lines list = Run();
    Lines expected = Slice(full, 0, capacity);
    expected.push_back(kDiffers);
    EXPECT_EQ(list, expected);
    const std::string message = "Results exceeded StingList maximum number of " + std::to_string(capacity) +
                                ".\r\nOutput results prematurely suspended.";
    EXPECT_EQ(host.messages, Lines{message});
    ASSERT_FALSE(host.messages.empty());
    EXPECT_LE(host.messages[0].size(), 120u);
  }
  {
    SCOPED_TRACE("full in the first of three compare sets");
    host = FakeHost{};
    Files(Cat({{"X"}, Numbered("u", 1, 250)}), Numbered("u", 1, 250));
    host.setLines = 100;
    host.list1.SetCapacity(10);
    const Lines list = Run();
    EXPECT_EQ(list.size(), 11u);
    EXPECT_EQ(list.back(), kDiffers);
    EXPECT_EQ(host.messages.size(), 1u);
    // No further set is read.
    for (const auto& s : host.statuses) EXPECT_EQ(s.find("Reading Data File(2)"), std::string::npos) << s;
  }
}

// File lines in the heading and the statistics are cut at 132 characters.
TEST_F(ListingTest, LongFileNamesCutAt132) {
  Files("a\n", "b\n", std::string(150, 'n'));
  const Lines list = Run();
  const std::string full = "New File = " + host.newName + "  " + kDate;
  ASSERT_GT(full.size(), 132u);
  EXPECT_EQ(list[0], full.substr(0, 132));
  EXPECT_EQ(Find(Slice(list, 3, list.size()), "New File = "), full.substr(0, 132));
}

}  // namespace
}  // namespace lintrova::test
