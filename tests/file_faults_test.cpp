// Faults of the files around a compare: an input file that changes between
// the compare and the listing's second reading, inputs that are endless,
// huge, or may not be read, and output that cannot be written. Each must end
// with a correct listing or a clear message and the documented exit status.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "batch_run.h"
#include "pipeline/compare_driver.h"
#include "pipeline/line_list_run.h"
#include "fake_host.h"
#include "write_faults.h"

namespace lintrova::test {
namespace {

// ------------------------------------------- a file changed under the run

// Changes the files when the run reaches a status text. "Generating Report"
// comes after the compare has read the set and before the listing reads it
// again; the window lets pending events run there, so an editor's save can
// land at that moment.
class ChangingHost : public FakeHost {
 public:
  std::string trigger = "Generating Report";
  std::function<void()> change;
  void SetStatus(std::string_view text) override {
    FakeHost::SetStatus(text);
    if (change && text.rfind(trigger, 0) == 0) {
      auto run = std::move(change);
      change = nullptr;
      run();
    }
  }
};

const std::string kNewText = "alpha\nbeta\ngamma\ndelta\n";
const std::string kOldText = "alpha\nBETA\ngamma\n";

// Clnc lists from the lines kept in memory, as Memory does; ClncXtab reads
// them from the files again.
enum class Mode { Memory, Xtab, Clnc, ClncXtab };

struct RunResult {
  int32_t rc = -1;
  CompareOutcome outcome = CompareOutcome::kEquivalent;
  std::vector<std::string> list1, list2, messages;
};

RunResult RunWith(Mode mode, const std::string& newPath, const std::string& oldPath,
                  std::function<void()> change = nullptr) {
  ChangingHost host;
  host.newName = newPath;
  host.oldName = oldPath;
  host.listType = "Long";
  if (mode == Mode::Xtab || mode == Mode::ClncXtab) host.Tick("Xtab");
  if (mode == Mode::Clnc || mode == Mode::ClncXtab) host.Tick("Clnc");
  host.change = std::move(change);
  CompareRun run(host);
  std::string result;
  RunResult r;
  const bool lineList = mode == Mode::Clnc || mode == Mode::ClncXtab;
  r.outcome = lineList ? RunLineListCompare(run, result) : RunCompare(run, result);
  r.rc = run.Opt.RunError;
  r.list1 = FakeHost::Lines(host.list1);
  r.list2 = FakeHost::Lines(host.list2);
  r.messages = host.messages;
  return r;
}

void Overwrite(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The same file name and modification time as before, other bytes: a change
// that only the lines themselves reveal.
void RewriteKeepingTheTime(const std::string& path, const std::string& bytes) {
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  ASSERT_EQ(st.st_size, static_cast<off_t>(bytes.size()));
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct ChangeCase {
  const char* name;
  bool changeNew;  // else the Old file
  std::function<void(const std::string& path)> change;
  bool seen;            // reported as changed when the lines are read again
  bool seenFromMemory;  // reported as changed when the listing reads none
  // Rows whose text the listing can no longer show, when it reads the
  // lines from the file again: sequential listing and line list with Xtab.
  int lostRowsXtab, lostRowsClnc;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

const ChangeCase kChangeCases[] = {
    {"NewTruncatedToEmpty", true, [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }, true, true, 4, 4},
    {"NewTruncatedInALine", true, [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 8), 0); }, true, true, 4,
     4},
    // Longer lines than the compare read: the listing must not copy them
    // over the stored texts.
    {"OldRewrittenWithLongerLines", false,
     [](const std::string& p) { Overwrite(p, "alpha, now a good deal longer\nBETA and more\n"); }, true, true, 1, 3},
    {"OldGrown", false, [](const std::string& p) { Overwrite(p, kOldText + "epsilon\n"); }, true, true, 1, 3},
    // Same size and time; line 2 is now longer, so lines 2 to 4 are lost.
    // A listing from the lines kept in memory does not notice, nor need to.
    {"NewRewrittenUnseenByTheClock", true,
     [](const std::string& p) { RewriteKeepingTheTime(p, "alpha\nbetagamma\nx\ndelt\n"); }, true, false, 3, 3},
    // The open file is still read: nothing changed for the run.
    {"NewRemoved", true, [](const std::string& p) { ASSERT_EQ(unlink(p.c_str()), 0); }, false, false, 0, 0},
};

// A line of the unchanged listing with its text field (width characters
// from column 5) blank.
std::string Blanked(const std::string& line, std::size_t width) {
  std::string out = line;
  for (std::size_t k = 4; k < 4 + width && k < out.size(); ++k) out[k] = ' ';
  return out;
}

class FileChanged : public ::testing::TestWithParam<std::tuple<ChangeCase, Mode>> {};

// Against the listing of the same run with no change: the same lines, but
// the rows of lines that could not be read again show blank text, and the
// statistics end with the warning. Counts and flags stay the compare's.
TEST_P(FileChanged, ListingStaysWholeAndWarns) {
  const auto& [c, mode] = GetParam();
  TempDir dir;
  const std::string newPath = dir.Write("new.txt", kNewText);
  const std::string oldPath = dir.Write("old.txt", kOldText);
  const RunResult before = RunWith(mode, newPath, oldPath);
  ASSERT_EQ(before.rc, 0);
  const std::string& path = c.changeNew ? newPath : oldPath;
  const RunResult after = RunWith(mode, newPath, oldPath, [&] { c.change(path); });

  const std::string which = c.changeNew ? "New" : "Old";
  const std::string warning =
      " WARN03: " + which + " file changed during the compare; the results may not be reliable.";
  const int lostRows = mode == Mode::Xtab ? c.lostRowsXtab : mode == Mode::ClncXtab ? c.lostRowsClnc : 0;
  const std::size_t width = mode == Mode::Clnc || mode == Mode::ClncXtab ? 30 : 80;
  const bool seen = mode == Mode::Memory || mode == Mode::Clnc ? c.seenFromMemory : c.seen;
  int blankRows = 0;
  for (auto [was, is] : {std::pair{&before.list1, &after.list1}, std::pair{&before.list2, &after.list2}}) {
    std::vector<std::string> got = *is;
    if (seen && !got.empty()) {
      ASSERT_GE(got.size(), 2u);
      EXPECT_EQ(got[got.size() - 2], warning);
      got.erase(got.end() - 2);
    }
    ASSERT_EQ(got.size(), was->size()) << Join(*is);
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (got[i] == (*was)[i]) continue;
      EXPECT_EQ(got[i], Blanked((*was)[i], width)) << "line " << i << "\n" << Join(*is);
      ++blankRows;
    }
  }
  EXPECT_EQ(blankRows, lostRows) << Join(after.list1) << Join(after.list2);
  if (seen) {
    EXPECT_EQ(after.rc, kRunErrorFileChanged);
    EXPECT_EQ(after.outcome, CompareOutcome::kInputChanged);
    ASSERT_EQ(after.messages.size(), 1u);
    EXPECT_EQ(after.messages[0],
              which + " Input File \"" + path + "\" changed during the compare; the results may not be reliable.");
  } else {
    EXPECT_EQ(after.rc, 0);
    EXPECT_EQ(after.outcome, before.outcome);
    EXPECT_TRUE(after.messages.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileChanged,
                         ::testing::Combine(::testing::ValuesIn(kChangeCases),
                                            ::testing::Values(Mode::Memory, Mode::Xtab, Mode::Clnc, Mode::ClncXtab)),
                         [](const auto& info) {
                           const Mode m = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) +
                                  (m == Mode::Memory ? "_Memory"
                                   : m == Mode::Xtab ? "_Xtab"
                                   : m == Mode::Clnc ? "_Clnc"
                                                     : "_ClncXtab");
                         });

// A change between two compare sets: the second set is compared and listed
// as the file now reads, nothing is blanked, and the run still warns.
TEST(FileChangedBetweenSets, LaterSetIsListedAsReadAndTheRunWarns) {
  TempDir dir;
  std::string lines;
  for (int k = 1; k <= 250; ++k) lines += "line" + std::to_string(1000 + k) + "\n";
  const std::string newPath = dir.Write("new.txt", lines);
  const std::string oldPath = dir.Write("old.txt", lines);
  ChangingHost host;
  host.newName = newPath;
  host.oldName = oldPath;
  host.listType = "Chng";
  host.Tick("Xtab");
  host.setLines = 100;
  host.trigger = "Reading Data File(2)";
  std::string changed = lines;
  changed.replace(changed.find("line1150"), 8, "CHANGED!");
  host.change = [&] { Overwrite(newPath, changed); };
  CompareRun run(host);
  std::string result;
  EXPECT_EQ(RunCompare(run, result), CompareOutcome::kInputChanged);
  const std::string listing = Join(FakeHost::Lines(host.list1));
  EXPECT_NE(listing.find("\nI - CHANGED! "), std::string::npos) << listing;
  EXPECT_NE(listing.find("\nD - line1150 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("\n WARN03: New file changed during the compare;"), std::string::npos) << listing;
  EXPECT_EQ(host.messages.size(), 1u);
}

// ------------------------------------------------------ hostile inputs

class FileFaults : public ::testing::Test {
 protected:
  TempDir dir;
  std::string Write(const std::string& name, const std::string& bytes) { return dir.Write(name, bytes); }
  Outcome Batch(std::vector<std::string> args, RunSetup setup = {}) {
    args.insert(args.begin(), "--batch");
    return RunProgram(args, dir.Path(), setup);
  }
  std::string Read(const std::string& name) const { return ReadWhole(dir.Path() + "/" + name); }
  // The names in the test folder, the runner's own files aside.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.Path().c_str())) {
      while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != ".." && n.rfind(".e2e-", 0) != 0) names.push_back(n);
      }
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }
};

// A file that may hold more lines than a run can count is refused before
// anything is compared, as a file too large to open; the bounds are lowered
// here from their 32-bit values. A line longer than 1024 characters counts
// as its pieces, a CR LF as one line end.
TEST(LineBound, FilesPastItAreRefusedAtOnce) {
  TempDir dir;
  struct Case {
    const char* name;
    int lines;
    const char* end;
    int32_t setLines;
    bool lineList;
    const char* refusedAt;  // null: compared
  };
  const Case cases[] = {
      {"AtTheFileBound", 300, "\n", 100, false, nullptr},
      {"PastTheFileBound", 301, "\n", 100, false, "300"},
      {"CrLfAtTheFileBound", 300, "\r\n", 100, false, nullptr},
      {"UnendedLastLinePastIt", 301, "\n", 100, false, "300"},
      {"WholeFileSetAtItsBound", 200, "\n", 0, false, nullptr},
      {"WholeFileSetPastItsBound", 201, "\n", 0, false, "200 in one compare set"},
      {"LineListPastTheSetBound", 201, "\n", 100, true, "200 in one compare set"},
      {"LongLinePieces", 0, "", 100, false, "300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (int k = 0; k < c.lines; ++k) text += std::string("x") + c.end;
    if (std::string_view(c.name).starts_with("Unended")) text.pop_back();
    if (c.lines == 0) text = std::string(301 * 1024, 'y') + "\n";  // 301 pieces
    FakeHost host;
    host.newName = dir.Write("big", text);
    host.oldName = dir.Write("small", "x\n");
    host.setLines = c.setLines;
    if (c.lineList) host.Tick("Clnc");
    CompareRun run(host, CompareTuning{.MaxFileLines = 300, .MaxSetLines = 200});
    std::string result;
    if (c.lineList)
      RunLineListCompare(run, result);
    else
      RunCompare(run, result);
    if (c.refusedAt == nullptr) {
      EXPECT_EQ(run.Opt.RunError, 0);
      EXPECT_EQ(host.messages, std::vector<std::string>{});
      continue;
    }
    EXPECT_NE(run.Opt.RunError, 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{"New Input File \"" + host.newName +
                                                      "\" has more lines than can be compared (at most " +
                                                      c.refusedAt + ")."});
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].rfind("Error code \"27\" while trying to open New Input File.", 0), 0u)
        << host.questions[0];
    EXPECT_EQ(FakeHost::Lines(host.list1).back(), kError08);
  }
}

// An endless device has no end to copy: refused once the copy passes its
// bound, as a file that cannot be opened, instead of filling the disk.
TEST_F(FileFaults, EndlessDeviceIsRefusedAsTooLarge) {
  Write("abc", "a\n");
  Outcome o = Batch({"/dev/zero", "abc"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2) << o.Describe();
  EXPECT_EQ(o.err, "lintrova: Error code \"27\" while trying to open New Input File. \"/dev/zero\". (File too large)\n");
  EXPECT_EQ(o.LastLine(), kError08);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// Line numbers and offsets past 4 GiB: the lines after a hole of 4 GiB (of
// NUL bytes, lines of 1024 characters) are read again for the Xtab listing
// by seeking to where the compare found them.
TEST_F(FileFaults, LinesPastFourGibibytes) {
  // A minute of byte scanning under the sanitizers, which have nothing to
  // find in it; the optimised build runs it.
  if (kSanitized) GTEST_SKIP() << "too slow under the sanitizers";
  constexpr off_t kHole = off_t{4} << 30;
  // tmpfs reads a hole without filling the page cache with zero pages,
  // which costs several seconds on a disk file system.
  struct stat shm {};
  const bool onShm = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0;
  const std::string big = onShm ? "/dev/shm/lintrova-big-" + std::to_string(getpid()) : Path("big");
  {
    const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const bool grown = ftruncate(fd, kHole) == 0 && pwrite(fd, "x\ny\n", 4, kHole) == 4;
    close(fd);
    struct stat st {};
    stat(big.c_str(), &st);
    if (!grown || st.st_blocks * 512 > (1 << 20)) {
      unlink(big.c_str());
      GTEST_SKIP() << "the file system holds no sparse file of 4 GiB here";
    }
  }
  Write("small", "x\nz\n");
  const std::string top = std::to_string(kHole / 1024 + 1);  // the line "x"
  Outcome o = Batch({"--type", "Long", "--opts", "Xtab", "--pcmp", top + ":EOD,1:EOD", big, "small"},
                    RunSetup{.timeoutSeconds = 180});
  unlink(big.c_str());
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("    x  ")) << o.Describe();
  EXPECT_NE(o.out.find(" 4194305              00001   1"), std::string::npos) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("I - y  ")) << o.Describe();
  EXPECT_NE(o.out.find(" 4194306 INSERT(NEW)"), std::string::npos) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("D - z  ")) << o.Describe();
}

