// Which lines pair, seen through whole compares: the Long listing names every
// New and Old line once, as matched, reformatted, inserted or deleted, so the
// pairing can be read back from it and checked against the statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_host.h"

namespace lintrova::test {
namespace {

using Lines = std::vector<std::string>;

// One listing line read back: kind '=' matched, '~' reformatted (RN-),
// '+' inserted, '-' deleted; numbers 0 when the line does not name one.
struct Listed {
  char kind = 0;
  int32_t newNo = 0;
  int32_t oldNo = 0;
  std::string field;  // the 80-character text field
};

struct Totals {
  int32_t matches = -1, reformatted = -1, inserted = -1, deleted = -1, newLines = -1, oldLines = -1;
};

struct Outcome {
  std::vector<std::string> raw;  // result list 1 as stored, when asked for
  std::vector<Listed> listed;
  Totals totals;
  std::string problems;  // lines that could not be read back
};

std::string FileBytes(const Lines& lines) {
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\n";
  return bytes;
}

// The blank-separated words behind the text field: line numbers and run
// lengths as numbers, the change word as -1.
std::vector<int32_t> Fields(std::string_view s) {
  std::vector<int32_t> out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    while (pos < s.size() && s[pos] == ' ') ++pos;
    if (pos == s.size()) break;
    int32_t v = 0;
    bool digits = true;
    for (; pos < s.size() && s[pos] != ' '; ++pos) {
      digits = digits && s[pos] >= '0' && s[pos] <= '9' && v < 100000000;
      if (digits) v = v * 10 + (s[pos] - '0');
    }
    out.push_back(digits ? v : -1);
  }
  return out;
}

int32_t Number(std::string_view line, std::string_view label) {
  return line.find(label) != std::string_view::npos ? std::atoi(std::string(line.substr(0, 7)).c_str()) : -1;
}

Outcome Read(const MemoryResultList& list, bool keepRaw) {
  Outcome out;
  bool inListing = false, inStats = false;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const std::string_view line = list.Line(i);
    if (keepRaw) out.raw.emplace_back(line);
    if (line.substr(0, 8) == "ID  ----") {
      inListing = true;
      continue;
    }
    if (line == " " && inListing) {
      inListing = false;
      inStats = true;
      continue;
    }
    if (inStats) {
      auto take = [&](int32_t& field, std::string_view label) {
        if (const int32_t v = Number(line, label); v >= 0) field = v;
      };
      take(out.totals.matches, "Number Of Line Matches");
      take(out.totals.reformatted, "Reformatted Lines");
      take(out.totals.inserted, "New File Line Insertions");
      take(out.totals.deleted, "Old File Line Deletions");
      take(out.totals.newLines, "New File Lines Processed");
      take(out.totals.oldLines, "Old File Lines Processed");
      continue;
    }
    if (!inListing) continue;
    if (line.size() < 90) {
      out.problems += "short line [" + std::string(line) + "]\n";
      continue;
    }
    Listed l;
    l.field = line.substr(4, 80);
    const std::string_view flag = line.substr(0, 4);
    const auto t = Fields(line.substr(84));
    // Matched: new old [len]; inserted: new INSERT...; deleted: DELETED... old
    // [len]; reformatted: new REFORM... old [len].
    if (flag == "    " && t.size() >= 2 && t[0] > 0 && t[1] > 0) {
      l.kind = '=';
      l.newNo = t[0];
      l.oldNo = t[1];
    } else if (flag == "I - " && t.size() >= 2 && t[0] > 0 && t[1] == -1) {
      l.kind = '+';
      l.newNo = t[0];
    } else if (flag == "D - " && t.size() >= 2 && t[0] == -1 && t[1] > 0) {
      l.kind = '-';
      l.oldNo = t[1];
    } else if (flag == "RN- " && t.size() >= 3 && t[0] > 0 && t[1] == -1 && t[2] > 0) {
      l.kind = '~';
      l.newNo = t[0];
      l.oldNo = t[2];
    } else {
      out.problems += "unexpected line [" + std::string(line) + "]\n";
      continue;
    }
    out.listed.push_back(std::move(l));
  }
  return out;
}

struct Options {
  std::vector<std::string> ticks;
  int32_t setLines = 7999;  // lines per file in one compare set
  std::string listType = "Long";
  bool keepRaw = false;
};

Outcome CompareLong(const Lines& newLines, const Lines& oldLines, const Options& options = {}) {
  static const TempDir dir;  // one folder for the whole program: the files are rewritten each time
  FakeHost host;
  host.newName = dir.Write("new.txt", FileBytes(newLines));
  host.oldName = dir.Write("old.txt", FileBytes(oldLines));
  host.listType = options.listType;
  host.setLines = options.setLines;
  for (const auto& t : options.ticks) host.Tick(t);
  CompareRun run(host);
  std::string result;
  RunCompare(run, result);
  return Read(host.list1, options.keepRaw);
}

// "=n:o", "~n:o", "+n", "-o", blank separated, in listing order.
std::string Pairing(const Outcome& c) {
  std::string s;
  for (const auto& l : c.listed) {
    if (!s.empty()) s += ' ';
    s += l.kind;
    if (l.kind == '=' || l.kind == '~')
      s += std::to_string(l.newNo) + ":" + std::to_string(l.oldNo);
    else
      s += std::to_string(l.kind == '+' ? l.newNo : l.oldNo);
  }
  return s;
}

