// Moved-line detection, seen through whole compares read back from the Long
// listing, and on hand-filled tables for a state no compare reaches.
#include "engine/moved_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/input_reader.h"
#include "engine/ranked_lines.h"
#include "fake_host.h"

namespace lintrova::test {
namespace {

using Pair = std::pair<int32_t, int32_t>;  // (New line, Old line)

std::string Compact(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// The compare as the listing reports it. Line numbers are file line numbers.
struct Outcome {
  std::vector<Pair> matched, insertMoved, deleteMoved;
  std::vector<int32_t> inserted, deleted;
  int32_t movedStatistic = -1;
  bool limited = false;
  std::vector<std::string> lines;
};

// The numbers behind the 84 columns of flag and text.
std::vector<int32_t> ListedNumbers(const std::string& line) {
  std::vector<int32_t> out;
  std::istringstream in(line.substr(84));
  for (std::string token; in >> token;)
    if (token.size() >= 5 && std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }))
      out.push_back(std::stoi(token));
  return out;
}

Outcome Compare(const std::vector<std::string>& newLines, const std::vector<std::string>& oldLines,
                int dpIndex = 0, bool passShortStretches = true, bool passSinglePairLines = true) {
  TempDir dir;
  FakeHost host;
  host.newName = dir.Write("new.txt", Join(newLines));
  host.oldName = dir.Write("old.txt", Join(oldLines));
  host.dpIndex = dpIndex;
  host.Tick("Fmvl");
  CompareRun run(host, CompareTuning{.PassShortStretches = passShortStretches,
                                     .PassSinglePairLines = passSinglePairLines});
  std::string result;
  RunCompare(run, result);

  Outcome out;
  out.lines = FakeHost::Lines(host.list1);
  for (const std::string& line : out.lines) {
    if (line.find(" Number of Moved lines detected") == 7) out.movedStatistic = std::stoi(line);
    if (line == "Moved Line detection sub optimal due to compare set size.") out.limited = true;
    if (line.size() < 90 || line[84] != ' ') continue;
    const std::string flag = line.substr(0, 4);
    const std::vector<int32_t> num = ListedNumbers(line);
    if (num.empty()) continue;
    if (flag == "IM- " && num.size() == 2)
      out.insertMoved.emplace_back(num[0], num[1]);
    else if (flag == "DM- " && num.size() == 2)
      out.deleteMoved.emplace_back(num[0], num[1]);
    else if ((flag == "    " || flag == "RN- ") && num.size() >= 2)
      out.matched.emplace_back(num[0], num[1]);
    else if (flag == "I - ")
      out.inserted.push_back(num[0]);
    else if (flag == "D - ")
      out.deleted.push_back(num[0]);
  }
  return out;
}

std::string Show(const Outcome& out) {
  std::string s;
  for (const std::string& line : out.lines) s += line + "\n";
  return s;
}

// ---------------------------------------------------------------------------
// Cases with a known answer.

struct MoveCase {
  const char* name;
  std::vector<std::string> newLines, oldLines;
  std::vector<Pair> moved;
  int dpIndex = 0;  // 1: lines starting with ';' are Dp lines
};

const std::vector<std::string> kK = {"k1", "k2", "k3", "k4"};
const std::vector<std::string> kL = {"l1", "l2", "l3", "l4", "l5", "l6"};

std::vector<std::string> Cat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const MoveCase kMoveCases[] = {
    {"one line is enough",
     {"a", "b", "c", "d", "e", "f", "x", "g", "h"},
     {"a", "x", "b", "c", "d", "e", "f", "g", "h"},
     {{7, 2}}},
    {"moved and re-indented",
     {"a", "b", "c", "d", "  p  q", "    r", "e", "f"},
     {"pq", "r", "a", "b", "c", "d", "e", "f"},
     {{5, 1}, {6, 2}}},
    // New 5..8 "a p q r" against Old "p q r" in front and "a p" behind the
    // matched blocks. From "q" the extension takes "p" at Old line 2 ...
    {"extension takes Old line 2",
     Cat({kK, {"a", "p", "q", "r"}, kL}),
     Cat({{"z", "p", "q", "r"}, kK, kL, {"a", "p"}}),
     {{5, 15}, {6, 2}, {7, 3}, {8, 4}}},
    // ... but not at Old line 1, so "a p" keeps the second "p".
    {"extension stops before Old line 1",
     Cat({kK, {"a", "p", "q", "r"}, kL}),
     Cat({{"p", "q", "r"}, kK, kL, {"a", "p"}}),
     {{5, 14}, {6, 15}, {7, 2}, {8, 3}}},
    // "a" at New 5 pairs with Old 2 only while the matched "b" behind Old 2
    // is not taken for a further pair of that run.
    {"matched line behind a run does not lengthen it",
     {"b", "b", "a", "b", "a", "b", "a"},
     {"a", "a", "b", "b"},
     {{3, 1}, {5, 2}}},
    {"Dp lines are stepped over",
     {";c", "x", ";d", "y", "a", "b", "c", "d"},
     {";c", "a", "b", "c", "d", "x", "y", ";e"},
     {{2, 6}, {4, 7}},
     1},
    {"nothing left to pair",
     {"a", "b", "c", "x"},
     {"a", "b", "c", "y"},
     {}},
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MovedCases : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MovedCases, ListsTheMovedPairs) {
  const MoveCase& c = GetParam();
  const Outcome out = Compare(c.newLines, c.oldLines, c.dpIndex);
  EXPECT_EQ(out.insertMoved, c.moved) << Show(out);
  std::vector<Pair> fromOld = out.deleteMoved;
  std::sort(fromOld.begin(), fromOld.end());
  std::vector<Pair> expected = c.moved;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(fromOld, expected) << Show(out);
  EXPECT_EQ(out.movedStatistic, static_cast<int32_t>(c.moved.size()));
}

INSTANTIATE_TEST_SUITE_P(Moved, MovedCases, ::testing::ValuesIn(kMoveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(MovedListing, BlockFromTheEndListedAtBothPlaces) {
  const Outcome out = Compare({"x", "y", "a", "b", "c", "d"}, {"a", "b", "c", "d", "x", "y"});
  std::vector<std::string> moved;
  std::string flags;
  for (const std::string& line : out.lines) {
    const std::string flag = line.substr(0, 4);
    if (flag == "IM- " || flag == "DM- ") moved.push_back(line);
    if (flag == "IM- " || flag == "DM- " || (flag == "    " && line.size() > 90 && std::isdigit(static_cast<unsigned char>(line[85])))) flags += flag[0];
  }
  char line[4][200];
  std::snprintf(line[0], sizeof line[0], "IM- %-80s 00001 MOVE(N TO O) 00005", "x");
  std::snprintf(line[1], sizeof line[1], "IM- %-80s 00002 MOVE(N TO O) 00006", "y");
  std::snprintf(line[2], sizeof line[2], "DM- %-80s 00001 MOVE(O TO N) 00005", "x");
  std::snprintf(line[3], sizeof line[3], "DM- %-80s 00002 MOVE(O TO N) 00006", "y");
  EXPECT_EQ(moved, (std::vector<std::string>{line[0], line[1], line[2], line[3]})) << Show(out);
  EXPECT_EQ(flags, "II    DD") << Show(out);
}

// ---------------------------------------------------------------------------
// Hand-filled tables. A moved block that ends on the last line of both
// tables cannot come out of the sequential matcher (it would have paired the
// two ends), so the tables are filled here with nothing matched.

class Tables {
 public:
  Tables(const std::vector<std::string>& newLines, const std::vector<std::string>& oldLines) : run_(host_) {
    Fill(run_.Set.NewLineTable, run_.Set.NewAt, newLines);
    Fill(run_.Set.OldLineTable, run_.Set.OldAt, oldLines);
    run_.Set.NewLineTable[newLines.size() + 1].Partner = static_cast<int32_t>(oldLines.size()) + 1;
    run_.Set.OldLineTable[oldLines.size() + 1].Partner = static_cast<int32_t>(newLines.size()) + 1;
    run_.Opt.Fmvl = true;
  }

  void FindMoved() {
    std::vector<int32_t> keyHash(kKeyHashEntries, 0);
    TRunList list;
    FindMovedLines(run_, keyHash, list);
    EXPECT_TRUE(keyHash.empty());
  }

  std::vector<Pair> Moved() {
    std::vector<Pair> out;
    for (int32_t n = 1; n <= run_.Set.NewAt.LineCount; ++n) {
      const TLineEntry& E = run_.New(n);
      if (!E.Moved) continue;
      out.emplace_back(n, E.Partner);
      EXPECT_TRUE(run_.Old(E.Partner).Moved);
      EXPECT_EQ(run_.Old(E.Partner).Partner, n);
    }
    return out;
  }

 private:
  void Fill(std::vector<TLineEntry>& table, TSetPositions& at, const std::vector<std::string>& lines) {
    table.assign(lines.size() + 2, TLineEntry{});
    for (std::size_t k = 0; k < lines.size(); ++k) {
      texts_.emplace_back(lines[k].begin(), lines[k].end());
      texts_.back().resize(lines[k].size() + 8, 0);
      TLineEntry& E = table[k + 1];
      E.Text = texts_.back().data();
      E.Length = static_cast<int16_t>(lines[k].size());
      SqueezeAndKey(E, E.Length);
    }
    table[lines.size() + 1].Anchor = true;
    at.LineCount = at.StoredCount = static_cast<int32_t>(lines.size());
  }

  FakeHost host_;
  CompareRun run_;
  std::vector<std::vector<char>> texts_;
};

TEST(MovedTables, BlockEndingOnBothLastLinesIsKept) {
  // The first sweep lists "r1..c2" (6), "c1 c2 u v" against Old 8..11 (4)
  // and "u v" against the last Old lines (2). The second shares lines with
  // the first and falls out; the third is whole up to the ends of both
  // tables and is marked in the same sweep, before the rest of the second
  // could claim "u v".
  Tables t({"r1", "r2", "r3", "r4", "c1", "c2", "u", "v"},
           {"r1", "r2", "r3", "r4", "c1", "c2", "x", "c1", "c2", "u", "v", "y", "u", "v"});
  t.FindMoved();
  EXPECT_EQ(t.Moved(), (std::vector<Pair>{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 13}, {8, 14}}));
}

// ---------------------------------------------------------------------------
// Random file pairs: whatever the pairing, it must be consistent.

struct Shape {
  int cases;
  int minLines, maxLines;
  int minAlphabet, maxAlphabet;
  bool edited;  // New made from Old by moves, inserts, deletes and re-indents
  bool dp;      // some lines are Dp lines
};

// The Dp lines under the semicolon option: comments and empty lines.
bool IsDp(const std::string& line) { return line.empty() || line == " " || line[0] == ';'; }

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::string Text(int alphabet, bool dp) {
    if (dp && Uniform(0, 9) == 0) return ";c" + std::to_string(Uniform(0, 3));
    const int k = Uniform(0, alphabet - 1);
    std::string word = k == 0 ? "" : "w" + std::to_string(k);
    if (!word.empty() && Uniform(0, 3) == 0) word.insert(1, " ");
    if (Uniform(0, 3) == 0) word.insert(0, static_cast<std::size_t>(Uniform(1, 4)), ' ');
    return word;
  }

  std::vector<std::string> Lines(int count, int alphabet, bool dp) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(Text(alphabet, dp));
    return out;
  }