// One line of 50 MB is 48829 lines of at most 1024 characters.
TEST_F(FileFaults, SingleLineOfFiftyMegabytes) {
  std::string line(50000000, 'q');
  Write("a", line + "\n");
  line.back() = 'r';
  Write("b", line + "\n");
  Outcome o = Batch({"a", "b"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1) << o.Describe();
  EXPECT_TRUE(o.HasLine("  48829 New File Lines Processed ")) << o.Describe();
  EXPECT_TRUE(o.HasLine("  48829 Old File Lines Processed ")) << o.Describe();
  EXPECT_TRUE(o.HasLine("      1 New File Line Insertions        0 Non-Paired Inserts (Ins Paired-Chg)"))
      << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("LISTING TYPE = Chng  OPTIONS = None  LONGEST LINE = 1024 ")) << o.Describe();
}

// Root reads any file whatever its mode, so the program runs as nobody then.
TEST_F(FileFaults, PermissionDeniedOnEitherFile) {
  for (const char* which : {"New", "Old"}) {
    SCOPED_TRACE(which);
    const std::string locked = Write("locked.txt", "a\n");
    const std::string open = Write("open.txt", "a\n");
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(chmod(open.c_str(), 0644), 0);
    const bool lockedNew = std::string(which) == "New";
    Outcome o = Batch({lockedNew ? "locked.txt" : "open.txt", lockedNew ? "open.txt" : "locked.txt"},
                      RunSetup{.asNobody = true});
    if (o.exitCode == 127 && o.err.empty()) GTEST_SKIP() << "cannot run as user nobody";
    EXPECT_CLEAN_END(o);
    EXPECT_EQ(o.exitCode, 2) << o.Describe();
    EXPECT_EQ(o.err, std::string("lintrova: Error code \"13\" while trying to open ") + which +
                         " Input File. \"locked.txt\". (Permission denied)\n");
    EXPECT_EQ(o.LastLine(), kError08);
  }
}

