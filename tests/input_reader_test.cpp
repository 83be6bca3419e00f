// Input reading and line normalisation: ReadLine over byte strings, ReadInput's compare sets, part
// compare and compare columns, ProcessLines' compare texts and keys.
// The records are built through a FakeHost and PrepareRun, as a run would.
#include "engine/input_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <initializer_list>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "pipeline/compare_driver.h"
#include "fake_host.h"

namespace lintrova::test {
namespace {

std::string Numbered(int from, int to, const char* format = "line%05d") {
  std::string out;
  char buffer[64];
  for (int k = from; k <= to; ++k) {
    std::snprintf(buffer, sizeof buffer, format, k);
    out += buffer;
    out += '\n';
  }
  return out;
}

// Shows an entry as ReadInput stored it; an entry without text, such as a sentinel, reads as
// "<nil>". Use it before ProcessLines, which squeezes the text in place, and without compare
// columns, since Text then begins at the start column while Length still counts the whole line.
std::string TextOf(const TLineEntry& e) {
  if (e.Text == nullptr) return "<nil>";
  return std::string(e.Text, static_cast<std::size_t>(e.Length));
}

// Shows an entry after ProcessLines. KeyLength includes the zero byte that pads an odd text, so
// "abc" comes back as four bytes and the expected string must be built with an explicit length. A
// Dp line has KeyLength 0 and gives an empty string.
std::string CompareText(const TLineEntry& e) {
  if (e.Text == nullptr) return "<nil>";
  return std::string(e.Text, static_cast<std::size_t>(e.KeyLength));
}

// One run whose New and Old files hold the given bytes, prepared by
// PrepareRun with the given check boxes ticked.
class RunFixture : public ::testing::Test {
 protected:
  // The order of these members matters: run is constructed from host, so host must be declared
  // first. Destruction runs backwards, so run goes before the host it was built on.
  TempDir dir;
  FakeHost host;
  CompareRun run{host};

  // Set the host's fields (newTop, ccolStart, dpIndex, setLines and the like) before calling this,
  // because PrepareRun turns them into run.Opt. The assertion returns from Prepare only; a test
  // that calls it goes on after a failure.
  void Prepare(const std::string& newBytes, const std::string& oldBytes,
               std::initializer_list<const char*> ticks = {}) {
    host.newName = dir.Write("new.txt", newBytes);
    host.oldName = dir.Write("old.txt", oldBytes);
    for (const char* t : ticks) host.Tick(t);
    PrepareRun(run);
    ASSERT_EQ(run.Opt.RunError, 0) << "messages: " << host.messages.size();
    run.Opt.InputExhausted = false;  // as ComparePasses does
  }

  // Every line ReadLine delivers from F until it reports the end.
  std::vector<std::string> ReadAll(TInputFile& F) {
    std::vector<std::string> lines;
    // Bounds the loop, so that a reader which never sets AtEof fails the test instead of hanging
    // it.
    for (int guard = 0; guard < 1000000; ++guard) {
      ReadLine(run, F);
      // AtEof is looked at before the line is taken: a last line without line end is delivered
      // with AtEof still false, and only the following call reports the end.
      if (F.AtEof) {
        EXPECT_EQ(F.LineLength, 0) << "the call that finds the end delivers no line";
        return lines;
      }
      // The length is passed because a line may hold zero bytes. The text is copied out here,
      // before the next ReadLine call fills the buffer anew.
      lines.emplace_back(F.LineBuffer, static_cast<std::size_t>(F.LineLength));
    }
    ADD_FAILURE() << "ReadLine never reported the end";
    return lines;
  }

  // Reads the New file line by line with ReadLine, without ReadInput's tables; the Old file is
  // empty. The counters in run.NewFile stay as the last call left them, so a test can check them
  // afterwards.
  std::vector<std::string> ReadBytes(const std::string& bytes, std::initializer_list<const char*> ticks = {}) {
    Prepare(bytes, "", ticks);
    return ReadAll(run.NewFile);
  }

