// Don't-process filtering seen from the outside: what a Long listing shows
// for Dp and part-Dp lines and what the statistics count for them. A line is
// classified once, while its compare set is processed, from the scan state the
// file's previous line left (as if each file were read once from its first
// line); the listing shows a matched line with its comments and an inserted or
// deleted one with its comment part blanked, and never classifies a line anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/dp_recognisers.h"
#include "fake_host.h"

namespace lintrova::test {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// The value goes to the host as dpIndex and also indexes kDpNames, so both lists must keep the
// same order. The loops that try each option run from kDsem to kDudc; an entry added after kDudc
// would be left out of them.
enum Dp { kNone = 0, kDsem, kDrem, kDblk, kDdlc, kDdl2, kDcpp, kDvbc, kDhtm, kDcob, kDudc };
// Indexed by a Dp value and used only to label failures, so a missing name would read past the end
// of the array.
const char* const kDpNames[] = {"none", "Dsem", "Drem", "Dblk", "Ddlc", "Ddl2",
                                "Dcpp", "Dvbc", "Dhtm", "Dcob", "Dudc"};

std::string Blanks(std::size_t n) { return std::string(n, ' '); }
// The result has exactly 80 characters: a longer text is cut, a shorter one filled with blanks.
// That keeps the columns behind it fixed: a four-character flag, 80 of text and one blank put the
// first line number at index 85, where CheckProperty reads it.
std::string Pad(const std::string& text) { return text.size() >= 80 ? text.substr(0, 80) : text + Blanks(80 - text.size()); }
std::string Num(int32_t v) {
  char b[16];
  // The precision fills with leading zeros to at least five digits, so 7 gives "00007". NumberAt
  // depends on this form.
  std::snprintf(b, sizeof b, "%.5d", v);
  return b;
}
std::string Len(int32_t v) {
  char b[16];
  // Left-aligned and filled to five characters, so 7 gives "7" and four blanks. Those trailing
  // blanks are part of the expected line.
  std::snprintf(b, sizeof b, "%-5d", v);
  return b;
}

// The report line forms.
std::string M(const std::string& t, int32_t n, int32_t o) { return "    " + Pad(t) + " " + Num(n) + "              " + Num(o); }
// The form with a run length belongs to the first line of a run of matched lines; the following
// lines of the run use the form without it. Dp lines listed in between neither end the run nor
// count in it, so "a", a Dp line and "b" give a run of 2.
std::string M(const std::string& t, int32_t n, int32_t o, int32_t run) { return M(t, n, o) + "   " + Len(run); }
std::string I(const std::string& t, int32_t n) { return "I - " + Pad(t) + " " + Num(n) + " INSERT"; }
// Only the first line of an insert run is marked "(NEW)" and carries the number of inserted lines.
// Dp lines inside the run are not counted.
std::string I(const std::string& t, int32_t n, int32_t run) { return I(t, n) + "(NEW)          " + Len(run); }
// The New number column stays blank. The 20 characters after the text put the Old number at index
// 104, the same place as on a matched line.
std::string D(const std::string& t, int32_t o) { return "D - " + Pad(t) + "       DELETED      " + Num(o); }
std::string D(const std::string& t, int32_t o, int32_t run) {
  return "D - " + Pad(t) + "       DELETED(OLD) " + Num(o) + "   " + Len(run);
}
std::string RN(const std::string& t, int32_t n, int32_t o, int32_t run) {
  // The first line of a run of reformatted pairs. A reformatted pair ends a run of plain matches
  // and the other way round, so each kind carries its own run length.
  return "RN- " + Pad(t) + " " + Num(n) + " REFORM(NEW)  " + Num(o) + "   " + Len(run);
}
std::string RN(const std::string& t, int32_t n, int32_t o) { return "RN- " + Pad(t) + " " + Num(n) + " REFORM       " + Num(o); }
// The Old number stands in both number columns, so the one at index 85 is an Old number here,
// unlike on the other lines with a number there.
std::string RO(const std::string& t, int32_t o) { return "RO- " + Pad(t) + " " + Num(o) + " REFORM(OLD)  " + Num(o); }
// A matched line also starts with four blanks; the word at index 91 is what tells the two apart.
// No Old number follows, as a Dp line has no partner.
std::string DP(const std::string& t, int32_t n) { return "    " + Pad(t) + " " + Num(n) + " DPLINE(NEW) "; }

// The two "Lines Processed" lines with a Dp option in force.
std::string NewCounts(int32_t processed, int32_t dp, int32_t part) {
  // The processed count leaves out Dp lines but includes part-Dp lines. A New file of five lines
  // with two Dp lines and one part-Dp line gives 3, 2 and 1.
  char b[160];
  std::snprintf(b, sizeof b, "%7d New File Lines Processed  %7d New Dp/Cmt + %d Part New Dp/Comments", processed, dp, part);
  return b;
}
std::string OldCounts(int32_t processed, int32_t dp, int32_t part) {
  char b[160];
  std::snprintf(b, sizeof b, "%7d Old File Lines Processed  %7d Old Dp/Cmt + %d Part Old Dp/Comments", processed, dp, part);
  return b;
}

std::string Bytes(const Lines& lines) {
  // Each line gets a line end, the last one too, and an empty string becomes an empty line. A test
  // that needs a file without a final line end has to call RunBytes itself.
  std::string b;
  for (const auto& l : lines) b += l + "\n";
  return b;
}

// The settings of one run. The defaults suit the small tables: no compare columns ticked, and a
// compare set large enough to hold either file whole.
struct Options {
  int dp = kNone;
  // Names of the options to switch on, handed one by one to FakeHost::Tick.
  Lines ticks;
  std::string udc = "#";
  // With "Yes" a line that has text before the comment character becomes a part-Dp line; with "No"
  // it stays an ordinary line.
  std::string udcPart = "No";
  // The tests pair these with the Ccol tick. The tick matters even with these defaults, which span
  // the whole line: BlankLines shows that blank lines then stop being Dp lines.
  std::string ccolStart = "1", ccolStop = "EOL";
  int32_t setLines = 7999;
};

// The listing split into lines, and the result text that RunCompare fills in.
struct Outcome {
  Lines list;
  std::string result;
};

Outcome RunBytes(const Options& opt, const std::string& newBytes, const std::string& oldBytes) {
  // Declared first and so destroyed last, after the host and the run that work with the paths in
  // it.
  TempDir dir;
  FakeHost host;
  host.newName = dir.Write("new.txt", newBytes);
  host.oldName = dir.Write("old.txt", oldBytes);
  host.dpIndex = opt.dp;
  for (const auto& t : opt.ticks) host.Tick(t);
  host.udc = opt.udc;
  host.udcPart = opt.udcPart;
  host.ccolStart = opt.ccolStart;
  host.ccolStop = opt.ccolStop;
  host.setLines = opt.setLines;
  // All settings are in the host before the run is built on it, so it makes no difference which
  // step reads them.
  CompareRun run(host);
  Outcome out;
  RunCompare(run, out.result);
  // The listing is taken only after RunCompare has returned, when both the body and the statistics
  // are in it.
  out.list = FakeHost::Lines(host.list1);
  return out;
}

Outcome RunLines(const Options& opt, const Lines& newLines, const Lines& oldLines) {
  return RunBytes(opt, Bytes(newLines), Bytes(oldLines));
}

// The listed lines: after the ruler, up to the blank line before the
// statistics.
Lines Body(const Lines& list) {
  // The ruler is the first line that starts with "ID  "; if there is none, the index ends at the
  // list size and the test further down catches it.
  std::size_t from = 0;
  while (from < list.size() && list[from].rfind("ID  ", 0) != 0) ++from;
  std::size_t to = from;
  while (to < list.size() && list[to] != "Lintrova COMPARE TOTALS AND STATISTICS SECTION") ++to;
  // A missing ruler or title gives an empty body, so the comparison fails with a readable
  // difference. The distance of 5 keeps the range below valid: with the ruler at 10 and the title
  // at 15 it runs from 11 to 11 and is empty.
  if (from >= list.size() || to >= list.size() || to < from + 5) return {};
  return Lines(list.begin() + static_cast<std::ptrdiff_t>(from) + 1, list.begin() + static_cast<std::ptrdiff_t>(to) - 4);
}

// Gives the first line that holds the text. When there is none, the answer is a message and not an
// empty string, so a failed EXPECT_EQ names what was searched for and Totals finds no number to
// read.
std::string Find(const Lines& list, const std::string& part) {
  for (const auto& l : list)
    if (l.find(part) != std::string::npos) return l;
  return "<no line holding \"" + part + "\">";
}

std::string Show(const Lines& lines) {
  std::string s;
  for (const auto& l : lines) {
    std::string v;
    // Read as unsigned char so that bytes above 127 do not turn negative; they and the control
    // characters are written as hexadecimal escapes, which keeps NUL and high bytes visible in
    // failure output.
    for (unsigned char c : l) {
      if (c < 32 || c > 126) {
        char b[8];
        std::snprintf(b, sizeof b, "\\x%02x", c);
        v += b;
      } else {
        v += static_cast<char>(c);
      }
    }
    s += "  [" + v + "]\n";
  }
  return s;
}

// --- Long listings: tables of small file pairs -------------------------------

struct ListingCase {
  const char* name;
  Options opt;
  Lines newLines, oldLines;
  // The complete expected listing between ruler and statistics, in order, so a line too many fails
  // as surely as a wrong one.
  Lines body;
  std::string newCounts, oldCounts;
};

// Runs each pair and compares the whole body and both count lines. The checks are EXPECT, so one
// failing case does not stop the rest, and the trace names the case.
void CheckCases(const std::vector<ListingCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = RunLines(c.opt, c.newLines, c.oldLines);
    const Lines body = Body(out.list);
    EXPECT_EQ(body, c.body) << "got:\n" << Show(body) << "want:\n" << Show(c.body);
    EXPECT_EQ(Find(out.list, "New File Lines Processed"), c.newCounts);
    EXPECT_EQ(Find(out.list, "Old File Lines Processed"), c.oldCounts);
  }
}