constexpr const char* kPrevious = "previous listing\n";

// ------------------------------------------------------ stop signals

// One SIGINT or SIGTERM ends the program wherever it waits or works: in an
// open of a FIFO no one writes to, in a read of a pipe that stays silent, in
// a long moved-line search. Where the run cannot reach its result at once,
// the program ends as the signal ends a program (130 or 143 in the shell),
// with the --list2 file from before kept and no temporary file left; the
// search stops at its next poll and ends with the stop result.
TEST_F(FileFaults, OneStopSignalEndsTheProgramWhereverItIs) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  Write("a", "a\n");
  // Lines of forty texts against them shuffled: a search of many seconds.
  std::mt19937 rng(5);
  std::vector<std::string> lines;
  for (int k = 0; k < 40000; ++k) lines.push_back("t" + std::to_string(rng() % 40) + "\n");
  std::string forward, shuffled;
  for (const std::string& line : lines) forward += line;
  std::shuffle(lines.begin(), lines.end(), rng);
  for (const std::string& line : lines) shuffled += line;
  Write("forward", forward);
  Write("shuffled", shuffled);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int signal;
    bool silentStdin;
    bool reachesResult;
  };
  const Case cases[] = {
      {"OpenOfAFifo", {"--list2", "side2.txt", "fifo", "a"}, SIGTERM, false, false},
      {"ReadOfASilentPipe", {"--list2", "side2.txt", "/dev/stdin", "a"}, SIGINT, true, false},
      {"MovedLineSearch", {"--set-lines", "All", "--opts", "Fmvl", "forward", "shuffled"}, SIGINT, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("side2.txt", kPrevious);
    Outcome o = Batch(c.args, RunSetup{.timeoutSeconds = 20, .stopSignal = c.signal, .stdinSilent = c.silentStdin});
    EXPECT_FALSE(o.timedOut) << o.Describe();
    if (c.reachesResult) {
      EXPECT_EQ(o.exitCode, 2) << o.Describe();
      EXPECT_EQ(o.LastLine(), "INFORM01: The User requested a premature program stop. ") << o.Describe();
    } else {
      EXPECT_EQ(o.signal, c.signal) << o.Describe();
      EXPECT_EQ(o.err, "");
    }
    EXPECT_EQ(Read("side2.txt"), kPrevious);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "fifo", "forward", "shuffled", "side2.txt"}));
  }
}

