// What the batch mode says on standard error, and how it treats standard
// input and a standard output whose reader goes away: the conventions that
// scripts written for diff and cmp rely on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "batch_run.h"
#include "fake_host.h"

namespace lintrova::test {
namespace {

// The four states descriptor 0 can be in for a case. kText and kFileA must stay apart: the same
// pair "-" and "/dev/stdin" is refused with exit code 2 for the first and compared with exit code
// 0 for the second.
enum class Input { kNull, kText, kClosed, kFileA };

// One command line and what it must produce. firstErrLine has to match exactly, while outLine is
// only a prefix of some output line; an empty string in either demands that the whole stream be
// empty.
struct MessageCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::vector<std::string> args;
  Input input;
  int exitCode;
  const char* firstErrLine;  // the whole first line of standard error; "" for none
  const char* outLine;       // a line standard output starts with; "" for an empty standard output
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MessageCase; without it a failure would dump the raw bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

// A final newline does not add an empty line: "x\n" and "x" both give one entry, "x\n\ny" gives
// three, and empty text gives none.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    // For a last line without a newline, begin then becomes size + 1, which ends the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

class BatchMessages : public ::testing::TestWithParam<MessageCase> {
 protected:
  void SetUp() override {
    dir.Write("a", "one\ntwo\n");
    dir.Write("b", "one\nthree\n");
    // Nothing here ever writes to the fifo, so an ordinary blocking open for reading would hang;
    // the case that names it twice expects a refusal instead.
    ASSERT_EQ(mkfifo((dir.Path() + "/fifo").c_str(), 0600), 0);
  }
  TempDir dir;
};

TEST_P(BatchMessages, EveryLineNamesTheProgram) {
  const MessageCase& c = GetParam();
  // Same content as file "a", so "-" against "a" gives exit code 0 and against "b", whose second
  // line differs, gives 1.
  const std::string stdinText = "one\ntwo\n";
  RunSetup setup;
  // The setup keeps a pointer, so stdinText must live until RunProgram returns.
  setup.stdinData = c.input == Input::kText ? &stdinText : nullptr;
  setup.stdinClosed = c.input == Input::kClosed;
  setup.stdinPath = c.input == Input::kFileA ? "a" : nullptr;
  std::vector<std::string> args = c.args;
  args.insert(args.begin(), "--batch");
  Outcome o = RunProgram(args, dir.Path(), setup);
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, c.exitCode) << o.Describe();