  // One compare set as the driver reads it.
  void ReadSet() {
    // StartSkip is the number of file lines before the set. It is taken from NextStartSkip, which
    // PrepareRun has already set to top - 1 for a part compare, for example 9 for a top line of
    // 10.
    run.Set.NewAt.StartSkip = run.NewFile.NextStartSkip;
    run.Set.OldAt.StartSkip = run.OldFile.NextStartSkip;
    ReadInput(run);
  }
  void NextSet() {
    run.NewFile.NextStartSkip += run.Set.NewAt.LineCount;
    run.OldFile.NextStartSkip += run.Set.OldAt.LineCount;
    ReadSet();
  }
};

using V = std::vector<std::string>;

// ---------------------------------------------------------------- ReadLine

class ReadLineTest : public RunFixture {};

// CR followed by LF counts as one line end, otherwise the "\r\n" after a and d would each add an
// empty line.
TEST_F(ReadLineTest, CrLfLfAndCrAllEndALine) {
  EXPECT_EQ(ReadBytes("a\r\nb\nc\rd\r\n"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(run.NewFile.LinesRead, 4);
}

// The first CR ends "a". The second CR pairs with the LF and ends an empty line, which is
// delivered as one blank.
TEST_F(ReadLineTest, CrCrLfGivesALineAndAnEmptyLine) {
  EXPECT_EQ(ReadBytes("a\r\r\nb\n"), (V{"a", " ", "b"}));
}

// Only CR before LF forms a pair. Here the LF ends "a" and the CR behind it ends a line of its
// own.
TEST_F(ReadLineTest, LfCrGivesALineAndAnEmptyLine) {
  EXPECT_EQ(ReadBytes("a\n\rb\n"), (V{"a", " ", "b"}));
}

// An empty line is never delivered with length 0, since that length goes with the end of the file.
// The blank put in its place counts as a character, hence a Longest of 1.
TEST_F(ReadLineTest, EmptyLinesAreOneBlank) {
  EXPECT_EQ(ReadBytes("\n\r\n\r\nx\n\n"), (V{" ", " ", " ", "x", " "}));
  EXPECT_EQ(run.NewFile.Longest, 1);
}

// The end of the bytes closes a line that already holds characters; the end itself is reported by
// the next call and does not count in LinesRead.
TEST_F(ReadLineTest, LastLineWithoutLineEndIsDelivered) {
  EXPECT_EQ(ReadBytes("abc\ndef"), (V{"abc", "def"}));
  EXPECT_EQ(run.NewFile.LinesRead, 2);
}

// No bytes give no line at all, unlike a lone line end, which gives one blank.
TEST_F(ReadLineTest, EmptyFileEndsAtOnce) {
  EXPECT_EQ(ReadBytes(""), V{});
  EXPECT_EQ(run.NewFile.LinesRead, 0);
  EXPECT_EQ(run.NewFile.Longest, 0);
}

// Character 26 as the very last byte is dropped silently: PrematureEof is set only when more bytes
// follow it.
TEST_F(ReadLineTest, Eof26AsLastByteEndsTextWithoutWarning) {
  EXPECT_EQ(ReadBytes("abc\x1a"), V{"abc"});
  EXPECT_FALSE(run.NewFile.PrematureEof);
  EXPECT_EQ(run.NewFile.LinesRead, 1);
}

// Nothing has been collected since the last line end, so the character 26 adds no third line.
TEST_F(ReadLineTest, Eof26AsLastByteAfterLineEnd) {
  EXPECT_EQ(ReadBytes("abc\ndef\n\x1a"), (V{"abc", "def"}));
  EXPECT_FALSE(run.NewFile.PrematureEof);
}

// Ieof keeps a character 26 as text only if bytes follow it, so the result is the same as without
// the tick.
TEST_F(ReadLineTest, Eof26AsLastByteIsNotKeptEvenWithIeof) {
  EXPECT_EQ(ReadBytes("abc\x1a", {"Ieof"}), V{"abc"});
  EXPECT_FALSE(run.NewFile.PrematureEof);
}

TEST_F(ReadLineTest, Eof26FollowedByBytesEndsTextAndWarnsWithoutIeof) {
  // The literal is split after \x1a because a hex escape takes in every hex digit behind it, and
  // d, e and f are hex digits.
  EXPECT_EQ(ReadBytes("abc\x1a" "def\nghi\n"), V{"abc"});
  EXPECT_TRUE(run.NewFile.PrematureEof);
  EXPECT_EQ(run.NewFile.LinesRead, 1);
  // The bytes after it are never read: further calls still find the end.
  ReadLine(run, run.NewFile);
  EXPECT_TRUE(run.NewFile.AtEof);
  EXPECT_EQ(run.NewFile.LineLength, 0);
  EXPECT_EQ(run.NewFile.LinesRead, 1);
}

// The line is still empty when the character 26 is met, so no blank line is made up for it, but
// the warning flag is set all the same.
TEST_F(ReadLineTest, Eof26AtLineStartFollowedByBytesWithoutIeof) {
  EXPECT_EQ(ReadBytes("abc\n\x1a" "def\n"), V{"abc"});
  EXPECT_TRUE(run.NewFile.PrematureEof);
}

// Ieof decides whether reading goes on, not whether the flag is set. The kept character counts in
// the length: 3 + 1 + 3 = 7.
TEST_F(ReadLineTest, Eof26FollowedByBytesIsKeptWithIeof) {
  EXPECT_EQ(ReadBytes("abc\x1a" "def", {"Ieof"}), V{std::string("abc\x1a" "def")});
  EXPECT_TRUE(run.NewFile.PrematureEof);
  EXPECT_EQ(run.NewFile.Longest, 7);
}

// The first character 26 has a byte behind it, so it is text and sets the flag; the second is the
// last byte and ends the text.
TEST_F(ReadLineTest, TwoEof26WithIeofKeepsFirstEndsAtLast) {
  EXPECT_EQ(ReadBytes("\x1a\x1a", {"Ieof"}), V{std::string("\x1a")});
  EXPECT_TRUE(run.NewFile.PrematureEof);
}

// Xtab alone does not keep a tab. That also takes ListingPhase, as the two tests below show from
// either side.
TEST_F(ReadLineTest, TabIsABlankWhileReading) {
  EXPECT_EQ(ReadBytes("a\tb\n", {"Xtab"}), V{"a b"});
}

TEST_F(ReadLineTest, TabIsABlankInListingPhaseWithoutXtab) {
  Prepare("a\tb\n", "");
  run.Opt.ListingPhase = true;
  EXPECT_EQ(ReadAll(run.NewFile), V{"a b"});
}

// With both set, a line of a single tab stays a tab and is not mistaken for an empty line.
TEST_F(ReadLineTest, TabIsKeptInListingPhaseWithXtab) {
  Prepare("a\tb\n\t\n", "", {"Xtab"});
  ASSERT_TRUE(run.Opt.Xtab);
  run.Opt.ListingPhase = true;
  EXPECT_EQ(ReadAll(run.NewFile), (V{"a\tb", "\t"}));
}

// The 1500 characters come out as 1024 + 476. Each piece counts as a line of its own, so LinesRead
// is 3 for a file with two line ends.
TEST_F(ReadLineTest, LongLineIsSplitAt1024) {
  const V lines = ReadBytes(std::string(1500, 'a') + "\nb\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(1024, 'a'));
  EXPECT_EQ(lines[1], std::string(476, 'a'));
  EXPECT_EQ(lines[2], "b");
  EXPECT_EQ(run.NewFile.Longest, 1024);
  EXPECT_EQ(run.NewFile.LinesRead, 3);
}

// The smallest overflow: the one character left over becomes a line, and the line end belongs to
// that piece.
TEST_F(ReadLineTest, LineOf1025CharactersGives1024And1) {
  EXPECT_EQ(ReadBytes(std::string(1025, 'a') + "\n"), (V{std::string(1024, 'a'), "a"}));
}

// A line end right behind a full 1024-character line belongs to it.
struct FullLineCase {
  // Also becomes the last part of the test's name, so it must be unique among the cases and hold
  // letters and digits only.
  const char* name;
  std::string bytes;
  V expected;
};
// GoogleTest finds this by argument lookup and prints the short name instead of a dump of more
// than a thousand bytes.
void PrintTo(const FullLineCase& c, std::ostream* os) { *os << c.name; }

class FullLineTest : public RunFixture, public ::testing::WithParamInterface<FullLineCase> {};

TEST_P(FullLineTest, NoExtraEmptyLine) {
  const FullLineCase& c = GetParam();
  const V lines = ReadBytes(c.bytes);
  // The count is asserted first: a surplus blank line shows up here, and the loop below may then
  // index both vectors.
  ASSERT_EQ(lines.size(), c.expected.size()) << c.name;
  for (std::size_t k = 0; k < lines.size(); ++k)
    EXPECT_EQ(lines[k], c.expected[k]) << c.name << " line " << k + 1;
  EXPECT_EQ(run.NewFile.LinesRead, static_cast<int32_t>(c.expected.size()));
}

// Exactly the longest line ReadLine delivers. One character fewer would be an ordinary line and
// leave the full-line rule untested.
const std::string k1024(1024, 'x');

// Only one line end is absorbed by a full line. In CrCrLf the first CR goes with the full line and
// the CR LF behind it ends an empty line, giving " ". In TwiceLf the first full line has no line
// end behind it and the second takes the LF. In TabAt1024 the tab, turned into a blank, is the
// 1024th character.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, FullLineTest,
    ::testing::Values(FullLineCase{"CrLf", k1024 + "\r\nb\n", {k1024, "b"}},
                      FullLineCase{"Lf", k1024 + "\nb\n", {k1024, "b"}},
                      FullLineCase{"Cr", k1024 + "\rb\n", {k1024, "b"}},
                      FullLineCase{"CrLfAtEnd", k1024 + "\r\n", {k1024}},
                      FullLineCase{"LfAtEnd", k1024 + "\n", {k1024}},
                      FullLineCase{"CrAtEnd", k1024 + "\r", {k1024}},
                      FullLineCase{"NoLineEnd", k1024, {k1024}},
                      FullLineCase{"TwiceLf", k1024 + k1024 + "\nb\n", {k1024, k1024, "b"}},
                      FullLineCase{"CrCrLf", k1024 + "\r\r\nb\n", {k1024, " ", "b"}},
                      FullLineCase{"LfLf", k1024 + "\n\nb\n", {k1024, " ", "b"}},
                      FullLineCase{"TabAt1024", std::string(1023, 'x') + "\t\nb\n",
                                   {std::string(1023, 'x') + " ", "b"}}),
    [](const ::testing::TestParamInfo<FullLineCase>& info) { return std::string(info.param.name); });

// --------------------------------------------------------------- ReadInput

class ReadInputTest : public RunFixture {};

// A set takes at most 7999 lines per side, so 8100 lines split into 7999 + 101. Slots count from
// 1, and slot StoredCount + 1 holds the sentinel, here 8000 and then 102.
TEST_F(ReadInputTest, IdenticalFilesOf8100LinesGiveSetsOf7999And101) {
  const std::string bytes = Numbered(1, 8100);
  Prepare(bytes, bytes);
  ReadSet();
  EXPECT_EQ(run.Set.NewAt.StoredCount, 7999);
  EXPECT_EQ(run.Set.NewAt.LineCount, 7999);
  EXPECT_EQ(run.Set.OldAt.StoredCount, 7999);
  EXPECT_EQ(run.Set.OldAt.LineCount, 7999);
  EXPECT_EQ(run.Opt.NewStored, 7999);
  EXPECT_EQ(run.Opt.OldStored, 7999);
  EXPECT_FALSE(run.Opt.LinesDiffer) << "the first set ends at the table limit, every pair identical";
  EXPECT_FALSE(run.Opt.InputExhausted);
  EXPECT_EQ(TextOf(run.New(1)), "line00001");
  EXPECT_EQ(TextOf(run.New(7999)), "line07999");
  EXPECT_EQ(TextOf(run.Old(7999)), "line07999");
  EXPECT_EQ(run.New(7999).Length, 9);
  // Sentinels.
  EXPECT_TRUE(run.New(8000).Anchor);
  EXPECT_EQ(run.New(8000).Text, nullptr);
  // The two sentinels name each other through Partner: each holds the slot of the other side's
  // sentinel, which is that side's StoredCount + 1.
  EXPECT_EQ(run.New(8000).Partner, 8000);
  EXPECT_TRUE(run.Old(8000).Anchor);
  EXPECT_EQ(run.Old(8000).Partner, 8000);
  EXPECT_EQ(run.NewFile.LinesRead, 7999);

  NextSet();
  EXPECT_EQ(run.Set.NewAt.StoredCount, 101);
  EXPECT_EQ(run.Set.OldAt.StoredCount, 101);
  EXPECT_EQ(TextOf(run.New(1)), "line08000") << "the next set begins with file line 8000";
  EXPECT_EQ(TextOf(run.Old(1)), "line08000");
  EXPECT_EQ(TextOf(run.New(101)), "line08100");
  EXPECT_TRUE(run.Opt.LinesDiffer) << "the step in which the New file reports its end counts as a difference";
  EXPECT_TRUE(run.Opt.InputExhausted);
  EXPECT_TRUE(run.New(102).Anchor);
  EXPECT_EQ(run.New(102).Partner, 102);
  EXPECT_EQ(run.Old(102).Partner, 102);
  // LinesRead counts from the start of the file, not of the set: 7999 + 101.
  EXPECT_EQ(run.NewFile.LinesRead, 8100);
  EXPECT_FALSE(run.New(102).Matched);
  EXPECT_EQ(run.New(102).Length, 0);
}

// The Old file ends after 5 lines while the New side goes on to the table limit. The sentinels
// then stand in different slots, 8000 and 6, and must still point at each other.
TEST_F(ReadInputTest, NewLongerThanOldByManySets) {
  Prepare(Numbered(1, 8000), Numbered(1, 5));
  ReadSet();
  EXPECT_EQ(run.Set.NewAt.StoredCount, 7999);
  EXPECT_EQ(run.Set.OldAt.StoredCount, 5);
  EXPECT_TRUE(run.Opt.LinesDiffer);
  // The Old file has ended, but the New file has a line left; the input is exhausted only when
  // both files are done.
  EXPECT_FALSE(run.Opt.InputExhausted);
  EXPECT_EQ(run.New(8000).Partner, 6);
  EXPECT_EQ(run.Old(6).Partner, 8000);
  NextSet();
  EXPECT_EQ(run.Set.NewAt.StoredCount, 1);
  EXPECT_EQ(TextOf(run.New(1)), "line08000");
  EXPECT_EQ(run.Set.OldAt.StoredCount, 0);
  EXPECT_TRUE(run.Old(1).Anchor);
  // An Old side with no lines has its sentinel in slot 1. The New side holds one line, so its
  // sentinel is in slot 2.
  EXPECT_EQ(run.Old(1).Partner, 2);
  EXPECT_TRUE(run.Opt.InputExhausted);
}

TEST_F(ReadInputTest, OldLongerThanNewStopsAtOldTableLimit) {
  Prepare(Numbered(1, 5), Numbered(1, 8000));
  ReadSet();
  EXPECT_EQ(run.Set.NewAt.StoredCount, 5);
  EXPECT_EQ(run.Set.OldAt.StoredCount, 7999);
  EXPECT_FALSE(run.Opt.InputExhausted);
  NextSet();
  EXPECT_EQ(run.Set.NewAt.StoredCount, 0);
  EXPECT_EQ(run.Set.OldAt.StoredCount, 1);
  EXPECT_EQ(TextOf(run.Old(1)), "line08000");
  EXPECT_TRUE(run.Opt.InputExhausted);
}

TEST_F(ReadInputTest, E15LinesDifferStaysSetInLaterIdenticalSets) {
  std::string newBytes = Numbered(1, 16100);
  std::string oldBytes = newBytes;
  oldBytes[0] = 'L';  // line 1 differs
  Prepare(newBytes, oldBytes);
  ReadSet();
  EXPECT_TRUE(run.Opt.LinesDiffer);
  NextSet();  // lines 8000..15998, identical
  EXPECT_EQ(TextOf(run.New(1)), "line08000");
  EXPECT_TRUE(run.Opt.LinesDiffer);
}

// The last lines agree in their first nine characters and differ only in length, 9 against 10, so
// comparing over the shorter length would miss the difference.
TEST_F(ReadInputTest, DifferentLengthsCountAsDifference) {
  Prepare(Numbered(1, 7999) , Numbered(1, 7998) + "line07999x\n");
  ReadSet();
  EXPECT_TRUE(run.Opt.LinesDiffer);
}

// Top and bottom are file line numbers counted from 1 and both are included: 10 - 1 = 9 lines are
// skipped and 20 - 10 + 1 = 11 are stored. The Old fields are left as they are, so PcmpOld is on
// as well but the Old file is read whole.
TEST_F(ReadInputTest, PartCompareTop10Bottom20StoresLines10To20As1To11) {
  host.newTop = "10";
  host.newBottom = "20";
  Prepare(Numbered(1, 30), Numbered(1, 30), {"Pcmp"});
  EXPECT_TRUE(run.Opt.PcmpNew);
  EXPECT_TRUE(run.Opt.PcmpOld);
  EXPECT_EQ(run.NewFile.NextStartSkip, 9);
  EXPECT_EQ(run.OldFile.NextStartSkip, 0);
  ReadSet();
  EXPECT_EQ(run.Set.NewAt.StoredCount, 11);
  EXPECT_EQ(TextOf(run.New(1)), "line00010");
  EXPECT_EQ(TextOf(run.New(11)), "line00020");
  EXPECT_TRUE(run.New(12).Anchor);
  EXPECT_EQ(run.NewFile.LinesRead, 20) << "the bottom line itself is the last line taken";
  EXPECT_EQ(run.Set.OldAt.StoredCount, 30);
  EXPECT_TRUE(run.Opt.InputExhausted);
}

// A bottom line behind the end of the file is no error; the file's end closes the part: 30 - 25 +
// 1 = 6 lines.
TEST_F(ReadInputTest, PartCompareBottomBeyondFileEnd) {
  host.newTop = "25";
  host.newBottom = "100";
  Prepare(Numbered(1, 30), Numbered(1, 30), {"Pcmp"});
  ReadSet();
  EXPECT_EQ(run.Set.NewAt.StoredCount, 6);
  EXPECT_EQ(TextOf(run.New(1)), "line00025");
  EXPECT_EQ(TextOf(run.New(6)), "line00030");
}

// Equal top and bottom select exactly one line, and the New side is not narrowed by the Old side's
// limits.
TEST_F(ReadInputTest, PartCompareOldTopAndBottom) {
  host.oldTop = "3";
  host.oldBottom = "3";
  Prepare(Numbered(1, 30), Numbered(1, 30), {"Pcmp"});
  ReadSet();
  EXPECT_EQ(run.Set.NewAt.StoredCount, 30);
  ASSERT_EQ(run.Set.OldAt.StoredCount, 1);
  EXPECT_EQ(TextOf(run.Old(1)), "line00003");
}

// Columns count from 1 and both ends are included, so 3 to 5 keeps "XYZ" of "abXYZcd". A line that
// ends inside the columns keeps what it has: 2 characters of "abXY", 1 of "abX". Only "ab", which
// does not reach column 3, is a short line, and it becomes a Dp line.
TEST_F(ReadInputTest, CompareColumns3To5) {
  host.ccolStart = "3";
  host.ccolStop = "5";
  Prepare("abXYZcd\nab\nabXY\nabX\n", "abXYZcd\n", {"Ccol"});
  ASSERT_TRUE(run.Opt.CcolActive);
  EXPECT_FALSE(run.Opt.DpActive) << "Dp option None";
  ReadSet();
  ASSERT_EQ(run.Set.NewAt.StoredCount, 4);
  const TLineEntry& a = run.New(1);
  EXPECT_EQ(a.Length, 7);
  EXPECT_EQ(a.CompLength, 3);
  EXPECT_EQ(std::string(a.Text, 3), "XYZ");
  EXPECT_FALSE(a.ShortLine);
  EXPECT_FALSE(a.DpLine);
  const TLineEntry& b = run.New(2);
  EXPECT_TRUE(b.ShortLine);
  EXPECT_TRUE(b.DpLine);
  EXPECT_EQ(b.CompLength, 0);
  // Length stays that of the whole raw line; only CompLength follows the columns.
  EXPECT_EQ(b.Length, 2);
  EXPECT_EQ(run.New(3).CompLength, 2);
  EXPECT_EQ(std::string(run.New(3).Text, 2), "XY");
  EXPECT_EQ(run.New(4).CompLength, 1);
  EXPECT_FALSE(run.New(4).ShortLine);
  EXPECT_TRUE(run.Opt.DpActive) << "a short line turns Dp processing on even with Dp None";
  EXPECT_TRUE(run.NewFile.ShortLineSeen);
  EXPECT_FALSE(run.OldFile.ShortLineSeen);
  EXPECT_EQ(run.Opt.Totals.NewShortLines, 1);
  EXPECT_EQ(run.Opt.Totals.OldShortLines, 0);

  ProcessLines(run);
  // Three compared characters are padded with a zero byte to a length of 4.
  EXPECT_EQ(run.New(1).KeyLength, 4);
  EXPECT_EQ(std::string(run.New(1).Text, 4), std::string("XYZ\0", 4));
  EXPECT_EQ(run.New(1).Key, run.Old(1).Key);
  EXPECT_TRUE(run.New(2).DpLine);
  // Key 0 is left for Dp lines. A compared line whose sum is 0 gets -1 instead, so the two cannot
  // be confused.
  EXPECT_EQ(run.New(2).Key, 0);
  EXPECT_EQ(run.New(2).KeyLength, 0);
}

// The stop column is accepted in lower case too, and the compared text runs to the end of the
// line: 10 - 5 + 1 = 6 characters.
TEST_F(ReadInputTest, CompareColumnsFromStartToEol) {
  host.ccolStart = "5";
  host.ccolStop = "eol";
  Prepare("1234abcdef\n", "", {"Ccol"});
  ReadSet();
  EXPECT_EQ(run.New(1).CompLength, 6);
  EXPECT_EQ(std::string(run.New(1).Text, 6), "abcdef");
}

TEST_F(ReadInputTest, CompareColumnsIdentityTestLooksOnlyAtTheColumns) {
  // 8000 lines each, differing only after column 5: the first set (table
  // limit) stays identical.
  host.ccolStart = "1";
  // Columns 1 to 5 hold "line0" on every line, since all the numbers are below 10000; the rest of
  // the number and the suffix lie outside.
  host.ccolStop = "5";
  Prepare(Numbered(1, 8000, "line%05d-new"), Numbered(1, 8000, "line%05d-old"), {"Ccol"});
  ReadSet();
  EXPECT_EQ(run.Set.NewAt.StoredCount, 7999);
  EXPECT_FALSE(run.Opt.LinesDiffer);
}

// The counterpart of the test above: the same two files without compare columns must differ, which
// shows that the columns made them equal there.
TEST_F(ReadInputTest, WithoutCompareColumnsSameLinesDiffer) {
  Prepare(Numbered(1, 8000, "line%05d-new"), Numbered(1, 8000, "line%05d-old"));
  ReadSet();
  EXPECT_TRUE(run.Opt.LinesDiffer);
}

// Dcob: a raw line of at least 7 characters whose 7th is '*' is a Dp line,
// with compare columns and without them.
class DcobTest : public RunFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(DcobTest, Column7Rule) {
  host.dpIndex = 9;  // Dcob
  const std::string mode = GetParam();
  // Both lists are named so that their arrays live to the end of the test; copying an
  // initializer_list copies only a reference to its array.
  std::initializer_list<const char*> none = {};
  std::initializer_list<const char*> ccol = {"Ccol"};
  if (mode == "ccol1") {
    host.ccolStart = "1";
    host.ccolStop = "EOL";
  } else if (mode == "ccol3") {
    host.ccolStart = "3";
    host.ccolStop = "EOL";
  }
  // In order: '*' as 7th character, a line too short to have one, another 7th character, six
  // blanks before the '*', and a '*' in column 1 only. With "ccol3" the 7th character is still
  // counted on the raw line, not from the start column.
  Prepare("123456*comment\n12345\n123456Xabc\n      *\n*23456\n", "", mode == "off" ? none : ccol);
  ASSERT_TRUE(run.Opt.Dcob);
  ASSERT_TRUE(run.Opt.DpActive);
  EXPECT_EQ(run.Opt.CcolActive, mode != "off");
  ReadSet();
  ASSERT_EQ(run.Set.NewAt.StoredCount, 5);
  EXPECT_TRUE(run.New(1).DpLine) << mode << ": 7th character '*'";
  EXPECT_FALSE(run.New(2).DpLine) << mode << ": a line of 5 characters is never a Cobol comment line";
  EXPECT_FALSE(run.New(3).DpLine) << mode;
  EXPECT_TRUE(run.New(4).DpLine) << mode << ": six blanks and '*'";
  EXPECT_FALSE(run.New(5).DpLine) << mode;
  ProcessLines(run);
  EXPECT_TRUE(run.New(1).DpLine) << mode << ": still a Dp line after ProcessLines";
  EXPECT_EQ(run.New(1).Key, 0);
  EXPECT_EQ(run.New(1).KeyLength, 0);
  EXPECT_FALSE(run.New(3).DpLine);
  // "123456Xabc" is compared, so its key must be something other than the 0 of a Dp line.
  EXPECT_NE(run.New(3).Key, 0);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCcol, DcobTest, ::testing::Values("off", "ccol1", "ccol3"));

// The first line has 7 characters and does not reach column 8, so it is short as well as Dp. The
// second is Dp through its 7th character, although that lies before the start column, and keeps 10
// - 8 + 1 = 3 characters to compare.
TEST_F(ReadInputTest, DcobShortLineWithCompareColumns) {
  host.dpIndex = 9;
  host.ccolStart = "8";
  host.ccolStop = "EOL";
  Prepare("123456*\n123456*abc\n", "", {"Ccol"});
  ReadSet();
  EXPECT_TRUE(run.New(1).ShortLine) << "start column 8 beyond a 7-character line";
  EXPECT_TRUE(run.New(1).DpLine);
  EXPECT_TRUE(run.New(2).DpLine);
  EXPECT_FALSE(run.New(2).ShortLine);
  EXPECT_EQ(run.New(2).CompLength, 3);
}

// ------------------------------------------------------------ ProcessLines

class ProcessLinesTest : public RunFixture {
 protected:
  // The Old file is empty, so any New line makes the set differ. Afterwards Text holds the
  // squeezed bytes, to be read with CompareText rather than TextOf.
  void PrepareAndProcess(const std::string& newBytes, std::initializer_list<const char*> ticks = {}) {
    Prepare(newBytes, "", ticks);
    ReadSet();
    ASSERT_TRUE(run.Opt.LinesDiffer);
    ProcessLines(run);
  }
};

// The tab is a blank by the time it is stored, and blanks are squeezed out, so all three lines end
// as "ab" with the key 97 + 256 * 98 = 25185.
TEST_F(ProcessLinesTest, TabAndBlankGiveSameKeyAndText) {
  PrepareAndProcess("a\tb\na b\nab\n");
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(CompareText(run.New(k)), "ab") << "line " << k;
    EXPECT_EQ(run.New(k).KeyLength, 2) << "line " << k;
    EXPECT_EQ(run.New(k).Key, static_cast<int16_t>('a' + 256 * 'b')) << "line " << k;
  }
  // Squeezing shortens the compare text but leaves Length at the raw 3 characters.
  EXPECT_EQ(run.New(1).Length, 3);
}

// Three characters remain and a zero byte makes them four. The key adds the words 'ab' and 'c'
// with zero: 0x6261 + 0x0063 = 0x62c4.
TEST_F(ProcessLinesTest, OddLengthIsPaddedWithZero) {
  PrepareAndProcess(" a b c \n");
  EXPECT_EQ(run.New(1).KeyLength, 4);
  EXPECT_EQ(CompareText(run.New(1)), std::string("abc\0", 4));
  EXPECT_EQ(run.New(1).Key, static_cast<int16_t>('a' + 256 * 'b' + 'c'));
}

// Folding goes to lower case in the stored compare text itself, not just in the key; digits stay
// as they are.
TEST_F(ProcessLinesTest, IcasFoldsCase) {
  PrepareAndProcess("ABC\nabc\nA1b\n", {"Icas"});
  EXPECT_EQ(run.New(1).Key, run.New(2).Key);
  EXPECT_EQ(CompareText(run.New(1)), CompareText(run.New(2)));
  EXPECT_EQ(CompareText(run.New(1)), std::string("abc\0", 4));
  EXPECT_EQ(CompareText(run.New(3)), std::string("a1b\0", 4));
}

TEST_F(ProcessLinesTest, WithoutIcasCaseCounts) {
  PrepareAndProcess("ABC\nabc\n");
  EXPECT_NE(run.New(1).Key, run.New(2).Key);
  EXPECT_EQ(CompareText(run.New(1)), std::string("ABC\0", 4));
}

// Only the ASCII letter is folded: 0xc4 stays and Z becomes z. Two characters need no padding.
TEST_F(ProcessLinesTest, IcasLeavesBytesAbove127) {
  PrepareAndProcess("\xc4Z\n", {"Icas"});
  EXPECT_EQ(CompareText(run.New(1)), "\xc4z");
}

// Nothing is left after squeezing, so two zero bytes are written and KeyLength is 1, an odd value
// that no padded text can have. The zero sum then turns into the key -1.
TEST_F(ProcessLinesTest, AllBlankLineHasKeyLength1AndKeyMinus1) {
  PrepareAndProcess("    \n\n\t \t\n");
  for (int k = 1; k <= 3; ++k) {
    const TLineEntry& e = run.New(k);
    EXPECT_FALSE(e.DpLine) << "line " << k;
    EXPECT_EQ(e.KeyLength, 1) << "line " << k;
    EXPECT_EQ(e.Key, -1) << "line " << k;
    EXPECT_EQ(e.Text[0], 0) << "line " << k;
    EXPECT_EQ(e.Text[1], 0) << "line " << k;
  }
  EXPECT_EQ(run.New(2).Length, 1) << "an empty line is stored as one blank";
}

TEST_F(ProcessLinesTest, WordsSummingToZeroGiveKeyMinus1) {
  // 'a' + 256*'b' = 0x6261; 0x9f + 256*0x9d = 0x9d9f; together 0x10000.
  PrepareAndProcess("ab\x9f\x9d\nab\n");
  EXPECT_EQ(run.New(1).KeyLength, 4);
  // This line shares its key with a blank line; the KeyLength of 4 against 1 still tells them
  // apart, so an equal key alone does not prove equal lines.
  EXPECT_EQ(run.New(1).Key, -1);
  EXPECT_NE(run.New(2).Key, -1);
}

// With Dblk the lines that would otherwise get key -1 and KeyLength 1 become Dp lines with 0 and
// 0. The empty line counts as blank because it is stored as one blank.
TEST_F(ProcessLinesTest, BlankLinesAreDpLinesUnderDblk) {
  host.dpIndex = 3;  // Dblk
  PrepareAndProcess("  \n\nx\n");
  EXPECT_TRUE(run.New(1).DpLine);
  EXPECT_TRUE(run.New(2).DpLine);
  EXPECT_EQ(run.New(1).Key, 0);
  EXPECT_EQ(run.New(1).KeyLength, 0);
  EXPECT_FALSE(run.New(3).DpLine);
  EXPECT_EQ(run.New(3).KeyLength, 2);
}

// Blanks, tab and case are levelled on the Old side as well, otherwise "a b" and "A\tB" could not
// get the same key.
TEST_F(ProcessLinesTest, OldTableIsProcessedToo) {
  Prepare("a b\n", "A\tB\n", {"Icas"});
  ReadSet();
  ProcessLines(run);
  EXPECT_EQ(run.New(1).Key, run.Old(1).Key);
  EXPECT_EQ(CompareText(run.Old(1)), "ab");
}

// SqueezeBlanks works in place and returns an even length, or 1 if nothing is left. "a b c " keeps
// three characters and a zero byte, so 4; "ab cd" keeps four and needs no padding. The caller's
// array must have room for two bytes even at length 0, as t4 has.
TEST(SqueezeBlanks, Cases) {
  char t1[] = "a b c ";
  EXPECT_EQ(SqueezeBlanks(t1, 6), 4);
  EXPECT_EQ(std::string(t1, 4), std::string("abc\0", 4));
  char t2[] = "    ";
  EXPECT_EQ(SqueezeBlanks(t2, 4), 1);
  EXPECT_EQ(t2[0], 0);
  EXPECT_EQ(t2[1], 0);
  char t3[] = "ab cd";
  EXPECT_EQ(SqueezeBlanks(t3, 5), 4);
  EXPECT_EQ(std::string(t3, 4), "abcd");
  char t4[] = "xx";
  EXPECT_EQ(SqueezeBlanks(t4, 0), 1);
}

// The key is the sum of 16-bit words, low byte first, kept modulo 65536 and returned as a signed
// value, with 0 replaced by -1. So 0x7fff stays 32767 and 0x8000 becomes -32768.
TEST(LineKey, Cases) {
  EXPECT_EQ(LineKey("ab", 2), static_cast<int16_t>(0x6261));
  // Length 1 is what a blank line has, and its text is two zero bytes. The temporary string lives
  // until the end of the full expression, so its data outlasts the call.
  EXPECT_EQ(LineKey(std::string("\0\0", 2).data(), 1), -1);
  EXPECT_EQ(LineKey("ab\x9f\x9d", 4), -1);
  // 0xffff + 0x0001 wraps to 0 -> -1.
  EXPECT_EQ(LineKey("\xff\xff\x01\x00", 4), -1);
  EXPECT_EQ(LineKey("\xff\x7f", 2), 32767);
  EXPECT_EQ(LineKey("\x00\x80", 2), static_cast<int16_t>(-32768));
}

// The reading of a set after a Rewind must deliver the same lines whatever
// the history of the file: read the second set twice.
TEST_F(ReadInputTest, ReReadingASetGivesTheSameLines) {
  const std::string bytes = Numbered(1, 8100);
  Prepare(bytes, bytes);
  ReadSet();
  run.NewFile.NextStartSkip += run.Set.NewAt.LineCount;
  run.OldFile.NextStartSkip += run.Set.OldAt.LineCount;
  ReadSet();
  ASSERT_EQ(run.Set.NewAt.StoredCount, 101);
  // NextStartSkip has not moved since the last call, so this reads the same set again, starting
  // from files that stand at their end.
  ReadSet();
  ASSERT_EQ(run.Set.NewAt.StoredCount, 101);
  EXPECT_EQ(TextOf(run.New(1)), "line08000");
  EXPECT_EQ(run.NewFile.LinesRead, 8100);
  Rewind(run);
  EXPECT_EQ(run.NewFile.LinesRead, 7999);
  ReadLine(run, run.NewFile);
  EXPECT_EQ(std::string(run.NewFile.LineBuffer, static_cast<std::size_t>(run.NewFile.LineLength)), "line08000");
}

TEST_F(ReadInputTest, ProgressTextEvery100Lines) {
  Prepare(Numbered(1, 250), Numbered(1, 250));
  ReadSet();
  std::vector<std::string> reads;
  // The host collects every status text of the run, so those of other steps are filtered out.
  for (const auto& s : host.statuses)
    if (s.rfind("Read Input Processing ", 0) == 0) reads.push_back(s);
  EXPECT_EQ(reads, (V{"Read Input Processing - Line = 100 ", "Read Input Processing - Line = 100 ",
                      "Read Input Processing - Line = 200 ", "Read Input Processing - Line = 200 "}));
}


TEST_F(ReadInputTest, ProcessLinesProgressTextEvery100Lines) {
  // The Old file has 121 lines, so it reports once, at 100, while the New file reports at 100 and
  // 200.
  Prepare(Numbered(1, 250), Numbered(1, 120) + "x\n");
  ReadSet();
  ASSERT_TRUE(run.Opt.LinesDiffer);
  // Drops the texts of the reading step, so that the whole list can be compared below.
  host.statuses.clear();
  ProcessLines(run);
  EXPECT_EQ(host.statuses, (V{"Procesing New File Line = 100 up to Line = 250",
                              "Procesing New File Line = 200 up to Line = 250", "Procesing Old File Lines 100"}));
}

TEST_F(ReadInputTest, PartCompareBottomAcrossSets) {
  host.newTop = "5";
  host.newBottom = "9000";
  const std::string bytes = Numbered(1, 10000);
  Prepare(bytes, bytes, {"Pcmp"});
  ReadSet();
  EXPECT_EQ(run.Set.NewAt.StoredCount, 7999);
  EXPECT_EQ(TextOf(run.New(1)), "line00005");
  EXPECT_FALSE(run.Opt.InputExhausted);
  NextSet();
  EXPECT_EQ(TextOf(run.New(1)), "line08004");
  EXPECT_EQ(run.Set.NewAt.StoredCount, 997) << "lines 8004 to 9000";
  EXPECT_EQ(TextOf(run.New(997)), "line09000");
  EXPECT_EQ(run.NewFile.LinesRead, 9000);
  EXPECT_EQ(run.Set.OldAt.StoredCount, 2001) << "lines 8000 to 10000";
  EXPECT_TRUE(run.Opt.InputExhausted);
}

// A top line behind the end leaves the New side empty instead of failing; the Old side is read
// whole and the set counts as different.
TEST_F(ReadInputTest, PartCompareTopBeyondTheEnd) {
  host.newTop = "50";
  Prepare(Numbered(1, 30), Numbered(1, 30), {"Pcmp"});
  ReadSet();
  EXPECT_EQ(run.Set.NewAt.StoredCount, 0);
  EXPECT_EQ(run.Set.OldAt.StoredCount, 30);
  EXPECT_TRUE(run.Opt.InputExhausted);
  EXPECT_TRUE(run.Opt.LinesDiffer);
}

// ------------------------------------------- ReadLine against a model

// The ReadLine rules written out plainly, one byte at a time: the lines
// a file delivers, and whether a premature end-of-file character was met.
struct ModelResult {
  V lines;
  // Stays set once a character 26 with bytes behind it is met, whether or not Ieof lets the
  // reading go on.
  bool premature = false;
  int32_t longest = 0;
};

// The outer loop makes one line per turn, the inner one takes one byte per turn. Tabs always
// become blanks here, so the model fits runs outside the listing phase only.
ModelResult ModelReadLines(const std::string& b, bool ieof) {
  ModelResult r;
  std::size_t pos = 0;
  const std::size_t n = b.size();
  for (;;) {
    std::string line;
    bool atEof = false;
    for (;;) {
      if (pos == n) {
        // Characters in hand at the end of the bytes still make a line; the next turn of the outer
        // loop then finds the end with an empty line.
        if (line.empty()) atEof = true;
        break;
      }
      const unsigned char c = static_cast<unsigned char>(b[pos]);
      if (c == 13 || c == 10) {
        ++pos;
        if (c == 13 && pos < n && b[pos] == '\n') ++pos;
        if (line.empty()) line = " ";
        break;
      }
      if (c == 26) {
        if (pos + 1 == n) {  // the last byte: the text ends, no warning
          if (line.empty()) atEof = true;
          break;
        }
        // Set before Ieof is looked at, because the warning is due in both cases.
        r.premature = true;
        if (!ieof) {
          if (line.empty()) atEof = true;
          break;
        }
        line += static_cast<char>(26);
        ++pos;
      } else {
        line += c == 9 ? ' ' : static_cast<char>(c);
        ++pos;
      }
      // Checked after each added character, so a tab or a kept character 26 can be the 1024th as
      // well. Line ends leave the loop earlier and never count.
      if (line.size() == 1024) {
        // A line end right behind a full line belongs to it.
        if (pos < n && b[pos] == '\r') {
          ++pos;
          if (pos < n && b[pos] == '\n') ++pos;
        } else if (pos < n && b[pos] == '\n') {
          ++pos;
        }
        break;
      }
    }
    // The turn that finds the end brings an empty line, which cannot raise the maximum, so it
    // needs no exception.
    r.longest = std::max<int32_t>(r.longest, static_cast<int32_t>(line.size()));
    if (atEof) return r;
    r.lines.push_back(line);
  }
}

// The standard fixes the output of mt19937 and only plain arithmetic is applied to it, so a given
// seed gives the same bytes on every run.
std::string RandomBytes(std::mt19937& random, std::size_t n, int flavour) {
  // flavour 0: text with every kind of line end; 1: long lines; 2: any byte;
  // 3: line ends only.
  static const std::string text = "abcdefgh  \t\r\n\n\r\n";
  std::string out;
  out.reserve(n);
  while (out.size() < n) {
    const uint32_t r = random();
    switch (flavour) {
      case 0:
        // About one byte in 997 is a character 26 and about one in 211 a zero byte; the others are
        // drawn from the text above.
        out += r % 997 == 0 ? '\x1a' : r % 211 == 0 ? '\0' : text[r % text.size()];
        break;
      case 1: {
        if (r % 50 == 0) {
          // Runs of 1024, 2048 or 3072 characters, less 0 to 2, so from 1022 up: they end just
          // before or exactly at the point where a line is split.
          out += std::string(1024 * (1 + r % 3) - (r / 7) % 3, 'q');
        } else {
          const char* ends[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r", "x", "\t"};
          out += ends[r % 7];
        }
        break;
      }
      case 2:
        out += static_cast<char>(r >> 24);
        break;
      default: {
        const char ends[] = {'\r', '\n', '\r', '\n', ' '};
        out += ends[r % 5];
        break;
      }
    }
  }
  // The last piece added may go past n, and the cut may fall between a CR and its LF.
  out.resize(n);
  return out;
}

struct OracleCase {
  // The size of the first round; each later round adds three bytes.
  std::size_t size;
  int flavour;
  bool ieof;
};
void PrintTo(const OracleCase& c, std::ostream* os) {
  *os << "size " << c.size << " flavour " << c.flavour << (c.ieof ? " Ieof" : "");
}

class ReadLineOracleTest : public RunFixture, public ::testing::WithParamInterface<OracleCase> {};

TEST_P(ReadLineOracleTest, AgreesWithTheModelReader) {
  const OracleCase& c = GetParam();
  // The seed comes from the case itself, so a failure can be repeated. For size 5000, flavour 0,
  // it is 155000 without Ieof and 155001 with it, so the two read different bytes.
  std::mt19937 random(static_cast<uint32_t>(c.size * 31 + static_cast<std::size_t>(c.flavour) * 7 + c.ieof));
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string bytes = RandomBytes(random, c.size + static_cast<std::size_t>(round) * 3, c.flavour);
    const ModelResult want = ModelReadLines(bytes, c.ieof);
    // Each round has a host and a run of its own, so no counter or flag is carried over; of the
    // fixture only the directory is used.
    FakeHost h;
    h.newName = dir.Write("oracle-new.txt", bytes);
    h.oldName = dir.Write("oracle-old.txt", "");
    if (c.ieof) h.Tick("Ieof");
    CompareRun r(h);
    PrepareRun(r);
    ASSERT_EQ(r.Opt.RunError, 0);
    V got;
    // Every line uses up at least one byte, so there are at most as many lines as bytes, plus the
    // call that reports the end. A reader that needs more calls is stuck.
    for (std::size_t guard = 0; guard <= bytes.size() + 2; ++guard) {
      ReadLine(r, r.NewFile);
      if (r.NewFile.AtEof) break;
      got.emplace_back(r.NewFile.LineBuffer, static_cast<std::size_t>(r.NewFile.LineLength));
    }
    ASSERT_TRUE(r.NewFile.AtEof) << "no end reported";
    ASSERT_EQ(got.size(), want.lines.size());
    for (std::size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], want.lines[k]) << "line " << k + 1;
    EXPECT_EQ(r.NewFile.PrematureEof, want.premature);
    EXPECT_EQ(r.NewFile.LinesRead, static_cast<int32_t>(want.lines.size()));
    EXPECT_EQ(r.NewFile.Longest, want.longest);
    std::string text;
    ResultMessage(r, text, kResultTextMax);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Random, ReadLineOracleTest,
    ::testing::Values(OracleCase{5000, 0, false}, OracleCase{5000, 0, true}, OracleCase{40000, 1, false},
                      OracleCase{40000, 1, true}, OracleCase{3000, 2, false}, OracleCase{3000, 2, true},
                      OracleCase{20000, 3, false}, OracleCase{600000, 0, true}, OracleCase{600000, 1, false},
                      OracleCase{600000, 2, true}));

// The file is read in blocks; line ends, the end-of-file character and full
// lines placed on each side of a block boundary. The block size is read
// from the engine (kReadBufferSize), the boundary cases at 1 to 3 blocks.
class BlockBoundaryTest : public RunFixture, public ::testing::WithParamInterface<std::string> {};

TEST_P(BlockBoundaryTest, AgreesWithTheModelReader) {
  const std::string tail = GetParam();
  for (int blocks = 1; blocks <= 2; ++blocks) {
    // With shift -1 the first byte of the tail is the last of a block, so "\r\n" is torn apart:
    // the CR in one block, the LF in the next. The negative shift is added as an unsigned value,
    // which wraps round to the right sum.
    for (int shift = -3; shift <= 2; ++shift) {
      SCOPED_TRACE("blocks " + std::to_string(blocks) + " shift " + std::to_string(shift));
      // Lines of 99 characters, then filler, so that the tail starts at the
      // block boundary + shift.
      const std::size_t at = static_cast<std::size_t>(kReadBufferSize) * static_cast<std::size_t>(blocks) +
                             static_cast<std::size_t>(static_cast<long>(shift) + 0);
      std::string bytes;
      while (bytes.size() + 100 + 1100 < at) bytes += std::string(99, 'p') + "\n";
      const std::size_t filler = at - bytes.size();
      // A filler of exactly 1024 characters before the tail when possible.
      if (filler >= 1024 + 1) {
        // For a filler of 1150 this gives 125 characters, a line feed and 1024 characters. The
        // tail then follows a full line, so the line end that belongs to that line lies at the
        // block boundary.
        bytes += std::string(filler - 1024 - 1, 'f') + "\n";
        bytes += std::string(1024, 'F');
      } else {
        bytes += std::string(filler, 'f');
      }
      // The cases mean nothing unless the tail starts at exactly this offset, so the layout is
      // asserted before the tail is added.
      ASSERT_EQ(bytes.size(), at);
      bytes += tail;
      for (bool ieof : {false, true}) {
        const ModelResult want = ModelReadLines(bytes, ieof);
        FakeHost h;
        h.newName = dir.Write("block-new.txt", bytes);
        h.oldName = dir.Write("block-old.txt", "");
        if (ieof) h.Tick("Ieof");
        CompareRun r(h);
        PrepareRun(r);
        V got;
        for (std::size_t guard = 0; guard <= bytes.size() + 2; ++guard) {
          ReadLine(r, r.NewFile);
          if (r.NewFile.AtEof) break;
          got.emplace_back(r.NewFile.LineBuffer, static_cast<std::size_t>(r.NewFile.LineLength));
        }
        ASSERT_EQ(got.size(), want.lines.size()) << "Ieof " << ieof;
        for (std::size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], want.lines[k]) << "line " << k + 1;
        EXPECT_EQ(r.NewFile.PrematureEof, want.premature) << "Ieof " << ieof;
        std::string text;
        ResultMessage(r, text, kResultTextMax);
      }
    }
  }
}

// The lone "\r" makes the reader look for an LF where the file has ended, and the empty tail ends
// the file itself at the boundary.
INSTANTIATE_TEST_SUITE_P(Tails, BlockBoundaryTest,
                         ::testing::Values(std::string("\r\nz\n"), std::string("\n\nz"), std::string("\r\r\nz"),
                                           std::string("\x1a"), std::string("\x1a" "more\n"),
                                           std::string("\x1a\x1a"), std::string("\t\tz\n"),
                                           std::string("\r"), std::string("")));

// Compare sets read one after another (and again after a Rewind) hold the
// file's lines in order, whatever the set size.
class SetSequenceTest : public RunFixture, public ::testing::WithParamInterface<int> {};

TEST_P(SetSequenceTest, SetsTileTheFile) {
  const int setLines = GetParam();
  std::mt19937 random(static_cast<uint32_t>(setLines));
  const std::string bytes = RandomBytes(random, 300000, 1) + RandomBytes(random, 100000, 0);
  // The model is called with ieof set because Prepare ticks Ieof; the two must agree or the
  // expected lines stop at the first character 26.
  const ModelResult want = ModelReadLines(bytes, true);
  host.setLines = setLines;
  Prepare(bytes, bytes, {"Ieof"});
  V got;
  // Prepare leaves InputExhausted false, so at least one set is read; the bound keeps a run that
  // never exhausts its input from looping on.
  for (int set = 0; set < 100000 && !run.Opt.InputExhausted; ++set) {
    if (set == 0)
      ReadSet();
    else
      NextSet();
    const int32_t count = run.Set.NewAt.StoredCount;
    ASSERT_EQ(count, run.Set.OldAt.StoredCount);
    // ProcessLines is not called in this test, so the table still holds the lines as read and
    // TextOf can show them.
    for (int32_t k = 1; k <= count; ++k) got.push_back(TextOf(run.New(k)));
    // The listing re-reads the set after a Rewind: the same lines again.
    Rewind(run);
    for (int32_t k = 1; k <= count; ++k) {
      ReadLine(run, run.NewFile);
      ASSERT_FALSE(run.NewFile.AtEof);
      ASSERT_EQ(std::string(run.NewFile.LineBuffer, static_cast<std::size_t>(run.NewFile.LineLength)),
                TextOf(run.New(k)))
          << "set " << set + 1 << " line " << k;
    }
  }
  // Joined together, the sets must give the file's lines with none lost or doubled where one set
  // ends and the next begins, pieces of split lines included.
  ASSERT_EQ(got.size(), want.lines.size());
  for (std::size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], want.lines[k]) << "line " << k + 1;
}

// The small sizes cut the file into many sets; 7999 is the table limit of the tests above.
INSTANTIATE_TEST_SUITE_P(SetSizes, SetSequenceTest, ::testing::Values(100, 137, 7999));

// SqueezeAndKey (the one-pass form ProcessLines uses) against the plain
// definition, on lines up to 1024 characters.
TEST(KeyDefinition, ProcessLinesKeysAgreeWithTheDefinitionOnLongLines) {
  std::mt19937 random(99);
  for (int round = 0; round < 3000; ++round) {
    const int n = 1 + static_cast<int>(random() % 1024);
    std::string text;
    for (int k = 0; k < n; ++k) {
      const uint32_t r = random();
      // Even rounds draw bytes from 33 to 232 with a blank in about one place of four; odd rounds
      // draw any byte, zero included, with few blanks.
      text += round % 2 == 0 ? (r % 4 == 0 ? ' ' : static_cast<char>(33 + (r >> 8) % 200))
                             : (r % 29 == 0 ? ' ' : static_cast<char>(r >> 24));
    }
    // Only the blank is dropped. Tabs among the random bytes stay, since turning them into blanks
    // is done while reading, not here.
    std::string kept;
    for (char c : text)
      if (c != ' ') kept += c;
    int16_t wantLength;
    if (kept.empty()) {
      kept = std::string(2, '\0');
      wantLength = 1;
    } else {
      if (kept.size() % 2 != 0) kept += '\0';
      wantLength = static_cast<int16_t>(kept.size());
    }
    // Unsigned 16-bit arithmetic, so the sum wraps at 65536 as the key does.
    uint16_t sum = 0;
    for (std::size_t w = 0; w + 1 < kept.size(); w += 2)
      sum = static_cast<uint16_t>(sum + static_cast<unsigned char>(kept[w]) +
                                  256u * static_cast<unsigned char>(kept[w + 1]));
    const int16_t wantKey = sum == 0 ? -1 : static_cast<int16_t>(sum);
    // Eight marker bytes behind the text show whether anything is written past it.
    std::string buffer = text + std::string(8, '\x55');
    TLineEntry E;
    E.Text = buffer.data();
    E.Length = static_cast<int16_t>(n);
    SqueezeAndKey(E, n);
    ASSERT_EQ(E.KeyLength, wantLength) << round;
    ASSERT_EQ(E.Key, wantKey) << round;
    ASSERT_EQ(buffer.substr(0, kept.size()), kept) << round;
    // An odd length may need one zero byte right behind the text, so the check then starts one
    // byte later: for n = 5 it covers bytes 6 to 12. Seven bytes are left to compare in that case,
    // hence the 7.
    ASSERT_EQ(buffer.substr(static_cast<std::size_t>(n) + (n % 2 == 0 ? 0 : 1), 7),
              std::string(8, '\x55').substr(0, 7))
        << "SqueezeAndKey wrote beyond the text, round " << round;
  }
}

}  // namespace
}  // namespace lintrova::test