  std::vector<std::string> Edit(std::vector<std::string> lines, int alphabet, bool dp) {
    const int edits = Uniform(1, 10);
    for (int e = 0; e < edits && !lines.empty(); ++e) {
      const int size = static_cast<int>(lines.size());
      const int from = Uniform(0, size - 1);
      const int length = std::min(Uniform(1, 30), size - from);
      auto first = lines.begin() + from;
      switch (Uniform(0, 3)) {
        case 0: {  // move a block
          std::vector<std::string> block(first, first + length);
          lines.erase(first, first + length);
          const int to = Uniform(0, static_cast<int>(lines.size()));
          lines.insert(lines.begin() + to, block.begin(), block.end());
          break;
        }
        case 1:
          lines.erase(first, first + length);
          break;
        case 2: {
          const std::vector<std::string> fresh = Lines(length, alphabet, dp);
          lines.insert(first, fresh.begin(), fresh.end());
          break;
        }
        default:
          for (auto it = first; it != first + length; ++it)
            if (!IsDp(*it)) it->insert(0, "  ");
          break;
      }
    }
    return lines;
  }

 private:
  std::mt19937 rng_;
};

void CheckConsistent(const std::vector<std::string>& newLines, const std::vector<std::string>& oldLines,
                     const Outcome& out, bool dp) {
  const auto newText = [&](int32_t n) { return Compact(newLines[static_cast<std::size_t>(n) - 1]); };
  const auto oldText = [&](int32_t o) { return Compact(oldLines[static_cast<std::size_t>(o) - 1]); };
  const int32_t newCount = static_cast<int32_t>(newLines.size());
  const int32_t oldCount = static_cast<int32_t>(oldLines.size());

  // Every line is listed once, as exactly one of matched, moved, inserted or
  // deleted (Dp lines as none of them).
  std::map<int32_t, int> newSeen, oldSeen;
  for (const auto& [n, o] : out.matched) ++newSeen[n], ++oldSeen[o];
  for (const auto& [n, o] : out.insertMoved) ++newSeen[n];
  for (const auto& [n, o] : out.deleteMoved) ++oldSeen[o];
  for (int32_t n : out.inserted) ++newSeen[n];
  for (int32_t o : out.deleted) ++oldSeen[o];
  for (int32_t n = 1; n <= newCount; ++n)
    ASSERT_EQ(newSeen[n], dp && IsDp(newLines[static_cast<std::size_t>(n) - 1]) ? 0 : 1) << "New line " << n;
  for (int32_t o = 1; o <= oldCount; ++o)
    ASSERT_EQ(oldSeen[o], dp && IsDp(oldLines[static_cast<std::size_t>(o) - 1]) ? 0 : 1) << "Old line " << o;

  std::vector<Pair> a = out.insertMoved, b = out.deleteMoved;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  ASSERT_EQ(a, b) << "each side names the other";
  for (const auto& [n, o] : a) ASSERT_EQ(newText(n), oldText(o)) << "moved " << n << " " << o;
  for (const auto& [n, o] : out.matched) ASSERT_EQ(newText(n), oldText(o)) << "matched " << n << " " << o;
  ASSERT_EQ(out.movedStatistic, static_cast<int32_t>(out.deleteMoved.size()));

  const bool oneSet = newCount <= kDefaultSetLines && oldCount <= kDefaultSetLines;
  ASSERT_EQ(out.limited, !oneSet);
  if (oneSet) {
    // Detection ends only when no free New line has a free equal Old line.
    std::set<std::string> deletedTexts;
    for (int32_t o : out.deleted) deletedTexts.insert(oldText(o));
    for (int32_t n : out.inserted) ASSERT_EQ(deletedTexts.count(newText(n)), 0u) << "New line " << n << " left";
  }
}