// ------------------------------------------------------ output faults

TEST_F(FileFaults, ClosedStandardOutputRunsNothing) {
  Write("a", "a\n");
  Write("b", "b\n");
  const std::vector<std::string> runs[] = {
      {"a", "b"}, {"--list2", "side2.txt", "--opts", "Sbsl", "a", "b"}, {"--help"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args.front());
    Write("side2.txt", kPrevious);
    Outcome o = Batch(args, RunSetup{.stdoutClosed = true});
    EXPECT_CLEAN_END(o);
    EXPECT_EQ(o.exitCode, 2) << o.Describe();
    EXPECT_EQ(o.err, "lintrova: error writing standard output: Bad file descriptor\n");
    EXPECT_EQ(Read("side2.txt"), kPrevious);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "side2.txt"}));
  }
}

// With standard error closed the messages are lost, but never written into
// the --list2 file, which would otherwise take its place.
TEST_F(FileFaults, ClosedStandardErrorKeepsMessagesOutOfTheList2File) {
  Write("b", "b\n");
  Outcome o = Batch({"--list2", "side2.txt", "missing", "b"}, RunSetup{.stderrClosed = true});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2) << o.Describe();
  EXPECT_EQ(o.LastLine(), kError08);
  EXPECT_EQ(Read("side2.txt"), "");
}