// Sets the option and the ticks and leaves the other settings at their defaults.
Options With(int dp, Lines ticks = {}) {
  Options o;
  o.dp = dp;
  o.ticks = std::move(ticks);
  return o;
}

TEST(DpListing, CppCommentsInLongListing) {
  CheckCases({
      {"a comment from position 1 makes a Dp line",
       With(kDcpp),
       {"a", "x//y", "b"},
       {"a", "b"},
       {M("a", 1, 1, 2), DP("x//y", 2), M("b", 3, 2)},
       NewCounts(2, 1, 0),
       OldCounts(2, 0, 0)},
      {"a leading block comment leaves blanks before the text: reformatted",
       With(kDcpp),
       {"/* a */ b"},
       {"b"},
       {RN("/* a */ b", 1, 1, 1)},
       NewCounts(1, 0, 1),
       OldCounts(1, 0, 0)},
      {"a trailing block comment leaves trailing blanks: matched, shown with it",
       With(kDcpp),
       {"b /* a */"},
       {"b"},
       {M("b /* a */", 1, 1, 1)},
       NewCounts(1, 0, 1),
       OldCounts(1, 0, 0)},
      {"comments that differ are not seen",
       With(kDcpp),
       {"b // new"},
       {"b // old"},
       {M("b // new", 1, 1, 1)},
       NewCounts(1, 0, 1),
       OldCounts(1, 0, 1)},
      {"inserted and deleted lines show their comment part blanked",
       With(kDcpp),
       {"k", "a /* c */ b"},
       {"k", "a /* dd */ c"},
       {M("k", 1, 1, 1), I("a" + Blanks(9) + "b", 2, 1), D("a" + Blanks(10) + "c", 2, 1)},
       NewCounts(2, 0, 1),
       OldCounts(2, 0, 1)},
      {"an open block comment makes Dp lines up to its closing line",
       With(kDcpp),
       {"p", "/* start", "middle", "end */ q", "r"},
       {"p", "q", "r"},
       {M("p", 1, 1, 1), DP("/* start", 2), DP("middle", 3), RN("end */ q", 4, 2, 1), M("r", 5, 3, 1)},
       NewCounts(3, 2, 1),
       OldCounts(3, 0, 0)},
      {"a closing line with nothing else is a Dp line",
       With(kDcpp),
       {"p", "/* x", "*/", "q"},
       {"p", "q"},
       {M("p", 1, 1, 2), DP("/* x", 2), DP("*/", 3), M("q", 4, 2)},
       NewCounts(2, 2, 0),
       OldCounts(2, 0, 0)},
      {"comment markers inside strings and the character literal '\"'",
       With(kDcpp),
       {"s = \"a // b\";", "t = \"x /* y\"; // z", "c = '\"'; // q"},
       {"s = \"a // b\";", "t = \"x /* y\";", "c = '\"';"},
       {M("s = \"a // b\";", 1, 1, 3), M("t = \"x /* y\"; // z", 2, 2), M("c = '\"'; // q", 3, 3)},
       NewCounts(3, 0, 2),
       OldCounts(3, 0, 0)},
      {"a backslash at the end of the line carries the block comment and the string",
       With(kDcpp),
       {"a /* c \\", "still */ b", "p = \"abc\\", "def\" // c"},
       {"a", "b", "p = \"abc\\", "def\""},
       {M("a /* c \\", 1, 1, 1), RN("still */ b", 2, 2, 1), M("p = \"abc\\", 3, 3, 2), M("def\" // c", 4, 4)},
       NewCounts(4, 0, 3),
       OldCounts(4, 0, 0)},
      {"Old Dp lines are never listed and do not break a delete run",
       With(kDcpp),
       {"a", "z"},
       {"a", "// gone", "b", "/* x */", "c", "z"},
       {M("a", 1, 1, 1), D("b", 3, 2), D("c", 5), M("z", 2, 6, 1)},
       NewCounts(2, 0, 0),
       OldCounts(4, 2, 0)},
      {"Dp lines inside paired insert and delete runs",
       With(kDcpp),
       {"a", "n1", "// x", "n2", "b"},
       {"a", "o1", "o2", "b"},
       {M("a", 1, 1, 1), I("n1", 2, 2), D("o1", 2, 2), DP("// x", 3), I("n2", 4), D("o2", 3), M("b", 5, 4, 1)},
       NewCounts(4, 1, 0),
       OldCounts(4, 0, 0)},
  });
}

// The first two cases use the same files, so their equal count lines prove that Xdpl changes only
// what is shown. The inserted "d // e" is listed as "d" in both, since unmatched lines are blanked
// with or without Xdpl. The Lorl pair is reformatted because blanking leaves 9 blanks in one line
// and 10 in the other.
TEST(DpListing, XdplAndLorl) {
  const Lines newLines = {"a", "x//y", "b /* z */ c", "d // e"};
  const Lines oldLines = {"a", "b /* w */ c", "f"};
  CheckCases({
      {"without Xdpl: Dp lines listed, matched lines with their comments",
       With(kDcpp),
       newLines,
       oldLines,
       {M("a", 1, 1, 2), DP("x//y", 2), M("b /* z */ c", 3, 2), I("d", 4, 1), D("f", 3, 1)},
       NewCounts(3, 1, 2),
       OldCounts(3, 0, 1)},
      {"Xdpl: no Dp lines, comment parts shown blanked; still counted",
       With(kDcpp, {"Xdpl"}),
       newLines,
       oldLines,
       {M("a", 1, 1, 2), M("b" + Blanks(9) + "c", 3, 2), I("d", 4, 1), D("f", 3, 1)},
       NewCounts(3, 1, 2),
       OldCounts(3, 0, 1)},
      {"Lorl: the Old line of a reformatted pair shows its own comment",
       With(kDcpp, {"Lorl"}),
       {"b /* a */ c"},
       {"b /* zz */ c"},
       {RN("b /* a */ c", 1, 1, 1), RO("b /* zz */ c", 1)},
       NewCounts(1, 0, 1),
       OldCounts(1, 0, 1)},
      {"Lorl with Xdpl: both lines of the pair blanked",
       With(kDcpp, {"Lorl", "Xdpl"}),
       {"b /* a */ c"},
       {"b /* zz */ c"},
       {RN("b" + Blanks(9) + "c", 1, 1, 1), RO("b" + Blanks(10) + "c", 1)},
       NewCounts(1, 0, 1),
       OldCounts(1, 0, 1)},
  });
}

// With "No" the comment is still left out when lines are paired, so "x = 1 # c" finds "x = 1", but
// the line is not flagged as part-Dp. The listing then compares the raw texts, sees a difference
// and shows RN-. With "Yes" the flag is set, the blanked texts agree and the pair is a plain
// match.
TEST(DpListing, UserDefinedCommentCharacter) {
  // The comment character defaults to "#"; cases with another one, or with an empty field, pass it
  // as the second argument.
  auto udc = [](std::string part, std::string ch = "#") {
    Options o = With(kDudc);
    o.udcPart = std::move(part);
    o.udc = std::move(ch);
    return o;
  };
  CheckCases({
      // "No": an ordinary line; the listing compares and shows the raw text.
      {"No: trailing comment, reformat test on the raw texts",
       udc("No"),
       {"x = 1 # c"},
       {"x = 1"},
       {RN("x = 1 # c", 1, 1, 1)},
       NewCounts(1, 0, 0),
       OldCounts(1, 0, 0)},
      {"Yes: part-Dp, matched and shown with the comment",
       udc("Yes"),
       {"x = 1 # c"},
       {"x = 1"},
       {M("x = 1 # c", 1, 1, 1)},
       NewCounts(1, 0, 1),
       OldCounts(1, 0, 0)},
      {"No: an inserted line is shown as it stands",
       udc("No"),
       {"k", "x = 1 # c"},
       {"k"},
       {M("k", 1, 1, 1), I("x = 1 # c", 2, 1)},
       NewCounts(2, 0, 0),
       OldCounts(1, 0, 0)},
      {"Yes: an inserted line has its comment blanked",
       udc("Yes"),
       {"k", "x = 1 # c"},
       {"k"},
       {M("k", 1, 1, 1), I("x = 1", 2, 1)},
       NewCounts(2, 0, 1),
       OldCounts(1, 0, 0)},
      {"No: a comment line is a Dp line",
       udc("No"),
       {"# c", "y"},
       {"y"},
       {DP("# c", 1), M("y", 2, 1, 1)},
       NewCounts(1, 1, 0),
       OldCounts(1, 0, 0)},
      {"Yes: a comment line is a Dp line",
       udc("Yes"),
       {"# c", "y"},
       {"y"},
       {DP("# c", 1), M("y", 2, 1, 1)},
       NewCounts(1, 1, 0),
       OldCounts(1, 0, 0)},
      {"an empty comment field marks nothing",
       udc("Yes", ""),
       {"# c"},
       {"# d"},
       {I("# c", 1, 1), D("# d", 1, 1)},
       NewCounts(1, 0, 0),
       OldCounts(1, 0, 0)},
      {"another comment character; '#' is then ordinary text",
       udc("Yes", "%"),
       {"a % b", "# c"},
       {"a", "# d"},
       {M("a % b", 1, 1, 1), I("# c", 2, 1), D("# d", 2, 1)},
       NewCounts(2, 0, 1),
       OldCounts(2, 0, 0)},
  });
}