TEST(MovedRandom, PairingIsConsistent) {
  const Shape kShapes[] = {
      {160, 1, 40, 1, 5, false, false},     {60, 1, 60, 2, 6, false, true},
      {50, 50, 400, 3, 40, true, false},    {30, 50, 400, 2, 8, true, true},
      {6, 1500, 3000, 8, 300, true, false}, {1, 8200, 8600, 20, 400, true, false},
  };
  Generator gen(20240611);
  int index = 0;
  for (const Shape& s : kShapes) {
    for (int c = 0; c < s.cases; ++c, ++index) {
      const int alphabet = gen.Uniform(s.minAlphabet, s.maxAlphabet);
      const std::vector<std::string> oldLines = gen.Lines(gen.Uniform(s.minLines, s.maxLines), alphabet, s.dp);
      const std::vector<std::string> newLines =
          s.edited ? gen.Edit(oldLines, alphabet, s.dp) : gen.Lines(gen.Uniform(s.minLines, s.maxLines), alphabet, s.dp);
      SCOPED_TRACE("case " + std::to_string(index) + ": " + std::to_string(newLines.size()) + " New and " +
                   std::to_string(oldLines.size()) + " Old lines, alphabet " + std::to_string(alphabet));
      const Outcome out = Compare(newLines, oldLines, s.dp ? 1 : 0);
      CheckConsistent(newLines, oldLines, out, s.dp);
      if (HasFatalFailure()) return;
    }
  }
}