  const std::vector<std::string> errLines = SplitLines(o.err);
  if (*c.firstErrLine == 0) {
    EXPECT_EQ(o.err, "") << o.Describe();
  } else {
    // Stops the test here when nothing was written, since errLines[0] would otherwise read past
    // the end of an empty vector.
    ASSERT_FALSE(errLines.empty()) << o.Describe();
    EXPECT_EQ(errLines[0], c.firstErrLine) << o.Describe();
  }
  // Searching backwards from position 0 can match only at the start of the line. Lines after the
  // first are held to this prefix alone, and an empty line fails too.
  for (const std::string& line : errLines) EXPECT_EQ(line.rfind("lintrova: ", 0), 0u) << line;
  if (*c.outLine == 0)
    EXPECT_EQ(o.out, "") << o.Describe();
  else
    EXPECT_TRUE(o.HasLineStarting(c.outLine)) << o.Describe();
}

constexpr const char* kHint = "lintrova: Try 'lintrova --help' for more information.";

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchMessages,
    ::testing::Values(
        MessageCase{"OpenFailureGivesTheReason", {"x", "a"}, Input::kNull, 2,
                    "lintrova: Error code \"2\" while trying to open New Input File. \"x\". (No such file or directory)",
                    " ERROR08: "},
        MessageCase{"UnknownOption", {"--bogus", "a", "b"}, Input::kNull, 2,
                    "lintrova: The following argument was not expected: --bogus", ""},
        MessageCase{"UnknownKeyword", {"--dp", "Dxyz", "a", "b"}, Input::kNull, 2,
                    "lintrova: --dp: unknown keyword \"Dxyz\"", ""},
        MessageCase{"InvalidNumber", {"--xtab", "9", "a", "b"}, Input::kNull, 2,
                    "lintrova: Invalid number in Xtab tab width: \"9\"", ""},
        MessageCase{"RefusedLine", {"--type", "Long", "--max-lines", "1", "a", "b"}, Input::kNull, 2,
                    "lintrova: Results exceeded StingList maximum number of 1. Output results prematurely suspended.",
                    " INFORM01: "},
        MessageCase{"List2IntoAFolder", {"--list2", ".", "a", "b"}, Input::kNull, 2,
                    "lintrova: cannot write --list2 file \".\": Is a directory", ""},
        MessageCase{"DashIsStandardInputForNew", {"--type", "Long", "-", "b"}, Input::kText, 1, "",
                    "New File = -  "},
        MessageCase{"DashIsStandardInputForOld", {"--type", "Long", "a", "-"}, Input::kText, 0, "",
                    "Old File = -  "},
        MessageCase{"DashForBoth", {"-", "-"}, Input::kText, 2,
                    "lintrova: standard input (-) can be NEW or OLD, not both", ""},
        MessageCase{"DashAndDevStdin", {"-", "/dev/stdin"}, Input::kText, 2,
                    "lintrova: NEW \"-\" and OLD \"/dev/stdin\" are both standard input, which only one side can read",
                    ""},
        MessageCase{"DevStdinTwice", {"/dev/stdin", "/dev/stdin"}, Input::kText, 2,
                    "lintrova: NEW \"/dev/stdin\" and OLD \"/dev/stdin\" are both standard input, which only one "
                    "side can read",
                    ""},
        MessageCase{"OneFifoTwice", {"fifo", "fifo"}, Input::kNull, 2,
                    "lintrova: NEW \"fifo\" and OLD \"fifo\" are one stream, which only one side can read", ""},
        // With fd 0 closed, the first file opened would take it and be read
        // again as /dev/stdin: a false "equivalent".
        MessageCase{"DevStdinWhenClosed", {"a", "/dev/stdin"}, Input::kClosed, 2,
                    "lintrova: cannot read OLD \"/dev/stdin\": standard input is closed", ""},
        MessageCase{"DashWhenClosed", {"-", "a"}, Input::kClosed, 2,
                    "lintrova: cannot read NEW \"-\": standard input is closed", ""},
        // A regular file is no stream: reading it for both sides is a true compare.
        MessageCase{"DashAndDevStdinFromAFile", {"-", "/dev/stdin"}, Input::kFileA, 0, "", "New File = -  "},
        MessageCase{"List2OverTheFileBehindDash", {"--list2", "a", "-", "b"}, Input::kFileA, 2,
                    "lintrova: --list2 file \"a\" is the New input file \"-\"; nothing was compared", ""},
        MessageCase{"HtmlIntoAFolder", {"--html", ".", "a", "b"}, Input::kNull, 2,
                    "lintrova: cannot write --html file \".\": Is a directory", ""},
        MessageCase{"HtmlOverAnInput", {"--html", "b", "a", "b"}, Input::kNull, 2,
                    "lintrova: --html file \"b\" is the Old input file \"b\"; nothing was compared", ""}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// Command-line and value errors end with the pointer to --help; the others
// do not (there is nothing in the usage to help with a missing file).
TEST(BatchMessageHint, FollowsValueErrorsOnly) {
  TempDir dir;
  dir.Write("a", "one\n");
  struct Case {
    std::vector<std::string> args;
    bool hint;
  };
  // Apart from the one faulty value, the option cases compare "a" with itself, so no missing file
  // can cause the error. "missing" is never created.
  const std::vector<Case> cases = {{{"--batch", "--xtab", "x", "a", "a"}, true},
                                   {{"--batch", "--pcmp", "1:5", "a", "a"}, true},
                                   {{"--batch", "--subc", "ab", "a", "a"}, true},
                                   {{"--batch", "-", "-"}, true},
                                   {{"--batch", "missing", "a"}, false}};
  for (const Case& c : cases) {
    Outcome o = RunProgram(c.args, dir.Path());
    const std::vector<std::string> lines = SplitLines(o.err);
    ASSERT_FALSE(lines.empty()) << ::testing::PrintToString(c.args);
    // Checks both directions: the hint must be the last line where expected, and must not be last
    // for the file that cannot be opened.
    EXPECT_EQ(lines.back() == kHint, c.hint) << ::testing::PrintToString(c.args) << "\n" << o.err;
  }
}

// `lintrova --batch ... | head -1`: the reader takes one line and goes; the
// program ends without a word and without dying of SIGPIPE.
TEST(BatchClosedPipe, EndsQuietly) {
  TempDir dir;
  std::string big;
  // Gives 428,890 bytes, far more than a pipe usually buffers (64 KiB on Linux), so the program
  // still has output to write when the reader leaves.
  for (int k = 0; k < 40000; ++k) big += "line " + std::to_string(k) + "\n";
  dir.Write("new", big);
  dir.Write("old", "");
  const std::string errPath = dir.Path() + "/err";

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The child leaves only through exec or _exit, so it never runs the test framework's exit
  // handlers or flushes its copied buffers.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(127);
    dup2(fds[1], 1);
    // If the child kept this read end, the pipe would still have a reader after the parent leaves,
    // and writes would block instead of failing.
    close(fds[0]);
    close(fds[1]);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0) _exit(127);
    dup2(err, 2);
    close(err);
    setenv("LC_ALL", "C", 1);
    // An ignored signal stays ignored across exec, which would hide whether the program copes with
    // SIGPIPE by itself.
    signal(SIGPIPE, SIG_DFL);  // as a shell starts it
    execl(LINTROVA_BINARY, LINTROVA_BINARY, "--batch", "--type", "Long", "new", "old", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With this copy open, the read loop would never see end of file if the child ended before
  // writing a newline.
  close(fds[1]);
  std::string first;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') first += c;
  // Must come before waitpid: it removes the last reader, so further writes fail. In the other
  // order the child could block on a full pipe while the parent waits for it.
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);

  EXPECT_EQ(first.rfind("New File = new  ", 0), 0u) << first;
  // WEXITSTATUS has a meaning only after a normal exit, so a death by signal must stop the test
  // first.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 2) << "the listing was not written whole";
  EXPECT_EQ(ReadWhole(errPath), "");
}

}  // namespace
}  // namespace lintrova::test