// Column 7 is index 6 of the whole line, whatever the compare columns are. A "*" in column 1 or
// column 5 leaves the line ordinary, and with columns 8 to 72 the "*" in column 7 still counts
// although it lies outside them. There, "000100 MOVE A." and "999999 MOVE A." are a plain match
// because they agree from column 8 on.
TEST(DpListing, CobolColumnSeven) {
  Options ccol = With(kDcob, {"Ccol"});
  ccol.ccolStart = "8";
  ccol.ccolStop = "72";
  CheckCases({
      {"without compare columns: a \"*\" in column 7 makes a Dp line",
       With(kDcob),
       {"000100 MOVE A.", "000200* NOTE", "      *", "*     x", "abcd*"},
       {"000100 MOVE A."},
       {M("000100 MOVE A.", 1, 1, 1), DP("000200* NOTE", 2), DP("      *", 3), I("*     x", 4, 2), I("abcd*", 5)},
       NewCounts(3, 2, 0),
       OldCounts(1, 0, 0)},
      {"with compare columns 8 to 72; a line shorter than column 8 is a Dp line too",
       ccol,
       {"000100 MOVE A.", "000200* NOTE", "000300 ADD B.", "00040"},
       {"999999 MOVE A.", "000300 ADD B."},
       {M("000100 MOVE A.", 1, 1, 2), DP("000200* NOTE", 2), M("000300 ADD B.", 3, 2), DP("00040", 4)},
       NewCounts(2, 2, 0),
       OldCounts(2, 0, 0)},
      {"Dcob finds no comment other than column 7",
       With(kDcob),
       {"a // b", "c * d"},
       {"a", "c"},
       {I("a // b", 1, 2), D("a", 1, 2), I("c * d", 2), D("c", 2)},
       NewCounts(2, 0, 0),
       OldCounts(2, 0, 0)},
  });
}

// Blank lines are Dp lines only while compare columns are off. The same New file gives three Dp
// lines under plain Dblk and, with Ccol, one insert run of three ordinary lines.
TEST(DpListing, BlankLines) {
  // The columns stay at 1 to the end of the line, so the tick alone causes the difference.
  Options ccol = With(kDblk, {"Ccol"});
  Options ccolCpp = With(kDcpp, {"Ccol"});
  CheckCases({
      {"Dblk: empty lines and lines of blanks and tabs are Dp lines",
       With(kDblk),
       {"a", "", "   ", "\t", "b"},
       {"a", "b"},
       {M("a", 1, 1, 2), DP("", 2), DP("", 3), DP("", 4), M("b", 5, 2)},
       NewCounts(2, 3, 0),
       OldCounts(2, 0, 0)},
      {"Dblk removes no comment",
       With(kDblk),
       {"a // c"},
       {"a"},
       {I("a // c", 1, 1), D("a", 1, 1)},
       NewCounts(1, 0, 0),
       OldCounts(1, 0, 0)},
      {"Dblk with compare columns marks nothing",
       ccol,
       {"a", "", "   ", "\t", "b"},
       {"a", "b"},
       {M("a", 1, 1, 1), I("", 2, 3), I("", 3), I("", 4), M("b", 5, 2, 1)},
       NewCounts(5, 0, 0),
       OldCounts(2, 0, 0)},
      {"compare columns: blank lines are ordinary for the other options too",
       ccolCpp,
       {"a", "", "  ", "// c", "b"},
       {"a", "b"},
       {M("a", 1, 1, 1), I("", 2, 2), I("", 3), DP("// c", 4), M("b", 5, 2, 1)},
       NewCounts(4, 1, 0),
       OldCounts(2, 0, 0)},
  });

  // Every option: an empty line is a Dp line; a line of blanks and tabs is a
  // Dp line except with Dsem.
  for (int dp = kDsem; dp <= kDudc; ++dp) {
    SCOPED_TRACE(kDpNames[dp]);
    // The third line mixes blanks and a TAB. It separates Dsem from the rest, while the empty
    // second line must be a Dp line under each option.
    const Outcome out = RunLines(With(dp), {"a", "", "  \t ", "b"}, {"a", "b"});
    // Under Dsem the line of blanks is inserted as an ordinary line and splits the matches into
    // two runs of 1. Under the others both lines are Dp lines and "a" and "b" form one run of 2.
    if (dp == kDsem) {
      EXPECT_EQ(Body(out.list), (Lines{M("a", 1, 1, 1), DP("", 2), I("", 3, 1), M("b", 4, 2, 1)}));
      EXPECT_EQ(Find(out.list, "New File Lines Processed"), NewCounts(3, 1, 0));
    } else {
      EXPECT_EQ(Body(out.list), (Lines{M("a", 1, 1, 2), DP("", 2), DP("", 3), M("b", 4, 2)}));
      EXPECT_EQ(Find(out.list, "New File Lines Processed"), NewCounts(2, 2, 0));
    }
  }
}

// The cases mix lines that are comments with near misses. Under Dsem a ";" in front makes a Dp
// line, after blanks a part-Dp line, and after other text nothing. Under Drem "rem" alone and "REM
// x" stay ordinary while "remark" is a Dp line. Under Dhtm a "<!--" that ends its line is listed
// as an insertion, yet it opens the comment and makes the next line a Dp line.
TEST(DpListing, OtherLanguages) {
  CheckCases({
      {"Dsem: leading ';' lines",
       With(kDsem),
       {";comment", "   ;comment", "a=1 ;c"},
       {"   ;other", "a=1 ;c"},
       {DP(";comment", 1), M("   ;comment", 2, 1, 2), M("a=1 ;c", 3, 2)},
       NewCounts(2, 1, 1),
       OldCounts(2, 0, 1)},
      {"Drem: small-letter rem with something after it",
       With(kDrem),
       {"rem hello", "  rem x", "rem", "REM x", "remark"},
       {"  rem y", "rem", "REM x"},
       {DP("rem hello", 1), M("  rem x", 2, 1, 3), M("rem", 3, 2), M("REM x", 4, 3), DP("remark", 5)},
       NewCounts(3, 2, 1),
       OldCounts(3, 0, 1)},
      {"Ddlc: braces, $ directives, (* *) over lines, (**) closed, x{a}y{b} a Dp line",
       With(kDdlc),
       {"a := 1; { note }", "{$R+}", "(* open", "inside", "close *) b := 2;", "x{a}y{b}", "c (**) d"},
       {"a := 1;", "{$R+}", "b := 2;", "c d"},
       {M("a := 1; { note }", 1, 1, 2), M("{$R+}", 2, 2), DP("(* open", 3), DP("inside", 4),
        RN("close *) b := 2;", 5, 3, 2), DP("x{a}y{b}", 6), RN("c (**) d", 7, 4)},
       NewCounts(4, 3, 3),
       OldCounts(4, 0, 0)},
      {"Ddl2: // and (* *) over lines",
       With(kDdl2),
       {"x := 1; // c", "(* a", "b *) z"},
       {"x := 1;", "z"},
       {M("x := 1; // c", 1, 1, 1), DP("(* a", 2), RN("b *) z", 3, 2, 1)},
       NewCounts(2, 1, 2),
       OldCounts(2, 0, 0)},
      {"Dvbc: apostrophe, REM in any letter case, ': rem'",
       With(kDvbc),
       {"x = 1 ' c", "REM note", "y = 2 : Rem z"},
       {"x = 1", "y = 2"},
       {M("x = 1 ' c", 1, 1, 2), DP("REM note", 2), M("y = 2 : Rem z", 3, 2)},
       NewCounts(2, 1, 2),
       OldCounts(2, 0, 0)},
      {"Dhtm: comment over three lines, tag before a comment, '<!--' ending a line",
       With(kDhtm),
       {"<p>", "<!-- a", "b", "c -->", "<p><!-- c -->", "<!--", "hidden", "-->", "q"},
       {"<p>", "<p>", "q"},
       {M("<p>", 1, 1, 2), DP("<!-- a", 2), DP("b", 3), DP("c -->", 4), M("<p><!-- c -->", 5, 2), I("<!--", 6, 1),
        DP("hidden", 7), DP("-->", 8), M("q", 9, 3, 1)},
       NewCounts(4, 5, 1),
       OldCounts(3, 0, 0)},
  });
}

