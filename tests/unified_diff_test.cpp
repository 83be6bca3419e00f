// The unified diff (-u): on random pairs it is a patch that patch(1) and git
// apply take and that turns OLD into NEW byte for byte; its headers and hunks
// are diff -u's where both pair the lines alike; with options that ignore
// something its hunks hold exactly the lines the listing flags; colour adds
// escapes and nothing else, and a file's own control bytes never reach the
// terminal.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch_run.h"
#include "pipeline/compare_driver.h"
#include "fake_host.h"
#include "listing/terminal_text.h"
#include "listing/unified_diff.h"

namespace lintrova::test {
namespace {

struct DiffRun {
  std::vector<std::string> opts;  // keywords ticked
  int dp = 0;
  int32_t setLines = 7999;
  int context = 3;
  bool beside = false;  // sets read ahead, listed and diffed on threads of their own
  std::string ccolStart = "1", ccolStop = "EOL";
  std::string newName, oldName;  // the names the headers show; the paths when empty
};

// The host's controls for a run of the two files with the options of `how`
// (Ieof ticked, as -u ticks it).
void SetControls(FakeHost& host, const std::string& newPath, const std::string& oldPath, const DiffRun& how,
                 const char* type) {
  host.newName = newPath;
  host.oldName = oldPath;
  host.listType = type;
  host.dpIndex = how.dp;
  host.setLines = how.setLines;
  host.ccolStart = how.ccolStart;
  host.ccolStop = how.ccolStop;
  host.Tick("Ieof");
  for (const auto& k : how.opts) host.Tick(k);
}

// The unified diff of the run, made in-process as the batch mode makes it.
std::string UnifiedDiff(const std::string& newPath, const std::string& oldPath, const DiffRun& how) {
  TwoThreadHost host;
  host.beside = how.beside;
  SetControls(host, newPath, oldPath, how, "Chng");
  UnifiedDiffSettings settings;
  settings.Context = how.context;
  settings.NewName = how.newName.empty() ? newPath : how.newName;
  settings.OldName = how.oldName.empty() ? oldPath : how.oldName;
  if (how.beside) settings.ThreadsAbove = 0;
  std::string out;
  UnifiedDiffWriter writer(settings, [&](std::string_view bytes) {
    out.append(bytes);
    return true;
  });
  host.consumer = &writer;
  CompareTuning tuning;
  if (how.beside) tuning.FeedAbove = 0;
  CompareRun run(host, tuning);
  std::string result;
  RunCompare(run, result);
  writer.Finish();
  EXPECT_TRUE(writer.Failure().empty()) << writer.Failure();
  EXPECT_EQ(writer.HunksWritten(), !out.empty());
  return out;
}

// Random files that share most of their lines: short lines from a small
// stock (blanks, case, TABs, NUL and end-of-file bytes, lines of 1023 to
// 3000 characters among them), then a few edits and a moved block, joined
// by LF, CR LF or CR, with or without a last line end.
class PairMaker {
 public:
  explicit PairMaker(uint32_t seed) : r_(seed) {}

  std::pair<std::string, std::string> Make(int most) {
    std::vector<std::string> old;
    const int n = Pick(4) == 0 ? Pick(3) : Pick(most + 1);
    for (int k = 0; k < n; ++k) old.push_back(Line());
    std::vector<std::string> neu = old;
    for (int e = Pick(6); e > 0; --e) Edit(neu);
    const std::string end = LineEnd();
    return {Join(neu, Pick(5) == 0 ? LineEnd() : end), Join(old, end)};
  }