// A write that fails (a full device, a file-size limit) is trouble: one
// message, exit 2, and the --list2 file from before stays as it was, with
// no temporary file left beside it.
TEST_F(FileFaults, FailedWritesLeaveThePreviousList2File) {
  std::string a, b;
  for (int k = 0; k < 4000; ++k) {
    a += "line " + std::to_string(k) + "\n";
    b += "line " + std::to_string(k) + (k % 2 ? "x" : "") + "\n";
  }
  Write("a", a);
  Write("b", b);
  const std::string out = Path("out.txt");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    RunSetup setup;
    const char* message;
  };
  const Case cases[] = {
      {"FullStandardOutput",
       {"--list2", "side2.txt", "--opts", "Sbsl", "a", "b"},
       RunSetup{.stdoutTarget = "/dev/full"},
       "lintrova: error writing standard output: No space left on device\n"},
      {"FullList2Device", {"--list2", "/dev/full", "--opts", "Sbsl", "a", "b"}, RunSetup{},
       "lintrova: error writing --list2 file \"/dev/full\": No space left on device\n"},
      {"StandardOutputPastTheSizeLimit", {"--list2", "side2.txt", "--opts", "Sbsl", "a", "b"},
       RunSetup{.stdoutTarget = out.c_str(), .fileSizeLimit = 100000},
       "lintrova: error writing standard output: File too large\n"},
      {"List2PastTheSizeLimit", {"--list2", "side2.txt", "--opts", "Sbsl", "a", "b"},
       RunSetup{.stdoutTarget = "/dev/null", .fileSizeLimit = 100000},
       "lintrova: error writing --list2 file \"side2.txt\": File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("side2.txt", kPrevious);
    Write("out.txt", "");
    Outcome o = Batch(c.args, c.setup);
    EXPECT_CLEAN_END(o);
    EXPECT_EQ(o.exitCode, 2) << o.Describe();
    EXPECT_EQ(o.err, c.message);
    EXPECT_EQ(Read("side2.txt"), kPrevious);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "out.txt", "side2.txt"}));
  }
}