// Comments are searched for in the compare columns alone. From column 3, "abx//y" is seen as
// "x//y" and is a Dp line. With columns 1 to 6, "abc // comment" is seen as "abc //": only the two
// slashes are blanked, and " comment" stays in the listing.
TEST(DpListing, CompareColumnsBlankOnlyWithinThem) {
  Options from3 = With(kDcpp, {"Ccol"});
  from3.ccolStart = "3";
  Options to6 = With(kDcpp, {"Ccol"});
  // The start column keeps its default of 1.
  to6.ccolStop = "6";
  CheckCases({
      {"columns 3 to the end: the comment is blanked where it stands in the line",
       from3,
       {"ab c /* z */ d", "abx//y"},
       {"ab zz"},
       {I("ab c" + Blanks(9) + "d", 1, 1), D("ab zz", 1, 1), DP("abx//y", 2)},
       NewCounts(1, 1, 1),
       OldCounts(1, 0, 0)},
      {"columns 1 to 6: only the part of the comment within them is blanked",
       to6,
       {"k", "abc // comment"},
       {"k"},
       {M("k", 1, 1, 1), I("abc    comment", 2, 1)},
       NewCounts(2, 0, 1),
       OldCounts(1, 0, 0)},
  });
}

// Under Fscl the expected lines are written out in full, because they have neither the fill to 80
// characters nor the numbers that the line helpers add. The Rovr case repeats the leading-comment
// pair that is RN- under plain Dcpp and expects a plain match.
TEST(DpListing, ListingOptionsWithDpLines) {
  Options fscl = With(kDcpp, {"Fscl"});
  CheckCases({
      {"Fscl: Dp and matched lines start with four blanks, no line numbers",
       fscl,
       {"a", "// c", "b /* x */", "n /* y */ m"},
       {"a", "b"},
       {"    a", "    // c", "    b /* x */", "I - n" + Blanks(9) + "m"},
       NewCounts(3, 1, 2),
       OldCounts(2, 0, 0)},
      {"Icas: a part-Dp pair equal but for case is matched and shown as in the file",
       With(kDcpp, {"Icas"}),
       {"B = 1; // X"},
       {"b = 1; // y"},
       {M("B = 1; // X", 1, 1, 1)},
       NewCounts(1, 0, 1),
       OldCounts(1, 0, 1)},
      {"Rovr: no reformatted pair even with a leading comment",
       With(kDcpp, {"Rovr"}),
       {"/* a */ b"},
       {"b"},
       {M("/* a */ b", 1, 1, 1)},
       NewCounts(1, 0, 1),
       OldCounts(1, 0, 0)},
  });
}

TEST(DpListing, ResultTextAndFilesOfDpLinesOnly) {
  // Compared as a whole, so the blanks before the full stop count.
  const std::string differ = " INFORM01: The processed files have differences            .";
  // Expected when the lines that are not Dp lines all pair up, even if there are none at all, as
  // with two files of Dp lines only. A single unpaired ordinary line gives the other text.
  const std::string filtered = " INFORM01: The processed files compare as filtered equivalent files. ";
  struct Case {
    const char* name;
    Lines newLines, oldLines, body;
    std::string newCounts, oldCounts, result;
  };
  const std::vector<Case> cases = {
      {"Old file of Dp lines only", {"a"}, {"// x", ""}, {I("a", 1, 1)}, NewCounts(1, 0, 0), OldCounts(0, 2, 0), differ},
      {"New file of Dp lines only", {"// x"}, {"a"}, {DP("// x", 1), D("a", 1, 1)}, NewCounts(0, 1, 0), OldCounts(1, 0, 0),
       differ},
      {"both files of Dp lines only", {"// x", "/* y */"}, {"", "// z"}, {DP("// x", 1), DP("/* y */", 2)},
       NewCounts(0, 2, 0), OldCounts(0, 2, 0), filtered},
      {"differences in Dp lines and comments only",
       {"a", "// c", "b"},
       {"a", "", "b /* q */"},
       {M("a", 1, 1, 2), DP("// c", 2), M("b", 3, 3)},
       NewCounts(2, 1, 0),
       OldCounts(2, 1, 1),
       filtered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The Old Dp lines show up only in the Old count: with "" and "// z" as the Old file the body
    // lists just the two New lines, while the Old count is 2.
    const Outcome out = RunLines(With(kDcpp), c.newLines, c.oldLines);
    EXPECT_EQ(Body(out.list), c.body) << Show(Body(out.list));
    EXPECT_EQ(Find(out.list, "New File Lines Processed"), c.newCounts);
    EXPECT_EQ(Find(out.list, "Old File Lines Processed"), c.oldCounts);
    EXPECT_EQ(out.result, c.result);
  }
}

// --- Bad input -----------------------------------------------------------------

TEST(DpListing, UnterminatedStringsAndComments) {
  // Open strings and comments carry over to the next line. After an unclosed quote the "//" of the
  // next line is string text, so that line is ordinary and not part-Dp. After an unclosed comment
  // the New lines become Dp lines and can no longer be paired, so the equal Old lines are listed
  // as deleted.
  CheckCases({
      {"an unterminated string hides the comment markers of the next line",
       With(kDcpp),
       {"s = \"open", "b // c"},
       {"s = \"open"},
       {M("s = \"open", 1, 1, 1), I("b // c", 2, 1)},
       NewCounts(2, 0, 0),
       OldCounts(1, 0, 0)},
      {"a block comment never closed runs to the end of the file",
       With(kDcpp),
       {"a", "/* never closed", "b", "c"},
       {"a", "b", "c"},
       {M("a", 1, 1, 1), DP("/* never closed", 2), DP("b", 3), DP("c", 4), D("b", 2, 2), D("c", 3)},
       NewCounts(1, 3, 0),
       OldCounts(3, 0, 0)},
      {"a string left open at the end of the file does not change earlier lines",
       With(kDcpp),
       {"k", "a /* c */ b", "s = \"open"},
       {"k"},
       {M("k", 1, 1, 1), I("a" + Blanks(9) + "b", 2, 2), I("s = \"open", 3)},
       NewCounts(3, 0, 1),
       OldCounts(1, 0, 0)},
      {"Ddlc: an unclosed brace runs to the end of the file",
       With(kDdlc),
       {"a", "b { c", "d", "e"},
       {"a", "b", "d", "e"},
       {M("a", 1, 1, 2), M("b { c", 2, 2), DP("d", 3), DP("e", 4), D("d", 3, 2), D("e", 4)},
       NewCounts(2, 2, 1),
       OldCounts(4, 0, 0)},
      {"Dhtm: an unclosed comment runs to the end of the file",
       With(kDhtm),
       {"a", "b <!-- c", "d"},
       {"a", "b", "d"},
       {M("a", 1, 1, 2), M("b <!-- c", 2, 2), DP("d", 3), D("d", 3, 1)},
       NewCounts(2, 1, 1),
       OldCounts(3, 0, 0)},
  });
}

// The last bytes of the New file (no line end after them) are a comment
// opener or part of one; the Old file ends with "x".
TEST(DpListing, CommentOpenerAsLastBytesOfFile) {
  struct Case {
    int dp;
    // Written without a line end, so a recogniser that looks one character ahead meets the end of
    // the file there.
    std::string last;
    Lines body;
  };
  // For an opener that is recognised: blanking leaves "x" with trailing blanks, which pairs with
  // the Old "x" and extends the run to 2.
  auto matchedLast = [](const std::string& t) { return Lines{M("a", 1, 1, 2), M(t, 2, 2)}; };
  // For bytes that are not taken as a comment: the text stays different from "x", so it is one
  // insertion and one deletion.
  auto changedLast = [](const std::string& t) { return Lines{M("a", 1, 1, 1), I(t, 2, 1), D("x", 2, 1)}; };
  // Incomplete openers such as "x /", "x (" and "x <!-" must stay ordinary text. A backslash in
  // last place keeps the line different under Dcpp but not under Dvbc, where the line pairs with
  // "x". An opener alone on the line makes a Dp line, which leaves the Old "x" without a partner.
  const std::vector<Case> cases = {
      {kDcpp, "x /*", matchedLast("x /*")},
      {kDcpp, "x //", matchedLast("x //")},
      {kDcpp, "x /", changedLast("x /")},
      {kDcpp, "x \\", changedLast("x \\")},
      {kDcpp, "/*", {M("a", 1, 1, 1), DP("/*", 2), D("x", 2, 1)}},
      {kDdlc, "x (*", matchedLast("x (*")},
      {kDdlc, "x {", matchedLast("x {")},
      {kDdlc, "x (", changedLast("x (")},
      {kDdl2, "x //", matchedLast("x //")},
      {kDdl2, "x (*", matchedLast("x (*")},
      {kDdl2, "x /", changedLast("x /")},
      {kDhtm, "x <!--", changedLast("x <!--")},  // a '<!--' ending a line is not blanked on it
      {kDhtm, "x <!-", changedLast("x <!-")},
      {kDvbc, "x '", matchedLast("x '")},
      {kDvbc, "x \\", matchedLast("x \\")},
      {kDudc, "x #", {M("a", 1, 1, 1), RN("x #", 2, 2, 1)}},  // "No": ordinary, raw texts differ
      {kDsem, ";", {M("a", 1, 1, 1), DP(";", 2), D("x", 2, 1)}},
      {kDrem, "rem", changedLast("rem")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kDpNames[c.dp]) + " '" + c.last + "'");
    // RunBytes is called directly because Bytes would add the line end that must be missing here.
    const Outcome out = RunBytes(With(c.dp), "a\n" + c.last, "a\nx");
    EXPECT_EQ(Body(out.list), c.body) << Show(Body(out.list));
  }
}