 private:
  int Pick(int n) { return static_cast<int>(r_() % static_cast<uint32_t>(n)); }
  std::string Line() {
    static const std::vector<std::string> kStock = {
        "a", "b", "c", "", " ", "x y", "A", "ab  c", "\t", std::string("n\0l", 3), "q\x1ar",
        std::string(1023, 'y'), std::string(1024, 'x'), std::string(1025, 'z'), std::string(3000, 'w')};
    if (Pick(2) == 0) return kStock[static_cast<std::size_t>(Pick(static_cast<int>(kStock.size())))];
    return "L" + std::to_string(Pick(40));
  }
  void Edit(std::vector<std::string>& lines) {
    const auto at = [&](int extra) { return lines.begin() + Pick(static_cast<int>(lines.size()) + extra); };
    switch (Pick(4)) {
      case 0:
        if (!lines.empty()) lines.erase(at(0));
        break;
      case 1:
        lines.insert(at(1), "N" + std::to_string(Pick(100)));
        break;
      case 2:
        if (!lines.empty()) *at(0) = std::vector<std::string>{"c", "C", "c ", " c", "L1"}[static_cast<std::size_t>(Pick(5))];
        break;
      default:
        if (lines.size() > 6) {
          const auto from = lines.begin() + Pick(static_cast<int>(lines.size()) - 3);
          std::vector<std::string> block(from, from + 3);
          lines.erase(from, from + 3);
          lines.insert(at(1), block.begin(), block.end());
        }
    }
  }
  std::string LineEnd() { return std::vector<std::string>{"\n", "\n", "\r\n", "\r"}[static_cast<std::size_t>(Pick(4))]; }
  std::string Join(const std::vector<std::string>& lines, const std::string& end) {
    std::string out;
    for (const auto& l : lines) out += l + end;
    if (!out.empty() && Pick(4) == 0) out.pop_back();  // no last line end (or a CR LF cut to CR)
    if (Pick(25) == 0) out += '\x1a';                   // an end-of-file character as the last byte
    return out;
  }
  std::mt19937 r_;
};

// The diff with its headers naming a/NAME and b/NAME, as one file's part of
// a patch of many files.
std::string Renamed(const std::string& diff, const std::string& name) {
  if (diff.empty()) return diff;
  const std::size_t first = diff.find('\n');
  const std::size_t second = diff.find('\n', first + 1);
  return "--- a/" + name + "\n+++ b/" + name + "\n" + diff.substr(second + 1);
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// Diffs of random pairs, all in one patch of many files: patch(1) applied to
// copies of the OLD files must give the NEW files, and git apply --check
// must take the patch (hunks without context only with --unidiff-zero, as
// git asks). Small sets and sets read ahead both.
TEST(UnifiedDiff, RandomPairsPatchOldIntoNew) {
  TempDir dir;
  Shell("mkdir -p '" + dir.Path() + "/patched' '" + dir.Path() + "/checked'");
  PairMaker maker(25);
  constexpr int kPairs = 900;
  std::string patch, withContext, withoutContext;
  std::vector<std::string> news;
  for (int k = 0; k < kPairs; ++k) {
    DiffRun how;
    how.beside = k % 6 == 2;  // a third of them in sets of 100 lines
    if (k % 4 == 2) how.setLines = 100;
    if (k % 5 == 3) how.opts = {"Fmvl"};
    how.context = k % 7 == 0 ? k % 3 : 3;
    auto [neu, old] = maker.Make(k % 4 == 2 ? 260 : 40);
    const std::string name = "p" + std::to_string(k);
    const std::string newPath = dir.Write(name + ".new", neu);
    const std::string oldPath = dir.Write(name + ".old", old);
    dir.Write("patched/" + name, old);
    dir.Write("checked/" + name, old);
    const std::string diff = UnifiedDiff(newPath, oldPath, how);
    EXPECT_EQ(diff.empty(), neu == old) << name;
    patch += Renamed(diff, name);
    (how.context > 0 ? withContext : withoutContext) += Renamed(diff, name);
    news.push_back(neu);
  }
  dir.Write("all.patch", patch);
  dir.Write("context.patch", withContext);
  dir.Write("zero.patch", withoutContext);
  EXPECT_EQ(Shell("cd '" + dir.Path() + "/patched' && patch -p1 -s -i ../all.patch"), 0);
  for (int k = 0; k < kPairs; ++k)
    EXPECT_EQ(ReadWhole(dir.Path() + "/patched/p" + std::to_string(k)), news[static_cast<std::size_t>(k)]) << "pair " << k;
  EXPECT_EQ(Shell("cd '" + dir.Path() + "/checked' && git apply --check -p1 ../context.patch"), 0);
  EXPECT_EQ(Shell("cd '" + dir.Path() + "/checked' && git apply --check --unidiff-zero -p1 ../zero.patch"), 0);
}

// Where both make the same pairing, the whole output is diff -u's: headers
// (names, quoting, dates), hunk ranges of none, one and many lines, hunks
// joined across up to 2 * N context lines and split past them, missing
// last line ends, other context widths, hunks across compare sets.
TEST(UnifiedDiff, FormatIsGnuDiffs) {
  struct Case {
    const char* what;
    std::string neu, old;
    int context = 3;
    const char* newName = "new";
    const char* oldName = "old";
    int32_t setLines = 7999;
  };
  std::string tenLines, tenChanged, thirty, thirtyTwoChanges, thirtyThreeLines;
  for (int k = 1; k <= 10; ++k) tenLines += "line" + std::to_string(k) + "\n";
  tenChanged = tenLines;
  tenChanged.replace(tenChanged.find("line5"), 5, "LINE5");
  for (int k = 1; k <= 30; ++k) thirty += "t" + std::to_string(k) + "\n";
  // Changes 6 context lines apart share a hunk at N = 3; 7 apart do not.
  auto changed = [&](std::initializer_list<int> at) {
    std::string out;
    for (int k = 1; k <= 30; ++k) {
      bool edit = false;
      for (int a : at) edit = edit || a == k;
      out += (edit ? "T" : "t") + std::to_string(k) + "\n";
    }
    return out;
  };
  auto numbered = [](std::initializer_list<int> at, int count) {
    std::string out;
    for (int k = 1; k <= count; ++k) {
      bool edit = false;
      for (int a : at) edit = edit || a == k;
      out += (edit ? "changed " : "line ") + std::to_string(k) + "\n";
    }
    return out;
  };
  const std::vector<Case> cases = {
      {"a line changed", tenChanged, tenLines},
      {"empty OLD", "a\nb\n", ""},
      {"empty NEW", "", "a\nb\n"},
      {"one line each", "b\n", "a\n"},
      {"insertion at the start", "new\n" + tenLines, tenLines},
      {"deletion at the end", tenLines.substr(0, tenLines.size() - 7), tenLines},
      {"no last line end in NEW", "a\nb", "a\nb\n"},
      {"no last line end in OLD", "a\nb\n", "a\nb"},
      {"no last line end in either", "a\nc", "a\nb"},
      {"context without last line end", "x\nb", "a\nb"},
      {"changes 6 apart: one hunk", changed({5, 12}), thirty},
      {"changes 7 apart: two hunks", changed({5, 13}), thirty},
      {"no context", changed({5, 13, 14}), thirty, 0},
      {"pure insertion without context", "a\nx\nb\n", "a\nb\n", 0},
      {"one line of context", changed({1, 4, 30}), thirty, 1},
      {"wide context", changed({15}), thirty, 20},
      {"CR LF lines", "a\r\nX\r\nc\r\n", "a\r\nb\r\nc\r\n"},
      {"names with a blank and a TAB", "b\n", "a\n", 3, "new file", "old\tfile"},
      {"names with a quote, a backslash and UTF-8", "b\n", "a\n", 3, "n\"e\\w", "\xc3\xa9t\xc3\xa9"},
      // Changes on both sides of the end of a compare set of 100 lines
      // make one hunk, as in diff.
      {"a hunk across compare sets", numbered({99, 101}, 250), numbered({}, 250), 3, "new", "old", 100},
      {"hunks in the second set", numbered({150, 230}, 250), numbered({}, 250), 3, "new", "old", 100},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write(c.newName, c.neu);
    dir.Write(c.oldName, c.old);
    Shell("cd '" + dir.Path() + "' && TZ=UTC LC_ALL=C diff -U " + std::to_string(c.context) + " '" + c.oldName +
          "' '" + c.newName + "' > .expected");
    DiffRun how;
    how.context = c.context;
    how.setLines = c.setLines;
    how.newName = c.newName;
    how.oldName = c.oldName;
    const char* tz = std::getenv("TZ");
    const std::string savedTz = tz != nullptr ? tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string diff = UnifiedDiff(dir.Path() + "/" + c.newName, dir.Path() + "/" + c.oldName, how);
    if (tz != nullptr)
      setenv("TZ", savedTz.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    EXPECT_EQ(diff, ReadWhole(dir.Path() + "/.expected")) << c.what;
  }
}

// The forms of the option: -u, -U N (and -UN), --unified, --unified=N.
TEST(UnifiedDiff, OptionForms) {
  const std::vector<std::pair<std::vector<std::string>, int>> forms = {
      {{"-u"}, 3}, {{"-U", "0"}, 0}, {{"-U7"}, 7}, {{"--unified"}, 3}, {{"--unified=12"}, 12}, {{"-U", "1", "-u"}, 1}};
  for (const auto& [args, context] : forms) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"n", "o"});
    const BatchParseResult r = ParseBatchOptions(all);
    ASSERT_EQ(r.Outcome, BatchParseOutcome::kRun) << args[0] << ": " << r.Text;
    ASSERT_TRUE(r.Options.UnifiedContext) << args[0];
    EXPECT_EQ(*r.Options.UnifiedContext, context) << args[0];
    EXPECT_EQ(r.Options.NewFileName, "n");
  }
  EXPECT_FALSE(ParseBatchOptions({"n", "o"}).Options.UnifiedContext);
  EXPECT_EQ(ParseBatchOptions({"--color", "n", "o"}).Options.Color, BatchOptions::ColorWhen::kAuto);
  EXPECT_EQ(ParseBatchOptions({"--color=never", "n", "o"}).Options.Color, BatchOptions::ColorWhen::kNever);
}

// The line numbers a Long listing flags as changed on each side, and the
// pairs it shows as matched (read from its reference columns).
struct ListedLines {
  std::set<int> changedNew, changedOld;
  std::vector<std::pair<int, int>> matched;
};

ListedLines ReadListing(const std::vector<std::string>& lines) {
  ListedLines out;
  const auto number = [](const std::string& line, std::size_t column) {
    return line.size() >= column + 4 ? std::atoi(line.substr(column - 1, 5).c_str()) : 0;
  };
  for (const std::string& l : lines) {
    if (l.size() < 109) continue;
    const std::string flag = l.substr(0, 3);
    if (flag == "I -" || flag == "IM-") out.changedNew.insert(number(l, 86));
    if (flag == "D -" || flag == "DM-") out.changedOld.insert(number(l, 105));
    if (flag == "RN-") {
      out.changedNew.insert(number(l, 86));
      out.changedOld.insert(number(l, 105));
    }
    if (flag == "   " && l.substr(90, 14) == "              ") out.matched.emplace_back(number(l, 86), number(l, 105));
  }
  return out;
}

// The lines a unified diff deletes (OLD numbers) and inserts (NEW numbers).
std::pair<std::set<int>, std::set<int>> ReadHunks(const std::string& diff) {
  std::set<int> deleted, inserted;
  static const std::regex kHunk(R"(^@@ -(\d+)(?:,\d+)? \+(\d+)(?:,\d+)? @@$)");
  int oldLine = 0, newLine = 0;
  std::size_t at = 0;
  while (at < diff.size()) {
    std::size_t end = diff.find('\n', at);
    if (end == std::string::npos) end = diff.size();
    const std::string line = diff.substr(at, end - at);
    at = end + 1;
    std::smatch m;
    if (std::regex_match(line, m, kHunk)) {
      oldLine = std::stoi(m[1]);
      newLine = std::stoi(m[2]);
      // A range of no lines names the line before it.
      if (line.find(",0 +") != std::string::npos) ++oldLine;
      if (line.size() > 5 && line.substr(line.size() - 5) == ",0 @@") ++newLine;
    } else if (line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0 || line.rfind("\\", 0) == 0) {
    } else if (!line.empty() && line[0] == '-') {
      deleted.insert(oldLine++);
    } else if (!line.empty() && line[0] == '+') {
      inserted.insert(newLine++);
    } else {
      ++oldLine;
      ++newLine;
    }
  }
  return {deleted, inserted};
}

// With options that ignore something, every line the listing flags as
// changed is deleted or inserted in a hunk, and no pair it shows as
// matched is.
TEST(UnifiedDiff, IgnoringOptionsChangeWhatTheListingFlags) {
  struct Options {
    std::vector<std::string> opts;
    int dp = 0;
    std::string ccolStart = "1", ccolStop = "EOL";
  };
  const std::vector<Options> kinds = {
      {{"Icas"}}, {{"Rovr"}}, {{"Icas", "Fmvl"}}, {{"Ccol"}, 0, "2", "EOL"}, {{"Ccol", "Rovr"}, 0, "1", "3"},
      {{}, 3},      // Dblk
      {{}, 6},      // Dcpp
      {{"Icas"}, 1},  // Dsem
  };
  std::mt19937 r(7);
  const std::vector<std::string> stock = {"a",   "A",  "a ", " a",    "b = 1", "b=1", "B = 1",
                                          "",    "  ", "// c", "/* d */", "x; e", "X; E", "y", "zz"};
  TempDir dir;
  for (int k = 0; k < 240; ++k) {
    const Options& kind = kinds[static_cast<std::size_t>(k) % kinds.size()];
    std::string old, neu;
    const int n = 1 + static_cast<int>(r() % 40);
    for (int i = 0; i < n; ++i) {
      const std::string line = stock[r() % stock.size()];
      old += line + "\n";
      const uint32_t edit = r() % 6;
      if (edit == 0) continue;  // deleted
      neu += (edit == 1 ? stock[r() % stock.size()] : line) + "\n";
      if (edit == 2) neu += stock[r() % stock.size()] + "\n";  // inserted
    }
    const std::string newPath = dir.Write("new", neu);
    const std::string oldPath = dir.Write("old", old);
    DiffRun how;
    how.opts = kind.opts;
    how.dp = kind.dp;
    how.ccolStart = kind.ccolStart;
    how.ccolStop = kind.ccolStop;
    const std::string diff = UnifiedDiff(newPath, oldPath, how);

    FakeHost host;
    SetControls(host, newPath, oldPath, how, "Long");
    CompareRun run(host);
    std::string result;
    RunCompare(run, result);
    const ListedLines listed = ReadListing(FakeHost::Lines(host.list1));
    const auto [deleted, inserted] = ReadHunks(diff);
    const std::string about = "pair " + std::to_string(k) + "\n--- new\n" + neu + "--- old\n" + old + "--- diff\n" + diff;
    for (int line : listed.changedNew) EXPECT_TRUE(inserted.count(line)) << "NEW line " << line << "\n" << about;
    for (int line : listed.changedOld) EXPECT_TRUE(deleted.count(line)) << "OLD line " << line << "\n" << about;
    for (auto [n2, o2] : listed.matched) {
      EXPECT_FALSE(inserted.count(n2)) << "matched NEW line " << n2 << "\n" << about;
      EXPECT_FALSE(deleted.count(o2)) << "matched OLD line " << o2 << "\n" << about;
    }
  }
}

// A hunk of nothing but Dp lines is left out; one that holds another change
// shows its Dp lines too, as context where OLD has the same line there.
TEST(UnifiedDiff, HunksOfDpLinesOnlyAreLeftOut) {
  TempDir dir;
  const std::string old = "a\n\nb\nc\nd\ne\nf\ng\nh\ni\n";
  const std::string onlyBlank = "a\nb\nc\nd\ne\nf\ng\nh\n\ni\n";  // blank lines moved
  dir.Write("old", old);
  dir.Write("blank", onlyBlank);
  dir.Write("both", "a\nb\nc\nd\ne\nf\ng\nh\n\nI\n");
  Outcome o = RunProgram({"--batch", "-u", "--dp", "Dblk", "blank", "old"}, dir.Path());
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.exitCode, 0);
  o = RunProgram({"--batch", "-u", "-U1", "--dp", "Dblk", "both", "old"}, dir.Path());
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out.substr(o.out.find("@@")), "@@ -9,2 +8,3 @@\n h\n-i\n+\n+I\n") << o.out;
  // An unchanged Dp line beside a change is a context line.
  dir.Write("comment", "a\n\nB\nc\nd\ne\nf\ng\nh\ni\n");
  o = RunProgram({"--batch", "-U1", "--dp", "Dblk", "comment", "old"}, dir.Path());
  EXPECT_EQ(o.out.substr(o.out.find("@@")), "@@ -2,3 +2,3 @@\n \n-b\n+B\n c\n") << o.out;
}