// "=a:b" for each pair of a matched stretch, a..a+count-1 against b...
std::string MatchedStretch(int32_t newFirst, int32_t oldFirst, int32_t count) {
  std::string s;
  for (int32_t k = 0; k < count; ++k)
    s += (k ? " =" : "=") + std::to_string(newFirst + k) + ":" + std::to_string(oldFirst + k);
  return s;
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

std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// --- worked examples ------------------------------------------------------

// A B C D X E F G H ... against A B C D E F G H ...: one block across X, and
// X is listed as inserted.
TEST(LineMatcherTest, WorkedExampleInsertedLineInsideOneBlock) {
  const Lines tail = Numbered("t", 1, 14);  // more than 15 lines on each side
  const Lines newLines = Cat({{"A", "B", "C", "D", "X", "E", "F", "G", "H"}, tail});
  const Lines oldLines = Cat({{"A", "B", "C", "D", "E", "F", "G", "H"}, tail});
  const Outcome c = CompareLong(newLines, oldLines);
  EXPECT_EQ(c.problems, "");
  EXPECT_EQ(Pairing(c), MatchedStretch(1, 1, 4) + " +5 " + MatchedStretch(6, 5, 18));
  EXPECT_EQ(c.totals.inserted, 1);
  EXPECT_EQ(c.totals.deleted, 0);
}

// The first sweep bridges a two-line gap behind a run of at least four pairs
// and leaves the bridged New lines unmatched for good, even where one of them
// has an equal Old line inside the gap (gap pattern (2,2): X1 X2 against
// Y1 X1). Behind only two pairs, or with fewer than six lines after the gap,
// nothing is bridged and a later sweep pairs the two X1 lines.
TEST(LineMatcherTest, FirstSweepBridgesGapOnlyBehindFourPairs) {
  const Lines head = Numbered("h", 1, 12);  // longer than the tail: its run is applied first
  const Lines gapNew = {"X1", "X2"}, gapOld = {"Y1", "X1"};
  {
    SCOPED_TRACE("twelve pairs before the gap");
    const Lines tail = {"E", "F", "G", "H", "I", "J", "K"};
    const Outcome c = CompareLong(Cat({head, gapNew, tail}), Cat({head, gapOld, tail}));
    EXPECT_EQ(c.problems, "");
    EXPECT_EQ(Pairing(c), MatchedStretch(1, 1, 12) + " +13 -13 +14 -14 " + MatchedStretch(15, 15, 7));
    EXPECT_EQ(c.totals.inserted, 2);
  }
  {
    SCOPED_TRACE("two pairs before the gap");
    const Lines tail = Cat({{"E", "F", "G"}, Numbered("t", 1, 14)});
    const Outcome c = CompareLong(Cat({{"A", "B"}, gapNew, tail}), Cat({{"A", "B"}, gapOld, tail}));
    EXPECT_EQ(c.problems, "");
    EXPECT_EQ(Pairing(c), MatchedStretch(1, 1, 2) + " -3 =3:4 +4 " + MatchedStretch(5, 5, 17));
  }
  {
    SCOPED_TRACE("five lines after the gap");  // 13 + 6 > 18 lines
    const Lines tail = {"E", "F", "G", "H"};
    const Outcome c = CompareLong(Cat({head, gapNew, tail}), Cat({head, gapOld, tail}));
    EXPECT_EQ(c.problems, "");
    EXPECT_EQ(Pairing(c), MatchedStretch(1, 1, 12) + " -13 =13:14 +14 " + MatchedStretch(15, 15, 4));
  }
}

// With 15 lines or fewer on a side every equal pair is a run from the first
// sweep on; a lone pair between changes is matched.
TEST(LineMatcherTest, SmallSetsPairSingleLines) {
  const Outcome c = CompareLong({"a", "x", "b", "y", "c"}, {"a", "p", "b", "q", "c"});
  EXPECT_EQ(c.problems, "");
  EXPECT_EQ(Pairing(c), "=1:1 +2 -2 =3:3 +4 -4 =5:5");
  const Outcome d = CompareLong({"k", "x"}, {"y", "k"});
  EXPECT_EQ(Pairing(d), "-1 =1:2 +2");
}

// The line at the window start is never taken by the backward extension, and
// a New line stops trying equal Old lines once one gives a single pair.
TEST(LineMatcherTest, WindowStartLineKeepsItsFirstSinglePair) {
  const Outcome c = CompareLong({"A", "B", "C", "D"}, {"A", "x", "y", "A", "B", "C", "D"});
  EXPECT_EQ(c.problems, "");
  EXPECT_EQ(Pairing(c), "=1:1 -2 -3 -4 =2:5 =3:6 =4:7");
}

// Every empty or blank line equals every other; a blank New line pairs with
// the next blank Old line in the window, and is listed as matched.
TEST(LineMatcherTest, BlankLinesPairWithAnyBlankLine) {
  const Outcome c = CompareLong({"a", "", "b", "    ", "c"}, {"a", "x", "   ", "b", "", "c"});
  EXPECT_EQ(c.problems, "");
  EXPECT_EQ(Pairing(c), "=1:1 -2 =2:3 =3:4 =4:5 =5:6");
  EXPECT_EQ(c.totals.reformatted, 0);
}

struct EqualityCase {
  const char* name;
  Lines newLines, oldLines;
  std::vector<std::string> ticks;
  std::string pairing;
  int32_t reformatted;
};

class LineEqualityTest : public ::testing::TestWithParam<EqualityCase> {};

// Lines differing only in blanks (or, with Icas, in letter case) are equal to
// the matcher; the listing shows them as reformatted or matched.
TEST_P(LineEqualityTest, Pairs) {
  const EqualityCase& p = GetParam();
  const Outcome c = CompareLong(p.newLines, p.oldLines, {p.ticks});
  EXPECT_EQ(c.problems, "");
  EXPECT_EQ(Pairing(c), p.pairing);
  EXPECT_EQ(c.totals.reformatted, p.reformatted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineEqualityTest,
    ::testing::Values(
        EqualityCase{"BlanksInside", {"x", "a = 1", "y"}, {"x", "a=1", "y"}, {}, "=1:1 ~2:2 =3:3", 1},
        EqualityCase{"LeadingBlanks", {"x", "   a", "y"}, {"x", "a", "y"}, {}, "=1:1 ~2:2 =3:3", 1},
        EqualityCase{"TrailingBlanksOnly", {"x", "a   ", "y"}, {"x", "a", "y"}, {}, "=1:1 =2:2 =3:3", 0},
        EqualityCase{"CaseWithoutIcas", {"x", "Hello", "y"}, {"x", "hello", "y"}, {}, "=1:1 +2 -2 =3:3", 0},
        EqualityCase{"CaseWithIcas", {"x", "Hello", "y"}, {"x", "hELLO", "y"}, {"Icas"}, "=1:1 =2:2 =3:3", 0},
        EqualityCase{"CaseAndBlanksWithIcas", {"x", "A = 1", "y"}, {"x", "a=1", "y"}, {"Icas"},
                     "=1:1 ~2:2 =3:3", 1},
        EqualityCase{"BlanksWithRovr", {"x", "a = 1", "y"}, {"x", "a=1", "y"}, {"Rovr"}, "=1:1 =2:2 =3:3", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineMatcherTest, IcasListsLettersAsInTheFile) {
  const Outcome c = CompareLong({"x", "Hello", "y"}, {"x", "hELLO", "y"}, {{"Icas"}});
  ASSERT_EQ(c.listed.size(), 3u);
  EXPECT_EQ(c.listed[1].field.substr(0, 6), "Hello ");
}

// --- compare sets ---------------------------------------------------------
// Compare sets of 100 lines (the smallest set size the batch mode takes) keep
// these files short; the random pairs below also run with the default size.

// A set that is not the last one ends behind its furthest first-sweep block,
// so an insertion that straddles the set boundary stays one insertion and the
// line numbers run on from the lowered count.
TEST(LineMatcherTest, SetEndsBehindFurthestFirstSweepBlock) {
  const Lines newLines = Cat({Numbered("L", 1, 90), Numbered("X", 1, 20), Numbered("L", 91, 150)});
  const Lines oldLines = Numbered("L", 1, 150);
  const Outcome c = CompareLong(newLines, oldLines, {.ticks = {}, .setLines = 100});
  EXPECT_EQ(c.problems, "");
  EXPECT_EQ(Pairing(c), MatchedStretch(1, 1, 90) + " " + [] {
    std::string s;
    for (int32_t k = 91; k <= 110; ++k) s += "+" + std::to_string(k) + " ";
    return s;
  }() + MatchedStretch(111, 91, 60));
}

// In the first sweep of a set of more than 15 lines runs below four pairs
// are ignored, so they do not keep the set from being cut behind the last
// longer block; the lines behind it are compared again with the next set.
TEST(LineMatcherTest, ShortRunsDoNotExtendTheFirstSweepCut) {
  // Set 1 holds 100 lines of each file. It ends with k lines M1..Mk that
  // stand at the same place in both files; Y1..Y(10-k) come before them in
  // Old and only behind them (in the next set) in New.
  for (int32_t k = 1; k <= 4; ++k) {
    SCOPED_TRACE("k = " + std::to_string(k));
    const int32_t head = 90;
    const Lines newLines = Cat({Numbered("L", 1, head), Numbered("X", 1, 10 - k), Numbered("M", 1, k),
                                Numbered("Y", 1, 10 - k), Numbered("Z", 1, 30)});
    const Lines oldLines =
        Cat({Numbered("L", 1, head), Numbered("Y", 1, 10 - k), Numbered("M", 1, k), Numbered("Z", 1, 30)});
    const Outcome c = CompareLong(newLines, oldLines, {.ticks = {}, .setLines = 100});
    EXPECT_EQ(c.problems, "");
    std::string tail;
    for (std::size_t i = static_cast<std::size_t>(head); i < c.listed.size(); ++i) tail += c.listed[i].kind;
    const auto n = [](int32_t count, char c) { return std::string(static_cast<std::size_t>(count), c); };
    if (k < 4) {
      // Cut behind L: X and the New M lines inserted, Y matched, Old M deleted.
      EXPECT_EQ(tail, n(10 - k, '+') + n(k, '+') + n(10 - k, '=') + n(k, '-') + n(30, '=')) << Pairing(c);
    } else {
      // M1..M4 is a first-sweep block: set 1 keeps all its lines, and X
      // against Y is a paired change there.
      EXPECT_EQ(tail, "+-+-+-+-+-+-====++++++" + n(30, '=')) << Pairing(c);
    }
  }
}

// Once the eighth run has entered the first sweep's list, the slot that held
// the four-pair threshold holds the list's end marker, and a shorter run is
// listed too: with eight blocks before it, M1..M3 at the end of the set is a
// first-sweep block and the set is not cut; with seven it is ignored.
TEST(LineMatcherTest, EighthRunLowersTheFirstSweepThreshold) {
  for (const int32_t blocks : {7, 8}) {
    SCOPED_TRACE(std::to_string(blocks) + " blocks");
    Lines newLines, oldLines;
    for (int32_t b = 1; b <= blocks; ++b) {
      const Lines block = Numbered("B" + std::to_string(b) + "_", 1, 5);
      newLines = Cat({newLines, block, Numbered("N" + std::to_string(b) + "_", 1, 3)});
      oldLines = Cat({oldLines, block, Numbered("O" + std::to_string(b) + "_", 1, 3)});
    }
    const int32_t pad = 90 - 8 * blocks;
    newLines = Cat({newLines, Numbered("P", 1, pad), Numbered("X", 1, 7), Numbered("M", 1, 3), Numbered("Y", 1, 7),
                    Numbered("Z", 1, 30)});
    oldLines = Cat({oldLines, Numbered("Q", 1, pad), Numbered("Y", 1, 7), Numbered("M", 1, 3), Numbered("Z", 1, 30)});
    const Outcome c = CompareLong(newLines, oldLines, {.ticks = {}, .setLines = 100});
    EXPECT_EQ(c.problems, "");
    std::string y, m;
    for (const Listed& l : c.listed) {
      if (l.field[0] == 'Y') y += l.kind;
      if (l.field[0] == 'M') m += l.kind;
    }
    if (blocks == 8) {
      EXPECT_EQ(m, "===");
      EXPECT_EQ(y, "-------+++++++");
    } else {
      EXPECT_EQ(m, "+++---");
      EXPECT_EQ(y, "=======");
    }
  }
}

// --- properties over random pairs -----------------------------------------

// A small deterministic generator, so that a failing seed means the same
// files on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 16);
  }
  int32_t Below(int32_t n) { return static_cast<int32_t>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint64_t state_;
};

// Lines from a small alphabet: many repeats, blank lines, and variants that
// differ only in blanks.
std::string RandomLine(Random& r, int32_t alphabet) {
  const int32_t pick = r.Below(20);
  if (pick == 0) return "";
  if (pick == 1) return "   ";
  const int32_t v = r.Below(alphabet);
  if (pick == 2) return "v " + std::to_string(v);  // equals "v<v>" to the matcher
  return "v" + std::to_string(v);
}

Lines RandomLines(Random& r, int32_t count, int32_t alphabet) {
  Lines out;
  for (int32_t k = 0; k < count; ++k) out.push_back(RandomLine(r, alphabet));
  return out;
}

// New as an edited copy of Old: inserted, deleted, replaced and moved
// stretches.
Lines Edited(Random& r, const Lines& old, int32_t alphabet) {
  Lines out = old;
  const int32_t edits = 1 + r.Below(1 + static_cast<int32_t>(old.size()) / 20);
  for (int32_t e = 0; e < edits && !out.empty(); ++e) {
    const int32_t at = r.Below(static_cast<int32_t>(out.size()));
    const int32_t len = 1 + r.Below(r.Below(4) == 0 ? 30 : 4);
    const auto pos = out.begin() + at;
    switch (r.Below(4)) {
      case 0: {
        const Lines ins = RandomLines(r, len, alphabet);
        out.insert(pos, ins.begin(), ins.end());
        break;
      }
      case 1:
        out.erase(pos, pos + std::min<std::ptrdiff_t>(len, out.end() - pos));
        break;
      case 2:
        for (int32_t k = 0; k < len && at + k < static_cast<int32_t>(out.size()); ++k)
          out[static_cast<std::size_t>(at + k)] = RandomLine(r, alphabet);
        break;
      default: {
        const auto end = pos + std::min<std::ptrdiff_t>(len, out.end() - pos);
        Lines moved(pos, end);
        out.erase(pos, end);
        const int32_t to = r.Below(static_cast<int32_t>(out.size()) + 1);
        out.insert(out.begin() + to, moved.begin(), moved.end());
      }
    }
  }
  return out;
}

std::string Padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

// The listing of a compare is a consistent account of both files.
void CheckListing(const Lines& newLines, const Lines& oldLines, const Outcome& c) {
  ASSERT_EQ(c.problems, "");
  const auto N = static_cast<int32_t>(newLines.size());
  const auto M = static_cast<int32_t>(oldLines.size());
  std::vector<int> newSeen(static_cast<std::size_t>(N) + 1), oldSeen(static_cast<std::size_t>(M) + 1);
  int32_t lastNew = 0, lastOld = 0;
  int32_t matched = 0, reformatted = 0, inserted = 0, deleted = 0;
  int failures = 0;
  auto fail = [&](const std::string& what) {
    if (++failures <= 5) ADD_FAILURE() << what;
  };
  for (const Listed& l : c.listed) {
    if (l.newNo != 0) {
      if (l.newNo < 1 || l.newNo > N) {
        fail("New line number out of range: " + std::to_string(l.newNo));
        continue;
      }
      ++newSeen[static_cast<std::size_t>(l.newNo)];
      if (l.newNo <= lastNew) fail("New line " + std::to_string(l.newNo) + " listed after " + std::to_string(lastNew));
      lastNew = l.newNo;
    }
    if (l.oldNo != 0) {
      if (l.oldNo < 1 || l.oldNo > M) {
        fail("Old line number out of range: " + std::to_string(l.oldNo));
        continue;
      }
      ++oldSeen[static_cast<std::size_t>(l.oldNo)];
      if (l.oldNo <= lastOld) fail("Old line " + std::to_string(l.oldNo) + " listed after " + std::to_string(lastOld));
      lastOld = l.oldNo;
    }
    const std::string& nt = l.newNo ? newLines[static_cast<std::size_t>(l.newNo - 1)] : "";
    const std::string& ot = l.oldNo ? oldLines[static_cast<std::size_t>(l.oldNo - 1)] : "";
    switch (l.kind) {
      case '=':
      case '~':
        (l.kind == '=' ? matched : reformatted)++;
        if (WithoutBlanks(nt) != WithoutBlanks(ot))
          fail("unequal pair " + std::to_string(l.newNo) + " [" + nt + "] : " + std::to_string(l.oldNo) + " [" + ot +
               "]");
        if (l.field != Padded(nt)) fail("text of New line " + std::to_string(l.newNo) + " is [" + l.field + "]");
        break;
      case '+':
        ++inserted;
        if (l.field != Padded(nt)) fail("text of New line " + std::to_string(l.newNo) + " is [" + l.field + "]");
        break;
      case '-':
        ++deleted;
        if (l.field != Padded(ot)) fail("text of Old line " + std::to_string(l.oldNo) + " is [" + l.field + "]");
        break;
    }
  }
  for (int32_t k = 1; k <= N; ++k)
    if (newSeen[static_cast<std::size_t>(k)] != 1)
      fail("New line " + std::to_string(k) + " listed " + std::to_string(newSeen[static_cast<std::size_t>(k)]) + " times");
  for (int32_t k = 1; k <= M; ++k)
    if (oldSeen[static_cast<std::size_t>(k)] != 1)
      fail("Old line " + std::to_string(k) + " listed " + std::to_string(oldSeen[static_cast<std::size_t>(k)]) + " times");
  const Totals& t = c.totals;
  EXPECT_EQ(t.matches, matched);
  EXPECT_EQ(t.reformatted, reformatted);
  EXPECT_EQ(t.inserted, inserted);
  EXPECT_EQ(t.deleted, deleted);
  EXPECT_EQ(t.newLines, N);
  EXPECT_EQ(t.oldLines, M);
  EXPECT_EQ(t.matches + t.reformatted + t.inserted, N);
  EXPECT_EQ(t.matches + t.reformatted + t.deleted, M);
}

TEST(LineMatcherPropertyTest, RandomPairsListEveryLineOnceInOrder) {
  constexpr int kPairs = 200;
  for (int seed = 1; seed <= kPairs; ++seed) {
    Random r(static_cast<uint64_t>(seed));
    const int32_t alphabets[] = {2, 3, 5, 12, 40, 400};
    const int32_t alphabet = alphabets[r.Below(6)];
    // Mostly small files, some up to ~3000 lines, and two above 8000 lines
    // so that a run holds several compare sets.
    int32_t size = 3 + r.Below(r.Below(8) == 0 ? 3000 : 120);
    if (seed == 99) size = 8300;
    if (seed == 199) size = 16100;
    const Lines oldLines = RandomLines(r, size, alphabet);
    const Lines newLines = r.Below(5) == 0 ? RandomLines(r, 3 + r.Below(size), alphabet) : Edited(r, oldLines, alphabet);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + std::to_string(newLines.size()) + " New lines, " +
                 std::to_string(oldLines.size()) + " Old lines, alphabet " + std::to_string(alphabet));
    // Every other pair runs with compare sets of 100 to 149 lines, so that
    // most files need several sets and sets are cut.
    const int32_t setLines = seed % 2 == 0 && size < 8000 ? 100 + r.Below(50) : 7999;
    SCOPED_TRACE("compare set size " + std::to_string(setLines));
    const Outcome c = CompareLong(newLines, oldLines, {.ticks = {}, .setLines = setLines});
    CheckListing(newLines, oldLines, c);
    if (::testing::Test::HasFailure()) return;  // one seed's account is enough
  }
}

// --- the ways of finding equal lines --------------------------------------

// Lines of one of four kinds of text, each line different from the others
// of its kind but alike in shape: their keys lie close together.
std::string ShapedLine(int32_t kind, int32_t i, Random& r) {
  switch (kind) {
    case 0:
      return "line " + std::to_string(i) + " some text here value=" + std::to_string(r.Below(1000000));
    case 1:
      return std::to_string(i) + "," + std::to_string(r.Below(10000)) + ",item" + std::to_string(r.Below(50)) + "," +
             std::to_string(r.Below(100)) + "." + std::to_string(r.Below(100));
    case 2:
      return "2027-01-02 10:" + std::to_string(10 + i / 60 % 50) + ":" + std::to_string(10 + i % 50) + " INFO worker" +
             std::to_string(r.Below(8)) + " request " + std::to_string(i) + " done";
    default: {
      static const char* const kSource[] = {"{", "}", "", "  return x;", "  int v = f(a, b);", "  if (v) {", "  }"};
      const int32_t pick = r.Below(10);
      return pick < 7 ? kSource[pick] : "  call" + std::to_string(r.Below(300)) + "(x);";
    }
  }
}

// Every k-th line of New changed (a few characters added), inserted or
// deleted against Old: the runs between the edits are all about as long.
void EvenlySpaced(Random& r, int32_t kind, int32_t count, int32_t k, int32_t edit, Lines& newLines, Lines& oldLines) {
  for (int32_t i = 0; i < count; ++i) {
    const std::string line = ShapedLine(kind, i, r);
    const bool edited = i % k == k - 1;
    if (!edited || edit != 2) oldLines.push_back(line);
    if (edited && edit == 0)
      newLines.push_back(line + " x");
    else if (!edited || edit == 1)
      newLines.push_back(line);
    if (edited && edit == 1) newLines.push_back("new " + std::to_string(i));
  }
}

// Worst-case shapes: half blank lines and long runs of one line.
void RepeatedRuns(Random& r, int32_t count, Lines& newLines, Lines& oldLines) {
  while (static_cast<int32_t>(oldLines.size()) < count) {
    const int32_t run = r.Below(4) == 0 ? 1 + r.Below(300) : 1;
    const std::string line = r.Below(2) == 0 ? "" : "v" + std::to_string(r.Below(30));
    oldLines.insert(oldLines.end(), static_cast<std::size_t>(run), line);
  }
  newLines = Edited(r, oldLines, 30);
}

// Lines copied into New from parts of Old the window has passed (a header of
// unique lines) or does not reach (lines further on, the runs at the end),
// every k-th line, each between lines of its own and just before a repeated
// line. Old has that repeated line twice around a deleted one there, so the
// line after it in New pairs first with the one that does not continue its
// run. The runs at the end the first sweep bridges over a changed line: it
// keeps them, and the shorter runs before them are left to later sweeps
// whose windows end there.
void CopiesBeforeRepeats(Random& r, int32_t count, int32_t k, Lines& newLines, Lines& oldLines) {
  const int32_t header = 20 + r.Below(60);
  const int32_t tail = r.Below(2) == 0 ? 0 : 9 + r.Below(8);
  const bool ahead = r.Below(2) == 0;
  for (int32_t i = 0; i < header; ++i) oldLines.push_back("header " + std::to_string(i));
  newLines = oldLines;
  for (int32_t i = 0; i < count; ++i) {
    if (i % k == k - 1) {
      const int32_t c = r.Below(3);
      std::string copy = "header " + std::to_string(r.Below(header));
      if (tail > 0 && c != 1) copy = "tail " + std::to_string(r.Below(tail)) + " " + std::to_string(r.Below(k + 4));
      if (ahead && c == 1) copy = "line " + std::to_string(i + 3 * k + r.Below(count));
      oldLines.insert(oldLines.end(), {"}", "old " + std::to_string(i), "}"});
      newLines.insert(newLines.end(), {"new " + std::to_string(i), copy, "new " + std::to_string(i) + "b", "}"});
    }
    oldLines.push_back("line " + std::to_string(i));
    newLines.push_back(oldLines.back());
  }
  for (int32_t j = 0; j < 3 && tail > 0; ++j) {
    oldLines.push_back("old end " + std::to_string(j));
    newLines.push_back("new end " + std::to_string(j));
  }
  for (int32_t t = 0; t < tail; ++t) {
    for (int32_t j = 0; j < k + 5; ++j) {
      const std::string line = "tail " + std::to_string(t) + " " + std::to_string(j);
      oldLines.push_back(j == k + 1 ? line + " old" : line);
      newLines.push_back(j == k + 1 ? line + " new" : line);
    }
    for (int32_t j = 0; j < 3; ++j) {
      oldLines.push_back("old " + std::to_string(t) + " " + std::to_string(j));
      newLines.push_back("new " + std::to_string(t) + " " + std::to_string(j));
    }
  }
}

// Rows of one text in Old, each followed by lines of its own; in New the
// text in a shorter row, one or two changed lines, the last few lines of the
// row again and the lines that follow it in Old. A scan start at the New row
// gives the same run at every Old line deep in the row but those near its
// end, where a gap bridged after the run reaches the lines after the row.
void RowEnds(Random& r, int32_t rows, Lines& newLines, Lines& oldLines) {
  for (int32_t m = 0; m < rows; ++m) {
    const std::string t = "row " + std::to_string(r.Below(3) == 0 ? r.Below(3) : m);
    const int32_t oldRow = 8 + r.Below(35), newRow = 2 + r.Below(oldRow - 4);
    oldLines.insert(oldLines.end(), static_cast<std::size_t>(oldRow), t);
    newLines.push_back("before " + std::to_string(m));
    newLines.insert(newLines.end(), static_cast<std::size_t>(newRow), t);
    for (int32_t j = 0; j < 1 + r.Below(2); ++j)
      newLines.push_back("changed " + std::to_string(m) + " " + std::to_string(j));
    newLines.insert(newLines.end(), static_cast<std::size_t>(r.Below(4)), t);
    for (int32_t j = 0; j < 4; ++j) {
      oldLines.push_back("after " + std::to_string(m) + " " + std::to_string(j));
      newLines.push_back(oldLines.back());
    }
  }
}

// Rows of a few texts: Old opens with a short row of each, so that a scan
// start at a longer New row stops at that row's end and the next start
// falls inside the New row; then longer rows of them, each followed by
// lines of its own. New has rows of those texts shorter and longer than
// Old's, behind lines of their own or right after another row of the same
// text, with changed lines and Old's following lines, and may end in a row
// (a gap bridged from inside it is not looked for near the set's end).
// Starts inside a New row meet Old lines on both sides of their own depth
// in a row, Old rows that end well before theirs, and lines near the row's
// end and the window's start.
void RowsInsideRows(Random& r, int32_t rows, Lines& newLines, Lines& oldLines) {
  const int32_t texts = 1 + r.Below(3);
  auto text = [](int32_t t) { return t == 0 ? std::string() : "row " + std::to_string(t); };
  for (int32_t t = 0; t < texts; ++t)
    oldLines.insert(oldLines.end(), static_cast<std::size_t>(2 + r.Below(5)), text(t));
  for (int32_t m = 0; m < rows; ++m) {
    const std::string t = text(r.Below(texts));
    oldLines.insert(oldLines.end(), static_cast<std::size_t>(4 + r.Below(60)), t);
    if (r.Below(3) != 0) newLines.push_back("before " + std::to_string(m));
    newLines.insert(newLines.end(), static_cast<std::size_t>(3 + r.Below(12)), t);
    for (int32_t j = 0; j < r.Below(3); ++j) newLines.push_back("changed " + std::to_string(m) + " " + std::to_string(j));
    for (int32_t j = 0; j < 1 + r.Below(4); ++j) {
      oldLines.push_back("after " + std::to_string(m) + " " + std::to_string(j));
      newLines.push_back(oldLines.back());
    }
  }
  if (r.Below(2) == 0) newLines.insert(newLines.end(), static_cast<std::size_t>(10 + r.Below(40)), text(0));
}

// The first list of a compare of two written files, with these settings.
std::vector<std::string> FirstList(const CompareTuning& tuning, const std::string& newName, const std::string& oldName,
                                   int32_t setLines, bool fmvl, const std::string& type = "Long") {
  FakeHost host;
  host.newName = newName;
  host.oldName = oldName;
  host.setLines = setLines;
  host.listType = type;
  if (fmvl) host.Tick("Fmvl");
  CompareRun run(host, tuning);
  std::string result;
  RunCompare(run, result);
  return FakeHost::Lines(host.list1);
}

// The ways of finding equal lines give the same listings line for line:
// the key buckets walked, the table of texts, the numbers of texts a set
// cut short hands to the next (the sets taken from the feeds, as for large
// files), and the window of lines the sets after a cut slide over; the
// first way also scans every start of every sweep and walks line by line to
// the next block. On evenly spaced edits at every spacing from 2 to 100 in four
// kinds of text and on random and worst-case pairs, with compare sets cut
// at the furthest first-sweep block.
TEST(LineMatcherPropertyTest, WaysOfFindingEqualLinesListTheSame) {
  static const TempDir dir;
  CompareTuning walk, table, carried, resumed;
  walk.CrowdedBucketsAbove = 1 << 30;
  walk.CarryTextsAcrossSets = false;
  walk.EndFullFirstSweep = false;
  walk.EndQuietSweeps = false;
  walk.FindAnchorsByBits = false;
  walk.StretchBoundsInOnePass = false;
  walk.LeaveCandidateMoves = false;
  walk.PassSameRuns = false;
  table.TextTableAbove = 0;
  table.CarryTextsAcrossSets = false;
  table.LinkChainsInLineOrder = false;
  for (CompareTuning* t : {&walk, &table, &carried}) t->ResumeCutSets = false;
  for (CompareTuning* t : {&walk, &table, &carried, &resumed}) t->FeedAbove = 0;
  auto check = [&](const Lines& newLines, const Lines& oldLines, int32_t setLines, bool fmvl, const std::string& what) {
    const std::string newName = dir.Write("new.txt", FileBytes(newLines));
    const std::string oldName = dir.Write("old.txt", FileBytes(oldLines));
    std::vector<std::string> listed[4];
    const CompareTuning* ways[4] = {&walk, &table, &carried, &resumed};
    for (int way = 0; way < 4; ++way) listed[way] = FirstList(*ways[way], newName, oldName, setLines, fmvl);
    ASSERT_EQ(listed[0], listed[1]) << what << ": walk and table";
    ASSERT_EQ(listed[0], listed[2]) << what << ": walk and carried numbers";
    ASSERT_EQ(listed[0], listed[3]) << what << ": walk and the sliding window";
  };
  Random r(23);
  for (int32_t k = 2; k <= 100; ++k) {
    for (int32_t edit = 0; edit < 3; ++edit) {
      const int32_t kind = (k + edit) % 4;
      Lines newLines, oldLines;
      EvenlySpaced(r, kind, 300 + r.Below(1200), k, edit, newLines, oldLines);
      const int32_t setLines = k % 3 == 0 ? 7999 : 100 + r.Below(300);
      check(newLines, oldLines, setLines, k % 7 == 0,
            "every " + std::to_string(k) + " lines, edit " + std::to_string(edit) + ", kind " + std::to_string(kind));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  for (int seed = 1; seed <= 300; ++seed) {
    Random g(static_cast<uint64_t>(seed) + 1000);
    Lines newLines, oldLines;
    if (seed % 3 == 0) {
      RepeatedRuns(g, 200 + g.Below(1500), newLines, oldLines);
    } else {
      oldLines = RandomLines(g, 20 + g.Below(1500), seed % 2 == 0 ? 40 : 5);
      newLines = Edited(g, oldLines, 40);
    }
    check(newLines, oldLines, seed % 2 == 0 ? 100 + g.Below(200) : 7999, seed % 5 == 0, "seed " + std::to_string(seed));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Sets read again after a cut, taken through the sliding window, with the
// sweeps' scans ended once they can change nothing and the blocks found
// by bits, list what sets built anew, scanned whole and walked line by line
// list: every listing type, with the preferences that change what is
// listed, listed in turn or beside, with the progress texts the window
// shows, over evenly spaced, random and repeated-line pairs with small
// compare sets (so that most sets are cut and read again).
TEST(LineMatcherPropertyTest, SlidingWindowListsAsSetsBuiltAnew) {
  static const TempDir dir;
  CompareTuning anew, sliding;
  anew.ResumeCutSets = false;
  anew.EndQuietSweeps = false;
  anew.FindAnchorsByBits = false;
  anew.StretchBoundsInOnePass = false;
  anew.LeaveCandidateMoves = false;
  anew.PassSameRuns = false;
  anew.LinkChainsInLineOrder = false;
  for (CompareTuning* t : {&anew, &sliding}) t->FeedAbove = 0;
  static const char* const kTypes[] = {"Long", "Delta", "Chng", "Ovsum"};
  static const char* const kTicks[] = {"Icas", "Rovr", "Sbsl", "Noss", "Lorl"};
  for (int seed = 1; seed <= 2500; ++seed) {
    Random r(static_cast<uint64_t>(seed) + 5000);
    const int32_t pick = r.Below(10);
    const int32_t setLines = pick < 4 ? 16 + r.Below(40) : pick < 9 ? 56 + r.Below(300) : 7999;
    Lines newLines, oldLines;
    switch (seed % 4) {
      case 0:
      case 1:
        // Runs short against the set, so that most sets are cut short.
        EvenlySpaced(r, r.Below(4), 100 + r.Below(3000), 2 + r.Below(MinInt(60, setLines / 20 + 1)), r.Below(3),
                     newLines, oldLines);
        break;
      case 2:
        oldLines = RandomLines(r, 20 + r.Below(2000), seed % 8 == 2 ? 6 : 400);
        newLines = Edited(r, oldLines, seed % 8 == 2 ? 6 : 400);
        break;
      default:
        RepeatedRuns(r, 100 + r.Below(1200), newLines, oldLines);
    }
    if (r.Below(8) == 0) std::swap(newLines, oldLines);
    const std::string newName = dir.Write("new.txt", FileBytes(newLines));
    const std::string oldName = dir.Write("old.txt", FileBytes(oldLines));
    const std::string type = kTypes[r.Below(4)];
    std::vector<std::string> ticks;
    for (const char* t : kTicks)
      if (r.Below(4) == 0) ticks.emplace_back(t);
    const bool beside = r.Below(2) == 0;
    // The last set's matcher with the window's arrays freed or kept.
    sliding.ReleaseWindowAtLastSet = seed % 2 == 0;
    std::vector<std::string> list1[2], list2[2], statuses[2];
    for (int way = 0; way < 2; ++way) {
      FakeHost host;
      host.newName = newName;
      host.oldName = oldName;
      host.setLines = setLines;
      host.listType = type;
      host.beside = beside;
      host.progress = !beside;  // this host takes its progress on one thread only
      for (const std::string& t : ticks) host.Tick(t);
      CompareRun run(host, way == 0 ? anew : sliding);
      std::string result;
      RunCompare(run, result);
      list1[way] = FakeHost::Lines(host.list1);
      list2[way] = FakeHost::Lines(host.list2);
      statuses[way] = host.statuses;
    }
    std::string what = "seed " + std::to_string(seed) + ", " + type + ", sets of " + std::to_string(setLines);
    for (const std::string& t : ticks) what += " " + t;
    // The first line that differs says more than two whole listings.
    auto same = [&](const std::vector<std::string>* got, const char* which) {
      const std::size_t n = std::min(got[0].size(), got[1].size());
      std::size_t k = 0;
      while (k < n && got[0][k] == got[1][k]) ++k;
      if (k == n && got[0].size() == got[1].size()) return true;
      ADD_FAILURE() << what << ": " << which << " line " << k << ": [" << (k < got[0].size() ? got[0][k] : "(none)")
                    << "] built anew, [" << (k < got[1].size() ? got[1][k] : "(none)") << "] through the window";
      return false;
    };
    if (!same(list1, "first list") || !same(list2, "second list") || !same(statuses, "progress")) return;
  }
}

// A later sweep's scan that would only move candidates along their chains
// ends and leaves the moves to the scans after it: the same listings as
// scans that make every move, on repeated-line text (source lines, runs of
// one line) with changes, inserts and deletes close together, whose sets
// end in long later sweeps over many repeated lines, with and without Fmvl.
TEST(LineMatcherPropertyTest, CandidateMovesLeftToLaterScansListTheSame) {
  static const TempDir dir;
  CompareTuning moving, leaving;
  moving.LeaveCandidateMoves = false;
  static const char* const kTypes[] = {"Long", "Delta", "Chng"};
  for (int seed = 1; seed <= 400; ++seed) {
    Random r(static_cast<uint64_t>(seed) + 9000);
    Lines newLines, oldLines;
    if (seed % 3 == 0)
      RepeatedRuns(r, 200 + r.Below(2500), newLines, oldLines);
    else
      EvenlySpaced(r, 3, 200 + r.Below(3000), 2 + r.Below(12), r.Below(3), newLines, oldLines);
    if (r.Below(6) == 0) std::swap(newLines, oldLines);
    const std::string newName = dir.Write("new.txt", FileBytes(newLines));
    const std::string oldName = dir.Write("old.txt", FileBytes(oldLines));
    const std::string type = kTypes[r.Below(3)];
    const bool fmvl = r.Below(4) == 0;
    const int32_t setLines = r.Below(3) == 0 ? 300 + r.Below(1000) : 7999;
    const std::vector<std::string> made = FirstList(moving, newName, oldName, setLines, fmvl, type);
    ASSERT_EQ(made, FirstList(leaving, newName, oldName, setLines, fmvl, type)) << "seed " << seed << ", " << type << (fmvl ? " Fmvl" : "") << ", sets of "
                                    << setLines;
  }
}

// A later sweep's scan ends without making its moves only where none of them
// would settle a line: a line settled there is passed by the window's start
// after the sweep, and a window that starts before it lets the run after it
// be extended back over one more line. On New lines whose equal Old lines
// all lie before the window or beyond its end, just after the runs a sweep
// lists.
TEST(LineMatcherPropertyTest, LinesTheRestOfAScanWouldSettleListTheSame) {
  static const TempDir dir;
  CompareTuning moving, leaving;
  moving.LeaveCandidateMoves = false;
  static const char* const kTypes[] = {"Long", "Delta", "Chng"};
  for (int seed = 1; seed <= 300; ++seed) {
    Random r(static_cast<uint64_t>(seed) + 12000);
    Lines newLines, oldLines;
    CopiesBeforeRepeats(r, 100 + r.Below(1500), 2 + r.Below(14), newLines, oldLines);
    const std::string newName = dir.Write("new.txt", FileBytes(newLines));
    const std::string oldName = dir.Write("old.txt", FileBytes(oldLines));
    const std::string type = kTypes[r.Below(3)];
    const int32_t setLines = r.Below(4) == 0 ? 300 + r.Below(1000) : 7999;
    ASSERT_EQ(FirstList(moving, newName, oldName, setLines, false, type),
              FirstList(leaving, newName, oldName, setLines, false, type))
        << "seed " << seed << ", " << type << ", sets of " << setLines;
  }
}

// A scan start in a row of one text passes the Old lines deeper inside a
// row that would give it the same run, and those of a row ending well
// before its own that give it ever shorter runs, and tries those whose run
// or bridged gap reaches past the row: the same listings as trying every
// line, on rows of one text ending at different distances from the lines
// that follow them, and on starts inside New rows (with only the starts at
// a row's first line passing runs, and every start made one at a time, as
// the third way), in whole sets and in sets cut short. The first way also
// bounds the first sweep's later runs in three passes over the set.
TEST(LineMatcherPropertyTest, RunsPassedInsideRowsListTheSame) {
  static const TempDir dir;
  CompareTuning trying, passing, rowStarts;
  trying.PassSameRuns = false;
  trying.StretchBoundsInOnePass = false;  // the first sweep's end still bounded, the old way
  rowStarts.PassRunsInsideRows = false;
  rowStarts.PassRunsToRowEnds = false;
  rowStarts.PassAlikeStarts = false;
  rowStarts.PassStartsOverOldRows = false;
  static const char* const kTypes[] = {"Long", "Delta", "Chng"};
  for (int seed = 1; seed <= 2300; ++seed) {
    Random r(static_cast<uint64_t>(seed) + 15000);
    Lines newLines, oldLines;
    if (seed <= 300)
      RowEnds(r, 1 + r.Below(30), newLines, oldLines);
    else
      RowsInsideRows(r, 1 + r.Below(40), newLines, oldLines);
    if (r.Below(6) == 0) std::swap(newLines, oldLines);
    const std::string newName = dir.Write("new.txt", FileBytes(newLines));
    const std::string oldName = dir.Write("old.txt", FileBytes(oldLines));
    const std::string type = kTypes[r.Below(3)];
    const int32_t setLines = r.Below(3) == 0 ? 16 + r.Below(300) : 7999;
    const std::vector<std::string> tried = FirstList(trying, newName, oldName, setLines, false, type);
    ASSERT_EQ(tried, FirstList(passing, newName, oldName, setLines, false, type))
        << "seed " << seed << ", " << type << ", sets of " << setLines;
    if (seed > 300) {
      ASSERT_EQ(tried, FirstList(rowStarts, newName, oldName, setLines, false, type))
          << "seed " << seed << ", " << type << ", sets of " << setLines << ", row starts only";
    }
  }
}

// Line numbers of 100000 and more take six digits and push every later field
// of the line one column to the right. (Chng lists only the lines around the
// change, the same line forms as Long, and keeps the test quick.)
TEST(LineMatcherTest, SixDigitLineNumbersMoveLaterFieldsRight) {
  Lines common = Numbered("L", 1, 100000);
  const Lines newLines = Cat({common, {"INS"}, Numbered("T", 1, 5)});
  const Lines oldLines = Cat({common, {"DEL"}, Numbered("T", 1, 5)});
  const Outcome c = CompareLong(newLines, oldLines, {.ticks = {}, .setLines = 7999, .listType = "Chng", .keepRaw = true});
  ASSERT_EQ(c.problems, "");
  std::vector<std::string> tail;
  for (const auto& line : c.raw)
    if (line.rfind("    L99999 ", 0) == 0 || line.rfind("    L100000 ", 0) == 0 || line.rfind("I - INS", 0) == 0 ||
        line.rfind("D - DEL", 0) == 0 || line.rfind("    T1 ", 0) == 0 || line.rfind("    T2 ", 0) == 0)
      tail.push_back(line);
  const std::vector<std::string> expected = {
      "    L99999" + std::string(74, ' ') + " 99999              99999",
      "    L100000" + std::string(73, ' ') + " 100000              100000",
      "I - INS" + std::string(77, ' ') + " 100001 INSERT(NEW)          1    ",
      "D - DEL" + std::string(77, ' ') + "       DELETED(OLD) 100001   1    ",
      "    T1" + std::string(78, ' ') + " 100002              100002   5    ",
      "    T2" + std::string(78, ' ') + " 100003              100003",
  };
  EXPECT_EQ(tail, expected);
}

}  // namespace
}  // namespace lintrova::test