// A --list2 file that is one of the inputs, by any name, is refused before
// anything is read or written: both inputs stay as they were.
TEST_F(FileFaults, List2NamingAnInputIsRefused) {
  const std::string oldText = "old line\nsame\n", newText = "new line\nsame\n";
  Write("old.txt", oldText);
  Write("new.txt", newText);
  ASSERT_EQ(symlink("old.txt", Path("link.txt").c_str()), 0);
  ASSERT_EQ(link(Path("new.txt").c_str(), Path("hard.txt").c_str()), 0);
  struct Case {
    const char* list2;
    const char* side;
    const char* input;
  };
  for (const Case& c : {Case{"old.txt", "Old", "old.txt"}, Case{"new.txt", "New", "new.txt"},
                        Case{"link.txt", "Old", "old.txt"}, Case{"./hard.txt", "New", "new.txt"}}) {
    SCOPED_TRACE(c.list2);
    Outcome o = Batch({"--opts", "Sbsl", "--list2", c.list2, "new.txt", "old.txt"});
    EXPECT_CLEAN_END(o);
    EXPECT_EQ(o.exitCode, 2) << o.Describe();
    EXPECT_EQ(o.err, std::string("lintrova: --list2 file \"") + c.list2 + "\" is the " + c.side +
                         " input file \"" + c.input + "\"; nothing was compared\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(Read("old.txt"), oldText);
    EXPECT_EQ(Read("new.txt"), newText);
    EXPECT_EQ(Names(), (std::vector<std::string>{"hard.txt", "link.txt", "new.txt", "old.txt"}));
  }
}

// An existing --list2 file the user may not write is not replaced, as a
// redirection would refuse it. Root may write any file, so the program runs
// as nobody then (in a folder nobody may write, which the rename needs).
TEST_F(FileFaults, ReadOnlyList2FileIsRefused) {
  Write("a", "a\n");
  Write("b", "b\n");
  const std::string side = Write("side2.txt", kPrevious);
  ASSERT_EQ(chmod(side.c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
  for (const char* name : {"a", "b"}) ASSERT_EQ(chmod(Path(name).c_str(), 0644), 0);
  Outcome o = Batch({"--opts", "Sbsl", "--list2", "side2.txt", "a", "b"}, RunSetup{.asNobody = true});
  if (o.exitCode == 127 && o.err.empty()) GTEST_SKIP() << "cannot run as user nobody";
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2) << o.Describe();
  EXPECT_EQ(o.err, "lintrova: cannot write --list2 file \"side2.txt\": Permission denied\n");
  EXPECT_EQ(Read("side2.txt"), kPrevious);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "side2.txt"}));
}

// On a file system that is really full the --list2 file's last piece fails
// when it is written out at the end; the file from before stays.
TEST_F(FileFaults, List2OnAFullFileSystemKeepsThePreviousFile) {
  FullFileSystem disk;
  if (!disk.Ready()) GTEST_SKIP() << disk.Why();
  Write("a", "a\nsame\n");
  Write("b", "b\nsame\n");
  const std::string side = disk.Path("side2.txt");
  { std::ofstream(side, std::ios::binary) << kPrevious; }
  ASSERT_TRUE(disk.Fill());
  Outcome o = Batch({"--list2", side, "--opts", "Sbsl", "a", "b"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2) << o.Describe();
  EXPECT_EQ(o.err, "lintrova: error writing --list2 file \"" + side + "\": No space left on device\n");
  EXPECT_EQ(ReadWhole(side), kPrevious);
  EXPECT_EQ(unlink(disk.Path(".filler").c_str()), 0);
  EXPECT_EQ(unlink(side.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_empty(disk.Dir())) << "a temporary file was left";
}

}  // namespace
}  // namespace lintrova::test