namespace lintrova {
namespace {

// Texts in an arena stay where they were put: through many large blocks
// (on huge pages), a move of the arena (as a listing thread takes it over)
// and a reset.
TEST(TextArenaTest, TextsKeepTheirBytesThroughLargeBlocksMoveAndReset) {
  std::mt19937 rng(99);
  TextArena arena;
  // The second round runs on the arena after Reset and shows that it can be filled again.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::pair<char*, std::size_t>> texts;
    std::size_t total = 0;
    // 40 MiB in texts of 1 to 2100 bytes makes roughly 40000 texts, so the move at 20000 falls
    // about halfway.
    while (total < (40u << 20)) {
      const std::size_t n = 1 + rng() % 2100;
      char* p = arena.Allocate(n);
      // Each text is filled with a value from its own index, so a text overwritten by its
      // neighbour shows up in the check below.
      std::memset(p, static_cast<int>(texts.size() % 251), n);
      texts.emplace_back(p, n);
      total += n;
      // The size grows by one per turn, so this holds once in a round. The pointers noted before
      // the move are checked after it, and later texts come from the arena that was moved back.
      if (texts.size() == 20000) {
        TextArena moved(std::move(arena));
        arena = std::move(moved);
      }
    }
    for (std::size_t t = 0; t < texts.size(); ++t) {
      const auto [p, n] = texts[t];
      // The count equals n only if every byte of the text still has its value.
      ASSERT_EQ(std::count(p, p + n, static_cast<char>(t % 251)), static_cast<std::ptrdiff_t>(n)) << "text " << t;
    }
    // The pointers of this round are not used after this call; texts is built anew in the next
    // round.
    arena.Reset();
  }
}

}  // namespace
}  // namespace lintrova