// The options a unified diff cannot honour are refused before anything is
// read, each with a message that names it; the ones it can are taken.
TEST(UnifiedDiff, RefusedOptions) {
  TempDir dir;
  dir.Write("new", "a\n");
  dir.Write("old", "b\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"--list2", "two"}, "--list2"}, {{"--html", "page.html"}, "--html"}, {{"--type", "Long"}, "--type"},     {{"--opts", "Fscl"}, "Fscl"},
      {{"--opts", "Sbsl"}, "Sbsl"},    {{"--opts", "Lorl"}, "Lorl"},        {{"--opts", "Noss"}, "Noss"},
      {{"--xtab", "4"}, "Xtab"},       {{"--subc", "?"}, "Subc"},           {{"--opts", "Clnc"}, "Clnc"},
      {{"--pcmp", "1:EOD,1:EOD"}, "Pcmp"}, {{"-U", "x"}, "--unified"},       {{"--unified=-1"}, "--unified"},
      {{"--color=sometimes"}, "--color"},
  };
  for (const auto& [options, named] : refused) {
    std::vector<std::string> args = {"--batch", "-u"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"new", "old"});
    const Outcome o = RunProgram(args, dir.Path());
    EXPECT_EQ(o.exitCode, 2) << named;
    EXPECT_EQ(o.out, "") << named;
    EXPECT_EQ(o.err.rfind("lintrova: " + named, 0), 0u) << o.err;
  }
  // What may come with it: Icas, Rovr, Fmvl, Xdpl, Ieof, a Dp option,
  // compare columns, the set size, colour.
  const Outcome o = RunProgram({"--batch", "--opts", "Icas Rovr Fmvl Xdpl Ieof", "--dp", "Dcpp", "--ccol", "1:EOL",
                                "--set-lines", "100", "--color=never", "--unified=5", "new", "old"},
                               dir.Path());
  EXPECT_EQ(o.exitCode, 1) << o.err;
  EXPECT_NE(o.out.find("@@ -1 +1 @@\n-b\n+a\n"), std::string::npos) << o.out;
}