// Bytes above 127 and NUL bytes inside comments: the classification is not
// disturbed, a blanked comment leaves no trace, and a listed raw text shows
// the control characters as "." like any other listed text.
TEST(DpListing, HighAndNulBytesInsideComments) {
  Options udcYes = With(kDudc);
  udcYes.udcPart = "Yes";
  CheckCases({
      {"matched line shown with its comment, NUL as '.'",
       With(kDcpp),
       {"a /* \xe9\0 */ b"s},
       {"a /* xy */ b"},
       {M("a /* \xe9. */ b", 1, 1, 1)},
       NewCounts(1, 0, 1),
       OldCounts(1, 0, 1)},
      {"inserted line: the comment with its odd bytes is blanked",
       With(kDcpp),
       {"k", "c /* \xff\0\x80 */ d"s},
       {"k"},
       {M("k", 1, 1, 1), I("c" + Blanks(11) + "d", 2, 1)},
       NewCounts(2, 0, 1),
       OldCounts(1, 0, 0)},
      {"lines of a block comment holding NUL and high bytes",
       With(kDcpp),
       {"a", "/*", "\0\x01\xff"s, "*/ z", "b"},
       {"a", "b"},
       {M("a", 1, 1, 1), DP("/*", 2), DP("..\xff", 3), I("   z", 4, 1), M("b", 5, 2, 1)},
       NewCounts(3, 2, 1),
       OldCounts(2, 0, 0)},
      {"Dhtm",
       With(kDhtm),
       {"k", "<b><!-- \0\xfe -->"s},
       {"k"},
       {M("k", 1, 1, 1), I("<b>", 2, 1)},
       NewCounts(2, 0, 1),
       OldCounts(1, 0, 0)},
      {"Ddlc",
       With(kDdlc),
       {"k", "v { \0\x90 } w"s},
       {"k"},
       {M("k", 1, 1, 1), I("v" + Blanks(8) + "w", 2, 1)},
       NewCounts(2, 0, 1),
       OldCounts(1, 0, 0)},
      {"Dudc",
       udcYes,
       {"k", "v # \0\xc3\xa9"s},
       {"k"},
       {M("k", 1, 1, 1), I("v", 2, 1)},
       NewCounts(2, 0, 1),
       OldCounts(1, 0, 0)},
      {"NUL bytes are not blanks: such a line is ordinary under Dblk",
       With(kDblk),
       {"\0\0"s},
       {"x"},
       {I("..", 1, 1), D("x", 1, 1)},
       NewCounts(1, 0, 0),
       OldCounts(1, 0, 0)},
  });
}

// With Xtab the listing reads TABs as they are; a TAB inside a comment part
// belongs to the comment and is blanked with it.
TEST(DpListing, TabInsideBlankedCommentWithXtab) {
  Options o = With(kDcpp, {"Xtab"});
  const Outcome out = RunLines(o, {"k", "a /*\tc */ b"}, {"k"});
  EXPECT_EQ(Body(out.list), (Lines{M("k", 1, 1, 1), I("a" + Blanks(9) + "b", 2, 1)})) << Show(Body(out.list));
}

// --- Compare sets -----------------------------------------------------------------

Lines Numbered(const std::string& prefix, int from, int to) {
  Lines out;
  for (int k = from; k <= to; ++k) out.push_back(prefix + std::to_string(k) + ";");
  return out;
}

// The second list must not be the first one itself, since inserting a vector's own range into it
// is not allowed.
void Append(Lines& to, const Lines& more) { to.insert(to.end(), more.begin(), more.end()); }

Lines MatchedRun(const Lines& file, int from, int to) {
  Lines out;
  for (int k = from; k <= to; ++k) out.push_back(k == from ? M(file[k - 1], k, k, to - from + 1) : M(file[k - 1], k, k));
  return out;
}

// The value -1 means that the statistics line was missing or had no number, which cannot be taken
// for a real count of 0.
struct SetStats {
  int matches = -1, reformatted = -1, inserted = -1, deleted = -1;
};

SetStats Totals(const Lines& list) {
  SetStats s;
  // Reads the number at the start of the line. If Find returned its message instead, sscanf
  // converts nothing and the field keeps its -1.
  std::sscanf(Find(list, "Number Of Line Matches").c_str(), "%d", &s.matches);
  std::sscanf(Find(list, "Reformatted Lines").c_str(), "%d", &s.reformatted);
  std::sscanf(Find(list, "New File Line Insertions").c_str(), "%d", &s.inserted);
  std::sscanf(Find(list, "Old File Line Deletions").c_str(), "%d", &s.deleted);
  return s;
}

// 150 lines; a block comment opens on line 95 and closes on line 130; New line
// 3 differs. Sets of 100 lines: the first set ends after the last line the
// matcher paired before the comment, and the next set follows the comment
// from its opening line.
TEST(DpListing, BlockCommentFollowedIntoTheNextSet) {
  auto file = [](const std::string& line3) {
    Lines f = Numbered("line ", 1, 150);
    f[2] = line3;
    f[94] = "/* open 95";
    for (int k = 96; k <= 129; ++k) f[k - 1] = "inside " + std::to_string(k);
    f[129] = "close */ tail 130;";
    return f;
  };
  const Lines newFile = file("changed 3;"), oldFile = file("line 3;");
  // The listing must be the same with and without Xtab.
  for (const Lines& ticks : {Lines{}, Lines{"Xtab"}}) {
    SCOPED_TRACE(ticks.empty() ? "as read" : "Xtab");
    Options o = With(kDcpp, ticks);
    o.setLines = 100;
    const Outcome out = RunLines(o, newFile, oldFile);

    Lines want = MatchedRun(newFile, 1, 2);
    want.push_back(I("changed 3;", 3, 1));
    want.push_back(D("line 3;", 3, 1));
    Append(want, MatchedRun(newFile, 4, 94));
    for (int k = 95; k <= 129; ++k) want.push_back(DP(newFile[k - 1], k));
    Append(want, MatchedRun(newFile, 130, 150));
    const Lines body = Body(out.list);
    EXPECT_EQ(body, want) << Show(body);
    EXPECT_EQ(Find(out.list, "New File Lines Processed"), NewCounts(115, 35, 1));
    EXPECT_EQ(Find(out.list, "Old File Lines Processed"), OldCounts(115, 35, 1));
    const SetStats s = Totals(out.list);
    EXPECT_EQ(s.matches, 114);
    EXPECT_EQ(s.inserted, 1);
    EXPECT_EQ(s.deleted, 1);
  }
}

// New lines 91 to 93 differ as well, so the first set ends after line 90 and
// lines 91 to 150 are compared again in the next set. The scan state that set
// starts from is the one line 91 had, not the open comment that the first set
// had reached at its line 100.
TEST(DpListing, SetCutBeforeCommentRestartsFromSavedState) {
  auto file = [](const std::string& prefix) {
    Lines f = Numbered("line ", 1, 150);
    for (int k = 91; k <= 93; ++k) f[k - 1] = prefix + std::to_string(k) + ";";
    f[94] = "/* open 95";
    for (int k = 96; k <= 129; ++k) f[k - 1] = "inside " + std::to_string(k);
    f[129] = "close */ tail 130;";
    return f;
  };
  Lines newFile = file("new "), oldFile = file("old ");
  newFile[2] = "changed 3;";
  for (const Lines& ticks : {Lines{}, Lines{"Xtab"}}) {
    SCOPED_TRACE(ticks.empty() ? "as read" : "Xtab");
    Options o = With(kDcpp, ticks);
    o.setLines = 100;
    const Outcome out = RunLines(o, newFile, oldFile);

    Lines want = MatchedRun(newFile, 1, 2);
    want.push_back(I("changed 3;", 3, 1));
    want.push_back(D("line 3;", 3, 1));
    Append(want, MatchedRun(newFile, 4, 90));
    // Insertions and deletions are listed in turn, one New line and then one Old line; the first
    // of each kind carries the run length of 3.
    for (int k = 91; k <= 93; ++k) {
      want.push_back(k == 91 ? I(newFile[k - 1], k, 3) : I(newFile[k - 1], k));
      want.push_back(k == 91 ? D(oldFile[k - 1], k, 3) : D(oldFile[k - 1], k));
    }
    want.push_back(M(newFile[93], 94, 94, 22));
    for (int k = 95; k <= 129; ++k) want.push_back(DP(newFile[k - 1], k));
    for (int k = 130; k <= 150; ++k) want.push_back(M(newFile[k - 1], k, k));
    const Lines body = Body(out.list);
    EXPECT_EQ(body, want) << Show(body);
    EXPECT_EQ(Find(out.list, "New File Lines Processed"), NewCounts(115, 35, 1));
    EXPECT_EQ(Find(out.list, "Old File Lines Processed"), OldCounts(115, 35, 1));
  }
}