// Input like the worst case: more than half blank lines, long runs of one
// line, few texts. The search passes many short stretches of blank lines at
// once there, which must list what stepping through them lists.
TEST(MovedRandom, PassingShortStretchesAtOnceListsTheSame) {
  std::mt19937 rng(20261222);
  const auto pick = [&](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
  const auto at = [](std::vector<std::string>& v, std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
  for (int c = 0; c < 40; ++c) {
    const int words = 2 + pick(12);
    std::vector<std::string> oldLines;
    const int size = 200 + pick(c < 36 ? 2500 : 9000);
    while (static_cast<int>(oldLines.size()) < size) {
      if (pick(8) == 0) {
        oldLines.insert(oldLines.end(), static_cast<std::size_t>(1 + pick(200)), "w" + std::to_string(pick(3)));
      } else {
        for (int k = 1 + pick(40); k > 0; --k) oldLines.push_back(pick(100) < 55 ? "" : "w" + std::to_string(pick(words)));
      }
    }
    std::vector<std::string> newLines;
    for (std::size_t i = 0; i < oldLines.size();) {
      const int what = pick(20);
      if (what == 0) {
        newLines.insert(newLines.end(), static_cast<std::size_t>(1 + pick(8)), pick(2) ? "" : "new");
      } else if (what == 1) {
        i += static_cast<std::size_t>(1 + pick(20));
      } else {
        const std::size_t take = std::min(oldLines.size() - i, static_cast<std::size_t>(1 + pick(150)));
        newLines.insert(newLines.end(), at(oldLines, i), at(oldLines, i + take));
        i += take;
      }
    }
    for (int m = pick(6); m > 0 && newLines.size() > 2; --m) {  // blocks moved
      const std::size_t from = rng() % newLines.size();
      const std::size_t length = std::min(newLines.size() - from, static_cast<std::size_t>(1 + pick(80)));
      const std::vector<std::string> block(at(newLines, from), at(newLines, from + length));
      newLines.erase(at(newLines, from), at(newLines, from + length));
      const std::size_t to = rng() % (newLines.size() + 1);
      newLines.insert(at(newLines, to), block.begin(), block.end());
    }
    Outcome stepped = Compare(newLines, oldLines, 0, false);
    Outcome passed = Compare(newLines, oldLines, 0, true);
    for (Outcome* out : {&stepped, &passed})  // the headings name files of their own
      std::erase_if(out->lines, [](const std::string& line) { return line.rfind(" File = ", 3) == 3; });
    ASSERT_EQ(passed.lines, stepped.lines) << "case " << c;
  }
}

// Reordered input, where most free lines can only begin runs of one pair:
// reversed and shuffled lines, few or many texts, Dp lines among them,
// blocks kept whole here and there. Passing those lines once the list is
// full must list what scanning each of them lists.
TEST(MovedRandom, PassingSinglePairLinesListsTheSame) {
  std::mt19937 rng(20270102);
  const auto pick = [&](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
  for (int c = 0; c < 48; ++c) {
    const int size = 20 + pick(c % 4 == 3 ? 4000 : 1200);
    const int texts = c % 3 == 0 ? size : 2 + pick(c % 3 == 1 ? 30 : 400);
    std::vector<std::string> oldLines;
    for (int k = 0; k < size; ++k)
      oldLines.push_back(c % 5 == 4 && pick(6) == 0 ? ";dp" : "t" + std::to_string(c % 3 == 0 ? k : pick(texts)));
    std::vector<std::string> newLines = oldLines;
    if (c % 2 == 0) {
      std::reverse(newLines.begin(), newLines.end());
    } else {
      std::shuffle(newLines.begin(), newLines.end(), rng);
    }
    for (int b = pick(4); b > 0 && size > 40; --b) {  // a block in its old order
      const std::size_t at = rng() % (oldLines.size() - 20), to = rng() % (newLines.size() - 20);
      std::copy(oldLines.begin() + static_cast<std::ptrdiff_t>(at), oldLines.begin() + static_cast<std::ptrdiff_t>(at + 2 + pick(18)),
                newLines.begin() + static_cast<std::ptrdiff_t>(to));
    }
    for (int e = pick(8); e > 0; --e) newLines.insert(newLines.begin() + pick(static_cast<int>(newLines.size())), "new");
    // Runs of two that overlap: New "m a b" where Old has "m a" and "a b"
    // apart, so the scan that takes "m a" comes to b next.
    for (int t = c % 4 == 1 ? 1 + pick(6) : 0; t > 0; --t) {
      const std::string m = "m" + std::to_string(t), a = "a" + std::to_string(t), b = "b" + std::to_string(t);
      for (const auto& piece : {std::vector<std::string>{m, a}, std::vector<std::string>{a, b}})
        oldLines.insert(oldLines.begin() + pick(static_cast<int>(oldLines.size())), piece.begin(), piece.end());
      const std::vector<std::string> triple = {m, a, b};
      newLines.insert(newLines.begin() + pick(static_cast<int>(newLines.size())), triple.begin(), triple.end());
    }
    const int dp = c % 5 == 4 ? 1 : 0;
    Outcome scanned = Compare(newLines, oldLines, dp, true, false);
    Outcome passed = Compare(newLines, oldLines, dp, true, true);
    for (Outcome* out : {&scanned, &passed})  // the headings name files of their own
      std::erase_if(out->lines, [](const std::string& line) { return line.rfind(" File = ", 3) == 3; });
    ASSERT_EQ(passed.lines, scanned.lines) << "case " << c;
  }
}

// A Stop pressed while the search runs (the window takes it when the run
// lets it handle events) ends the search, instead of waiting out its sweeps:
// here thousands of them over reversed lines, each finding nine runs of one
// pair, the way the search is written.
TEST(MovedStop, AStopDuringTheSearchEndsIt) {
  struct StoppingHost : FakeHost {
    bool searching = false;
    int callsWhileSearching = 0;
    void SetStatus(std::string_view t) override {
      searching = t.starts_with("Finding Matching Lines");
      FakeHost::SetStatus(t);
    }
    void ProcessEvents() override {
      // The first call is the compare's own, before the matcher starts.
      if (searching && ++callsWhileSearching == 2) stop = true;  // as a click on Stop would
    }
  };
  std::vector<std::string> newLines;
  for (int k = 0; k < 20000; ++k) newLines.push_back("line " + std::to_string(k));
  const std::vector<std::string> oldLines(newLines.rbegin(), newLines.rend());
  TempDir dir;
  StoppingHost host;
  host.newName = dir.Write("new.txt", Join(newLines));
  host.oldName = dir.Write("old.txt", Join(oldLines));
  host.setLines = 0;
  host.Tick("Fmvl");
  CompareRun run(host, CompareTuning{.PassSinglePairLines = false});
  std::string result;
  EXPECT_EQ(RunCompare(run, result), CompareOutcome::kStopped);
  EXPECT_LE(host.callsWhileSearching, 4) << "the search went on after the Stop";
}

// Random classes in stretches of up to `run` equal ones out of `kinds`.
std::vector<int32_t> RandomClasses(std::mt19937& rng, int32_t ranked, unsigned run, unsigned kinds) {
  std::vector<int32_t> classes;
  while (static_cast<int32_t>(classes.size()) < ranked)
    classes.insert(classes.end(), 1 + rng() % run, 1 + static_cast<int32_t>(rng() % kinds));
  classes.resize(static_cast<std::size_t>(ranked));
  return classes;
}

// The first `ranks` ranks of two stretch tables agree.
void ExpectSameStretches(const RankedClasses& got, const RankedClasses& built, int32_t ranks, int c) {
  for (int32_t r = 0; r < ranks; ++r) {
    const auto i = static_cast<std::size_t>(r);
    ASSERT_EQ(got.cls[i], built.cls[i]) << "case " << c << " rank " << r;
    ASSERT_EQ(got.ahead[i], built.ahead[i]) << "case " << c << " rank " << r;
    ASSERT_EQ(got.behind[i], built.behind[i]) << "case " << c << " rank " << r;
  }
}

// Each rank's stretch lengths are those of its run of one class, counted
// out line by line, classes of every sign (a settled line's class is far
// below the others) and sets of one rank included.
TEST(RankedClassesTest, StretchesAreTheRunsOfOneClass) {
  std::mt19937 rng(90210);
  for (int c = 0; c < 300; ++c) {
    const auto ranked = static_cast<int32_t>(rng() % 60);
    std::vector<int32_t> classes = RandomClasses(rng, ranked, 5, 3);
    for (int32_t& k : classes)
      if (k == 3) k = -(1 << 30) - static_cast<int32_t>(rng() % 2);
    RankedClasses built;
    built.Build(ranked, [&](int32_t r) { return classes[static_cast<std::size_t>(r)]; });
    for (int32_t r = 0; r < ranked; ++r) {
      int32_t ahead = 1, behind = 1;
      while (r + ahead < ranked && classes[r + ahead] == classes[r]) ++ahead;
      while (r - behind >= 0 && classes[r - behind] == classes[r]) ++behind;
      ASSERT_EQ(built.cls[r], classes[r]) << "case " << c << " rank " << r;
      ASSERT_EQ(built.ahead[r], ahead) << "case " << c << " rank " << r;
      ASSERT_EQ(built.behind[r], behind) << "case " << c << " rank " << r;
    }
  }
}

// Lines leave the free lines between the sweeps of the moved-line search a
// range at a time; cutting the stretches around each range must leave what
// building them again gives.
TEST(RankedClassesTest, IsolatingRangesMatchesBuildingAgain) {
  std::mt19937 rng(4711);
  for (int c = 0; c < 300; ++c) {
    const int32_t ranked = 1 + static_cast<int32_t>(rng() % 200);
    std::vector<int32_t> classes = RandomClasses(rng, ranked, 12, 4);
    const auto own = [](int32_t r) { return -1000 - r; };
    RankedClasses updated;
    updated.Build(ranked, [&](int32_t r) { return classes[static_cast<std::size_t>(r)]; });
    for (int step = 0; step < 8; ++step) {
      const int32_t p = static_cast<int32_t>(rng() % static_cast<unsigned>(ranked));
      const int32_t q = MinInt(ranked - 1, p + static_cast<int32_t>(rng() % 6));
      updated.Isolate(p, q, own);
      for (int32_t r = p; r <= q; ++r) classes[static_cast<std::size_t>(r)] = own(r);
      RankedClasses built;
      built.Build(ranked, [&](int32_t r) { return classes[static_cast<std::size_t>(r)]; });
      ExpectSameStretches(updated, built, ranked, c);
      if (HasFatalFailure()) return;
    }
  }
}

// A cut set keeps the stretches of its first lines, ended at the cut.
TEST(RankedClassesTest, TruncatingMatchesBuildingTheFirstRanks) {
  std::mt19937 rng(815);
  for (int c = 0; c < 300; ++c) {
    const int32_t ranked = 1 + static_cast<int32_t>(rng() % 120);
    const std::vector<int32_t> classes = RandomClasses(rng, ranked, 15, 3);
    const auto classOf = [&](int32_t r) { return classes[static_cast<std::size_t>(r)]; };
    const int32_t keep = static_cast<int32_t>(rng() % static_cast<unsigned>(ranked + 1));
    RankedClasses cut, built;
    cut.Build(ranked, classOf);
    cut.Truncate(keep);
    built.Build(keep, classOf);
    ExpectSameStretches(cut, built, keep, c);
    if (HasFatalFailure()) return;
  }
}

// The matcher makes its chain index chain by chain as its walk links the
// chains, in the order the walk meets them; every question the matcher asks
// of it must get the answer of the index built from the classes.
TEST(ChainIndexTest, MadeChainByChainAnswersAsBuilt) {
  std::mt19937 rng(2212);
  for (int c = 0; c < 300; ++c) {
    const auto oldCount = static_cast<int32_t>(1 + rng() % 150);
    const int32_t oldEnd = oldCount + 1;
    const auto chains = 1 + rng() % 6;
    std::vector<std::vector<int32_t>> members(chains);
    for (int32_t o = 1; o <= oldCount; ++o)
      if (rng() % 4 != 0) members[rng() % chains].push_back(o);
    std::vector<int32_t> oldClass(static_cast<std::size_t>(oldCount) + 2, 0);
    for (int32_t o = 1; o <= oldCount; ++o) oldClass[static_cast<std::size_t>(o)] = -o;
    std::vector<TLineEntry> O(static_cast<std::size_t>(oldCount) + 2);
    for (const std::vector<int32_t>& m : members) {
      for (const int32_t o : m) oldClass[static_cast<std::size_t>(o)] = m.front();
      if (!m.empty()) O[static_cast<std::size_t>(m.back())].SameTextLink = oldEnd;
    }
    ChainIndex built, made;
    built.Build(oldClass, oldCount);
    std::shuffle(members.begin(), members.end(), rng);
    made.Start(oldCount);
    for (const std::vector<int32_t>& m : members) {
      if (m.empty()) continue;
      for (const int32_t o : m) made.Add(o);
      made.Close(m.front());
    }
    for (int32_t o = 1; o <= oldCount; ++o) {
      ASSERT_EQ(made.Has(o), built.Has(o)) << "case " << c << " line " << o;
      if (!built.Has(o)) continue;
      for (int32_t start = o + 1; start <= oldEnd; ++start)
        ASSERT_EQ(made.FirstFrom(O, oldClass, o, start), built.FirstFrom(O, oldClass, o, start))
            << "case " << c << " line " << o << " start " << start;
    }
  }
}

// Random values changed one at a time: the first index above a bound and
// the largest value before it, against a plain search.
TEST(MaxTreeTest, FindsAsAPlainSearch) {
  std::mt19937 rng(99);
  for (int c = 0; c < 200; ++c) {
    const auto count = static_cast<int32_t>(1 + rng() % 300);
    std::vector<int32_t> values(static_cast<std::size_t>(count));
    for (int32_t& v : values) v = static_cast<int32_t>(rng() % 6);
    MaxTree tree;
    tree.Build(count);
    tree.Fill(values.data(), count);
    for (int step = 0; step < 50; ++step) {
      const auto i = static_cast<int32_t>(rng() % static_cast<unsigned>(count));
      values[static_cast<std::size_t>(i)] = static_cast<int32_t>(rng() % 6);
      tree.Set(i, values[static_cast<std::size_t>(i)]);
      const auto from = static_cast<int32_t>(rng() % static_cast<unsigned>(count + 1));
      const int32_t to = from + static_cast<int32_t>(rng() % static_cast<unsigned>(count - from + 1));
      const auto bound = static_cast<int32_t>(rng() % 6);
      int32_t want = from, wantMost = 0;
      while (want < to && values[static_cast<std::size_t>(want)] <= bound)
        wantMost = std::max(wantMost, values[static_cast<std::size_t>(want++)]);
      int32_t most = -1;
      ASSERT_EQ(tree.FirstAbove(from, to, bound, most), want) << "case " << c << " step " << step;
      ASSERT_EQ(most, wantMost) << "case " << c << " step " << step;
    }
  }
}

// The table of texts that large sets use must find the same equal lines as
// the bucket walk of smaller ones: every set is compared both ways here.
TEST(EqualLinesTest, TextTableListsAsTheBucketWalk) {
  TempDir dir;
  std::mt19937 rng(20261222);
  const std::vector<std::string> vocab = {"}", "", "{", "  return 0;", "x = 1;", "// c", "/* c */", "a  b", "A B"};
  auto lines = [&](int n) {
    std::vector<std::string> out;
    while (static_cast<int>(out.size()) < n) {
      const std::string l = rng() % 3 == 0 ? "line " + std::to_string(rng() % 400) : vocab[rng() % vocab.size()];
      out.insert(out.end(), rng() % 12 == 0 ? 2 + rng() % 40 : 1, l);
    }
    out.resize(static_cast<std::size_t>(n));
    return out;
  };
  for (int c = 0; c < 60; ++c) {
    std::vector<std::string> oldLines = lines(50 + static_cast<int>(rng() % 3000));
    std::vector<std::string> newLines = oldLines;
    for (int e = static_cast<int>(rng() % 40); e > 0 && !newLines.empty(); --e) {
      const std::size_t at = rng() % newLines.size();
      if (rng() % 3 == 0)
        newLines.erase(newLines.begin() + static_cast<std::ptrdiff_t>(at));
      else
        newLines.insert(newLines.begin() + static_cast<std::ptrdiff_t>(at), vocab[rng() % vocab.size()]);
    }
    const std::string newName = dir.Write("new.txt", Join(newLines)), oldName = dir.Write("old.txt", Join(oldLines));
    std::vector<std::string> listed[2];
    for (int way = 0; way < 2; ++way) {
      FakeHost host;
      host.newName = newName;
      host.oldName = oldName;
      host.setLines = c % 3 == 0 ? 0 : c % 3 == 1 ? 7999 : 150;
      if (c % 2 == 0) host.Tick("Fmvl");
      if (c % 5 == 0) host.Tick("Icas");
      if (c % 4 == 1) host.dpIndex = 6;  // Dcpp
      CompareTuning tuning;
      if (way == 1) tuning.TextTableAbove = 0;
      CompareRun run(host, tuning);
      std::string result;
      RunCompare(run, result);
      listed[way] = FakeHost::Lines(host.list1);
    }
    ASSERT_EQ(listed[0], listed[1]) << "case " << c;
  }
}

}  // namespace
}  // namespace lintrova::test