std::string WithoutEscapes(const std::string& text) {
  static const std::regex kSgr("\x1b\\[[0-9;]*m");
  return std::regex_replace(text, kSgr, "");
}

// --color=always adds escapes and changes nothing between them, in the
// listing and in the unified diff alike; auto colours only a terminal.
TEST(UnifiedDiff, ColorAddsEscapesOnly) {
  TempDir dir;
  dir.Write("new", "a\nb2\nc\nmoved\nd = 1\n");
  dir.Write("old", "moved\na\nb\nc\nd=1\n");
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"-u"}, {"-U1"}, {"--type", "Long", "--opts", "Fmvl"}, {"--type", "Chng", "--opts", "Lorl"}}) {
    std::vector<std::string> args = {"--batch"};
    args.insert(args.end(), mode.begin(), mode.end());
    args.insert(args.end(), {"--color=always", "new", "old"});
    const Outcome colored = RunProgram(args, dir.Path());
    args[args.size() - 3] = "--color=never";
    const Outcome plain = RunProgram(args, dir.Path());
    EXPECT_NE(colored.out, plain.out) << mode[0];
    EXPECT_EQ(WithoutEscapes(colored.out), plain.out) << mode[0];
    EXPECT_EQ(colored.exitCode, plain.exitCode);
  }
  // The default, auto, does not colour a file.
  EXPECT_EQ(RunProgram({"--batch", "-u", "new", "old"}, dir.Path()).out,
            RunProgram({"--batch", "-u", "--color=never", "new", "old"}, dir.Path()).out);
}