// Line 100 opens a comment after its code and is paired, so the first set
// keeps all its 100 lines and the second set starts inside the comment.
TEST(DpListing, BlockCommentOpenAtEndOfSet) {
  auto file = [](const std::string& line3) {
    Lines f = Numbered("line ", 1, 150);
    f[2] = line3;
    f[99] = "x = 100; /* open";
    for (int k = 101; k <= 129; ++k) f[k - 1] = "inside " + std::to_string(k);
    f[129] = "close */ y = 130;";
    return f;
  };
  const Lines newFile = file("changed 3;"), oldFile = file("line 3;");
  for (const Lines& ticks : {Lines{}, Lines{"Xtab"}}) {
    SCOPED_TRACE(ticks.empty() ? "as read" : "Xtab");
    Options o = With(kDcpp, ticks);
    o.setLines = 100;
    const Outcome out = RunLines(o, newFile, oldFile);

    Lines want = MatchedRun(newFile, 1, 2);
    want.push_back(I("changed 3;", 3, 1));
    want.push_back(D("line 3;", 3, 1));
    Append(want, MatchedRun(newFile, 4, 100));
    for (int k = 101; k <= 129; ++k) want.push_back(DP(newFile[k - 1], k));
    Append(want, MatchedRun(newFile, 130, 150));
    const Lines body = Body(out.list);
    EXPECT_EQ(body, want) << Show(body);
    EXPECT_EQ(Find(out.list, "New File Lines Processed"), NewCounts(121, 29, 2));
    EXPECT_EQ(Find(out.list, "Old File Lines Processed"), OldCounts(121, 29, 2));
  }
}

// Identical first set: every pair is listed as matched, Dp lines as Dp lines,
// part-Dp lines with their comments; the Old lines are counted alike.
TEST(DpListing, IdenticalSetWithDpLines) {
  const Lines file = {"a", "// c1", "b /* c2 */", "c", "/* open", "in", "*/ d", "e", "f", "g", "h", "i", "j", "k", "l"};
  Options o = With(kDcpp);
  // Of the first ten lines three are Dp lines, so the first run has length 7. The second set holds
  // the last five lines and starts a run of 5.
  o.setLines = 10;
  const Outcome out = RunLines(o, file, file);
  const Lines want = {M("a", 1, 1, 7), DP("// c1", 2), M("b /* c2 */", 3, 3), M("c", 4, 4), DP("/* open", 5),
                      DP("in", 6),     M("*/ d", 7, 7),     M("e", 8, 8),     M("f", 9, 9), M("g", 10, 10),
                      M("h", 11, 11, 5), M("i", 12, 12), M("j", 13, 13), M("k", 14, 14), M("l", 15, 15)};
  EXPECT_EQ(Body(out.list), want) << Show(Body(out.list));
  EXPECT_EQ(Find(out.list, "New File Lines Processed"), NewCounts(12, 3, 2));
  EXPECT_EQ(Find(out.list, "Old File Lines Processed"), OldCounts(12, 3, 2));
  EXPECT_EQ(Totals(out.list).matches, 12);
  // Even for identical files the text speaks of filtered files, as a Dp option is in force and
  // there are Dp lines in both.
  EXPECT_EQ(out.result, " INFORM01: The processed files compare as filtered equivalent files. ");
}

// --- Property: random C-like file pairs ------------------------------------------

// What one pass over a file from its first line makes of each line.
struct Classified {
  // At most one pass sets these, from the recogniser's answer: the first for a line that is left
  // out as a whole, the second for a line that keeps text beside its comment.
  bool dp = false, part = false;
  std::string raw;      // as read: TABs as blanks, an empty line as one blank
  std::string blanked;  // raw with the comment parts found blanked
  int offset = 0;       // where the compare columns start
  // Number of characters compared from offset on. It stays 0 for a line that ends before the
  // compare start column.
  int compLength = 0;
};

// The table of variants fills this struct by position, so the order of the fields must not change
// without it. The zeros in the column fields are turned into no Ccol tick and "EOL" by
// CheckProperty.
struct Config {
  int dp;
  std::string udcPart = "No";
  Lines ticks;        // Xdpl, Lorl, Fmvl
  int ccolStart = 0;  // 0: no compare columns
  int ccolStop = 0;   // 0: to the end of the line
  int32_t setLines = 7999;
  bool Has(const std::string& t) const { return std::find(ticks.begin(), ticks.end(), t) != ticks.end(); }
  // Names the option set in the trace, so that a failing pair can be found again.
  std::string Name() const {
    std::string s = std::string(kDpNames[dp]) + " " + udcPart + " set " + std::to_string(setLines);
    for (const auto& t : ticks) s += " " + t;
    if (ccolStart > 0) s += " Ccol " + std::to_string(ccolStart) + ":" + std::to_string(ccolStop);
    return s;
  }
};

std::vector<Classified> ClassifyFile(const Config& c, const Lines& lines) {
  std::vector<Classified> out;
  // One scan state for the whole file, kept outside the loop. It knows nothing of compare sets,
  // which makes it the yardstick: wherever the program cuts its sets, its classification has to
  // agree with this single pass.
  TDpScanState S;
  for (const auto& line : lines) {
    Classified k;
    // Keeps the length at 1 or more, and lets an empty line be caught by the test for a single
    // blank below.
    k.raw = line.empty() ? " " : line;
    for (char& ch : k.raw)
      if (ch == '\t') ch = ' ';
    k.blanked = k.raw;
    const int length = static_cast<int>(k.raw.size());
    int offset = 0, n = length;
    TLineEntry E;
    if (c.ccolStart > 0) {
      if (c.ccolStart > length) {
        // With start column 3 the line "ab" ends here as a Dp line. The scan state is left as it
        // was, so a comment open before such a line is still open after it.
        k.dp = true;  // shorter than the compare start column
        out.push_back(k);
        continue;
      }
      // For columns 2 to 12 and a line of 20 characters the offset is 1, and the length is the
      // smaller of 19 and 11.
      offset = c.ccolStart - 1;
      n = length - offset;
      if (c.ccolStop > 0) n = std::min(n, c.ccolStop - c.ccolStart + 1);
    }
    k.offset = offset;
    k.compLength = n;
    // Looks at the whole line and not at the compare columns, and is done before them so that it
    // holds with and without Ccol.
    if (c.dp == kDcob && length >= 7 && k.raw[6] == '*') E.DpLine = true;
    std::string T = k.raw.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(n));
    bool done = false;
    if (c.ccolStart == 0) {
      const bool allBlank = T.find_first_not_of(' ') == std::string::npos;
      // Without compare columns a line of blanks is settled here, and the recogniser does not see
      // it, so the scan state passes over it unchanged. Under Dsem only the single blank
      // qualifies, which includes the empty line; "  " goes on to the recogniser.
      if ((n == 1 && T[0] == ' ') || (c.dp != kDsem && allBlank)) {
        E.DpLine = true;
        done = true;
      } else if (c.dp == kDblk) {
        // Under Dblk nothing but blank lines is looked for.
        done = true;
      }
    } else if (E.DpLine) {
      done = true;  // a Cobol comment line is not looked at again
    }
    if (!done) {
      // The recogniser writes blanks straight into this buffer; T is copied back into the line
      // further down.
      char* t = T.data();
      // Only the four recognisers that take S can carry a comment or string over a line end; the
      // others judge each line by itself.
      switch (c.dp) {
        case kDsem: DpRecogniseSem(E, t, n); break;
        case kDrem: DpRecogniseRem(E, t, n); break;
        case kDdlc: DpRecogniseDlc(S, E, t, n); break;
        case kDdl2: DpRecogniseDl2(S, E, t, n); break;
        case kDcpp: DpRecogniseCpp(S, E, t, n); break;
        case kDhtm: DpRecogniseHtm(S, E, t, n); break;
        case kDvbc: DpRecogniseVbc(E, t, n); break;
        // The character is fixed to "#", which matches the default in Options, as the random runs
        // do not set another one.
        case kDudc: DpRecogniseUdc(E, t, n, "#", c.udcPart); break;
        default: break;
      }
    }
    k.dp = E.DpLine;
    k.part = E.PartDp;
    // The replaced part has the same length as before, so columns do not shift and the text
    // outside the compare columns stays as read.
    k.blanked.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(n), T);
    out.push_back(k);
  }
  return out;
}

// The text the matcher compares: the compare columns, blanked, blanks removed.
std::string Squeezed(const Classified& k) {
  std::string s;
  for (int i = k.offset; i < k.offset + k.compLength; ++i)
    if (k.blanked[static_cast<std::size_t>(i)] != ' ') s += k.blanked[static_cast<std::size_t>(i)];
  return s;
}