// A file's own escapes and other control bytes are shown, not sent: with
// colour, the only escapes written are the colours'.
TEST(UnifiedDiff, ControlBytesOfTheFilesAreShownWhenColoured) {
  TempDir dir;
  dir.Write("new", "a\x1b]0;title\x07\nb\x7f\tc\r\nd\xc2\x9b" "2J\xc3\xa9\n");
  dir.Write("old", "z\n");
  const Outcome o = RunProgram({"--batch", "-u", "--color=always", "new", "old"}, dir.Path());
  EXPECT_EQ(o.exitCode, 1);
  const std::string text = WithoutEscapes(o.out);
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_NE(text.find("+a^[]0;title^G\n"), std::string::npos) << text;
  EXPECT_NE(text.find("+b^?\tc\r\n"), std::string::npos) << text;  // TAB and the CR before LF as they are
  EXPECT_NE(text.find("+d\\xc2\\x9b2J\xc3\xa9\n"), std::string::npos) << text;
  // Without colour the bytes are the patch's, as they stand.
  const Outcome plain = RunProgram({"--batch", "-u", "new", "old"}, dir.Path());
  EXPECT_NE(plain.out.find("+a\x1b]0;title\x07\n"), std::string::npos);
}

TEST(UnifiedDiff, ColorWhen) {
  using W = BatchOptions::ColorWhen;
  struct Case {
    W when;
    bool terminal;
    const char* term;
    const char* noColor;
    bool colored;
  };
  for (const Case& c : std::vector<Case>{{W::kAuto, true, "xterm", nullptr, true},
                                         {W::kAuto, false, "xterm", nullptr, false},
                                         {W::kAuto, true, "dumb", nullptr, false},
                                         {W::kAuto, true, nullptr, nullptr, false},
                                         {W::kAuto, true, "xterm", "1", false},
                                         {W::kAuto, true, "xterm", "", true},
                                         {W::kAlways, false, nullptr, "1", true},
                                         {W::kNever, true, "xterm", nullptr, false}})
    EXPECT_EQ(ColorWanted(c.when, c.terminal, c.term, c.noColor), c.colored)
        << static_cast<int>(c.when) << c.terminal << (c.term ? c.term : "-") << (c.noColor ? c.noColor : "-");
}

}  // namespace
}  // namespace lintrova::test