// The reformat test on the texts as the listing holds them.
bool SameAfterReformat(const std::string& a, const std::string& b, int compA, int compB, int ccolStart) {
  // Pairs that pass are listed as plain matches, the others as RN-. The tests go from strict to
  // loose: equal texts, equal compare columns, and last a common beginning with only blanks after
  // it.
  if (a == b) return true;
  // Text outside the compare columns does not make a pair reformatted: "000100 MOVE A." and
  // "999999 MOVE A." are the same from column 8 on.
  if (ccolStart > 0 && compA == compB &&
      a.compare(static_cast<std::size_t>(ccolStart) - 1, static_cast<std::size_t>(compA), b,
                static_cast<std::size_t>(ccolStart) - 1, static_cast<std::size_t>(compB)) == 0)
    return true;
  // A difference inside the shorter length is decisive, so "  b" against "b" fails here, while "b"
  // against "b   " goes on to the test of the tail.
  const std::size_t shorter = std::min(a.size(), b.size());
  if (a.compare(0, shorter, b, 0, shorter) != 0) return false;
  if (ccolStart == 0) {
    const std::string& longer = a.size() >= b.size() ? a : b;
    return longer.find_first_not_of(' ', shorter) == std::string::npos;
  }
  const std::string& lc = compA >= compB ? a : b;
  // Stays inside the line, because a compare length is at most the length of its line. With equal
  // compare lengths there is nothing to look at and the pair passes.
  for (int k = std::min(compA, compB); k < std::max(compA, compB); ++k)
    if (lc[static_cast<std::size_t>(k)] != ' ') return false;
  return true;
}

// A text field as listed: the first 80 bytes, padded, control characters as ".".
std::string Field(const std::string& text) {
  std::string f = Pad(text);
  // The cast keeps bytes above 127 from counting as less than 32, which they would where char is
  // signed.
  for (char& ch : f)
    if (static_cast<unsigned char>(ch) < 32) ch = '.';
  return f;
}

const std::vector<std::string>& Fragments() {
  // Many of these pieces open a comment or a string without closing it, or close one that was not
  // opened, so the scan state runs on over later lines and across set ends. Adding or moving a
  // piece changes the files that each seed produces.
  static const std::vector<std::string> pool = {
      "int v = 1;", "x = y + 2;", "// note", "x = 1; // note", "x//y", "/* a */ b", "b /* a */", "/* open",
      "still inside", "close */ z", "*/", "s = \"a // b\";", "s = \"open", "q\" // tail", "c = '\"';", "a /* c \\",
      "{ brace }", "a := 1; { c }", "{$R+}", "(* p", "q *)", "c (**) d", "x{a}y{b}", "x := 2; // d", "<!-- h -->",
      "<p><!-- h -->", "<!--", "-->", "<!-- open", "; ini", "   ;x", ";", "rem hi", "  rem x", "REM y", "remark",
      "x = 1 ' vb", "a: rem z", "# hash", "x = 1 # c", "      * cobol", "000100* c", "", "   ", "\t",
      "\t x = 3;\t// t", "a\\", "e /* \xff\xe9 */ u", "/* \0 */ n"s, "x = 2 # \x01\xfe", "ab", "p { q } r",
  };
  return pool;
}

Lines RandomFile(std::mt19937& rng, int lines) {
  Lines f;
  // Both ends of the range can be drawn, so the upper one is the last index of the pool.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(Fragments().size()) - 1);
  std::uniform_int_distribution<int> percent(0, 99), id(0, 39);
  for (int k = 0; k < lines; ++k) {
    if (percent(rng) < 50)
    {
      // The line is built in separate statements so that the two id draws happen in a fixed order;
      // within one expression the order could depend on the compiler, and the same seed could give
      // other files.
      std::string line = "v";
      line += std::to_string(id(rng));
      line += " = ";
      line += std::to_string(id(rng));
      line += ';';
      f.push_back(line);
    }
    else
      f.push_back(Fragments()[static_cast<std::size_t>(pick(rng))]);
  }
  return f;
}

// The same line with other blanks or with a comment added: equal under the
// options that see the comment, changed under the others.
std::string Reformatted(std::mt19937& rng, const std::string& line) {
  static const char* const kTails[] = {" // r", " /* r */", " { r }", " # r", " ' r", " <!-- r -->", "  ", "\t"};
  // Ten choices: 0 to 7 pick one of the eight tails, 8 puts two blanks in front, and 9 puts one
  // blank inside the line.
  std::uniform_int_distribution<int> pick(0, 9);
  const int k = pick(rng);
  if (k < 8) return line + kTails[k];
  if (k == 8) return "  " + line;
  // An empty line must not reach the remainder, which would divide by zero. Otherwise the place
  // lies before the last character or earlier, so the blank is never added at the end; it can
  // split a "//" or another marker.
  const std::size_t at = line.empty() ? 0 : static_cast<std::size_t>(rng() % line.size());
  return line.substr(0, at) + " " + line.substr(at);
}

Lines Mutate(std::mt19937& rng, const Lines& base) {
  Lines f;
  std::uniform_int_distribution<int> percent(0, 99);
  for (const auto& line : base) {
    // One draw from 0 to 99 settles the fate of a line: 7 in 100 are deleted, 7 replaced, 6 get
    // new lines before them, 15 are reformatted, and the other 65 are kept as they are.
    const int r = percent(rng);
    if (r < 7) continue;  // deleted
    if (r < 14) {
      f.push_back(RandomFile(rng, 1)[0]);  // changed
      continue;
    }
    // Adds one to three lines and does not skip the rest, so the old line itself is still kept
    // after them.
    if (r < 20) Append(f, RandomFile(rng, 1 + percent(rng) % 3));  // inserted before
    if (r >= 85) {
      f.push_back(Reformatted(rng, line));
      continue;
    }
    f.push_back(line);
  }
  // A block of lines moved elsewhere.
  if (f.size() > 20) {
    // The length is 4 to 7, and the size test above guarantees more lines than that. This gives
    // the runs with Fmvl something to detect.
    const std::size_t length = 4 + static_cast<std::size_t>(percent(rng) % 4);
    // The draw is at most 99, so the block ends within the file. With 60 lines, a length of 5 and
    // a draw of 50, it starts at 50 * 55 / 100 = 27.
    const std::size_t from = static_cast<std::size_t>(percent(rng)) * (f.size() - length) / 100;
    // Copied before the erase, which removes the lines and makes iterators into them invalid.
    Lines block(f.begin() + static_cast<std::ptrdiff_t>(from), f.begin() + static_cast<std::ptrdiff_t>(from + length));
    f.erase(f.begin() + static_cast<std::ptrdiff_t>(from), f.begin() + static_cast<std::ptrdiff_t>(from + length));
    // Uses the size after the erase, so the place found fits the shortened file.
    const std::size_t to = static_cast<std::size_t>(percent(rng)) * f.size() / 100;
    f.insert(f.begin() + static_cast<std::ptrdiff_t>(to), block.begin(), block.end());
  }
  return f;
}

// Reads exactly five digits. A line that is too short or has any other character there gives -1,
// so a blank number column cannot be mistaken for a number.
int NumberAt(const std::string& line, std::size_t at) {
  if (line.size() < at + 5) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + 5; ++i) {
    if (line[i] < '0' || line[i] > '9') return -1;
    v = v * 10 + (line[i] - '0');
  }
  return v;
}

// Reads the listing back column by column and holds each line against ClassifyFile, then checks
// that the lines of both files are accounted for and that the statistics agree with what was
// listed.
void CheckProperty(const Config& c, const Lines& newFile, const Lines& oldFile) {
  Options o = With(c.dp, c.ticks);
  o.udcPart = c.udcPart;
  o.setLines = c.setLines;
  if (c.ccolStart > 0) {
    o.ticks.push_back("Ccol");
    o.ccolStart = std::to_string(c.ccolStart);
    o.ccolStop = c.ccolStop > 0 ? std::to_string(c.ccolStop) : "EOL";
  }
  const bool xdpl = c.Has("Xdpl"), lorl = c.Has("Lorl"), fmvl = c.Has("Fmvl");
  const Outcome out = RunLines(o, newFile, oldFile);
  const std::vector<Classified> nc = ClassifyFile(c, newFile), oc = ClassifyFile(c, oldFile);
  // Listed text: a flagged line with its comments blanked, others as read.
  auto blankedText = [](const Classified& k) { return k.dp || k.part ? k.blanked : k.raw; };
  // Paired lines show their comments unless Xdpl is on; inserted and deleted lines use blankedText
  // directly, as they are blanked either way.
  auto matchedText = [&](const Classified& k) { return xdpl ? blankedText(k) : k.raw; };

  std::map<int, std::string> newSeen, oldSeen;  // line number -> how it was listed
  std::map<int, int> movedNew, movedOld;         // moved pairs, seen from each side
  int matches = 0, reformatted = 0, inserted = 0, deleted = 0, moved = 0, dpListed = 0;
  // The Old number of the last pair if that pair was reformatted, otherwise 0, which is no line
  // number.
  int lastNew = 0, lastOld = 0, lastReformOld = 0;
  const Lines body = Body(out.list);
  // An ASSERT leaves only this function. The calling test has to ask for a fatal failure itself.
  ASSERT_FALSE(body.empty());
  for (const auto& line : body) {
    SCOPED_TRACE(Show({line}));
    // The first number column ends at index 89, so a shorter line could not be read below.
    ASSERT_GE(line.size(), 90u);
    const std::string flag = line.substr(0, 4), text = line.substr(4, 80);
    // On a deleted line the first column is blank and gives -1; its Old number is the one at 104.
    const int at85 = NumberAt(line, 85), at104 = line.size() >= 109 ? NumberAt(line, 104) : -1;
    if (flag == "RO- ") {
      ASSERT_TRUE(lorl);
      EXPECT_EQ(at85, lastReformOld) << "not beside its RN- line";
      ASSERT_TRUE(at85 >= 1 && at85 <= static_cast<int>(oc.size()));
      EXPECT_EQ(text, Field(matchedText(oc[at85 - 1])));
      // Skipped for the checks of order and of double listing, since its Old line was already
      // recorded with the RN- line and would look like a duplicate.
      continue;
    }
    const bool dpLine = flag == "    " && line.size() >= 102 && line.compare(91, 11, "DPLINE(NEW)") == 0;
    ASSERT_TRUE(flag == "    " || flag == "RN- " || flag == "I - " || flag == "D - " || flag == "IM- " ||
                flag == "DM- ");
    const bool hasNew = flag != "D - " && flag != "DM- ";
    // An IM- line does have a number at index 104, but it points to the partner of the move. That
    // Old line is listed by itself as DM-, so it must not be recorded here; the same holds for the
    // New number on a DM- line.
    const bool hasOld = !dpLine && flag != "I - " && flag != "IM- ";
    const int n = hasNew ? at85 : 0, oNum = hasOld ? at104 : 0;
    ASSERT_TRUE(!hasNew || (n >= 1 && n <= static_cast<int>(nc.size())));
    ASSERT_TRUE(!hasOld || (oNum >= 1 && oNum <= static_cast<int>(oc.size())));
    if (hasNew) {
      // New numbers must rise through the whole body, over matched, inserted and Dp lines
      // together; Old numbers have their own rising sequence.
      EXPECT_GT(n, lastNew) << "New lines out of order";
      lastNew = n;
      EXPECT_TRUE(newSeen.emplace(n, flag).second) << "New line " << n << " listed twice";
    }
    if (hasOld) {
      EXPECT_GT(oNum, lastOld) << "Old lines out of order";
      lastOld = oNum;
      EXPECT_TRUE(oldSeen.emplace(oNum, flag).second) << "Old line " << oNum << " listed twice";
    }
    if (dpLine) {
      ++dpListed;
      EXPECT_TRUE(nc[n - 1].dp) << "listed as a Dp line";
      // A Dp line is expected as read, with its comment.
      EXPECT_EQ(text, Field(nc[n - 1].raw));
    } else if (hasNew && hasOld) {
      const Classified &a = nc[n - 1], &b = oc[oNum - 1];
      EXPECT_FALSE(a.dp) << "a Dp line matched";
      EXPECT_FALSE(b.dp) << "an Old Dp line matched";
      EXPECT_EQ(Squeezed(a), Squeezed(b)) << "paired lines differ";
      // The flag follows from the blanked texts even when the line is shown with its comment, so
      // two lines with different trailing comments still count as a plain match.
      const bool same = SameAfterReformat(blankedText(a), blankedText(b), a.compLength, b.compLength, c.ccolStart);
      EXPECT_EQ(flag, same ? "    " : "RN- ");
      EXPECT_EQ(text, Field(matchedText(a)));
      (flag == "RN- " ? reformatted : matches) += 1;
      lastReformOld = flag == "RN- " ? oNum : 0;
    } else if (hasNew) {
      EXPECT_FALSE(nc[n - 1].dp) << "a Dp line inserted";
      // Blanked with or without Xdpl, in contrast to a paired line.
      EXPECT_EQ(text, Field(blankedText(nc[n - 1])));
      ++inserted;
      if (flag == "IM- ") {
        ASSERT_TRUE(fmvl);
        ASSERT_TRUE(at104 >= 1 && at104 <= static_cast<int>(oc.size()));
        // Both maps use the New number as key and the Old number as value, whichever side the line
        // came from, so they can be compared directly at the end.
        movedNew[n] = at104;
        EXPECT_FALSE(oc[at104 - 1].dp) << "moved to an Old Dp line";
        EXPECT_EQ(Squeezed(nc[n - 1]), Squeezed(oc[at104 - 1])) << "moved lines differ";
      }
    } else {
      EXPECT_FALSE(oc[oNum - 1].dp) << "an Old Dp line deleted";
      EXPECT_EQ(text, Field(blankedText(oc[oNum - 1])));
      ++deleted;
      if (flag == "DM- ") {
        ASSERT_TRUE(fmvl);
        // The New number is not checked for its range here; a wrong or missing one makes the two
        // maps differ.
        movedOld[at85] = oNum;
        ++moved;
      }
    }
  }
  // Each moved pair has to appear twice, as IM- and as DM-, with the same two numbers.
  EXPECT_EQ(movedNew, movedOld) << "moved pairs not listed from both sides";
  int newDp = 0, newPart = 0, oldDp = 0, oldPart = 0;
  for (std::size_t k = 0; k < nc.size(); ++k) {
    newDp += nc[k].dp;
    newPart += nc[k].part;
    // A New line must be listed exactly when it is not a Dp line or Dp lines are shown. Together
    // with the check for duplicates this means once and no more.
    EXPECT_EQ(newSeen.count(static_cast<int>(k) + 1) != 0, !nc[k].dp || !xdpl) << "New line " << k + 1;
  }
  for (std::size_t k = 0; k < oc.size(); ++k) {
    oldDp += oc[k].dp;
    oldPart += oc[k].part;
    // Old Dp lines must be absent under each option set; the other Old lines must all be there.
    EXPECT_EQ(oldSeen.count(static_cast<int>(k) + 1) != 0, !oc[k].dp) << "Old line " << k + 1;
  }
  if (xdpl) {
    EXPECT_EQ(dpListed, 0);
  }
  const SetStats s = Totals(out.list);
  EXPECT_EQ(s.matches, matches);
  EXPECT_EQ(s.reformatted, reformatted);
  EXPECT_EQ(s.inserted, inserted);
  EXPECT_EQ(s.deleted, deleted);
  // Each New line falls into exactly one group, so the sum must be the file length. A line lost or
  // compared twice at the border of two sets would break it.
  EXPECT_EQ(matches + reformatted + inserted + newDp, static_cast<int>(newFile.size()));
  EXPECT_EQ(matches + reformatted + deleted + oldDp, static_cast<int>(oldFile.size()));
  EXPECT_EQ(Find(out.list, "New File Lines Processed"),
            NewCounts(static_cast<int>(newFile.size()) - newDp, newDp, newPart));
  EXPECT_EQ(Find(out.list, "Old File Lines Processed"),
            OldCounts(static_cast<int>(oldFile.size()) - oldDp, oldDp, oldPart));
  if (fmvl) {
    char b[80];
    // The moved count is taken from the DM- lines, so a pair counts once although it is listed
    // twice.
    std::snprintf(b, sizeof b, "%7d Number of Moved lines detected", moved);
    EXPECT_EQ(Find(out.list, "Number of Moved lines detected"), b);
  }
}

TEST(DpListing, RandomFilePairsKeepEveryLineAndCount) {
  // Option sets tried for every Dp option; sets of 37 lines make the files
  // span several compare sets, most of them cut by the matcher.
  const std::vector<Config> variants = {
      {kNone, "No", {}, 0, 0, 7999},
      {kNone, "Yes", {"Xdpl"}, 0, 0, 7999},
      {kNone, "No", {}, 3, 0, 37},
      {kNone, "Yes", {"Xdpl"}, 0, 0, 37},
      {kNone, "No", {"Lorl"}, 0, 0, 37},
      {kNone, "Yes", {"Fmvl"}, 0, 0, 7999},
      {kNone, "No", {"Fmvl", "Lorl", "Xdpl"}, 0, 0, 37},
      {kNone, "Yes", {"Lorl"}, 2, 12, 37},
  };
  for (int dp = kDsem; dp <= kDudc; ++dp) {
    for (std::size_t v = 0; v < variants.size(); ++v) {
      Config c = variants[v];
      // Replaces the kNone that the table holds in this place.
      c.dp = dp;
      // The seed depends only on the variant and the option, so a failing pair comes back on the
      // next run: variant 2 with option 3 gives 15838 + 314187 + 1 = 330026. The distributions may
      // draw differently in another standard library, and the files then differ too.
      std::mt19937 rng(static_cast<uint32_t>(v * 7919 + static_cast<std::size_t>(dp) * 104729 + 1));
      // Gives 60 to 149 lines, so with sets of 37 lines there are at least two sets.
      const Lines oldFile = RandomFile(rng, 60 + static_cast<int>(rng() % 90));
      // The New file is derived from the Old one, so that most lines have a partner to be paired
      // with.
      const Lines newFile = Mutate(rng, oldFile);
      SCOPED_TRACE(c.Name());
      CheckProperty(c, newFile, oldFile);
      // A fatal failure inside CheckProperty ends only that call; without this test the loop would
      // go on with the remaining option sets.
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace lintrova::test
