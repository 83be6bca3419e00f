// The built program in batch mode on bad input: every run must end, within a time
// limit and without a signal, with a clear message or a correct listing and
// the documented exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch_run.h"
#include "fake_host.h"

namespace lintrova::test {
namespace {

// A process that writes bytes into a FIFO once a reader opens it.
class FifoWriter {
 public:
  // Opening a FIFO for writing blocks until a reader arrives, so it happens in a child process
  // while the test goes on to start the program. After fork the child has its own copy of path and
  // bytes. When fork fails, pid_ stays -1, nothing is written and the destructor has nothing to
  // do.
  FifoWriter(const std::string& path, const std::string& bytes) {
    pid_ = fork();
    if (pid_ == 0) {
      // With SIGPIPE ignored, a reader that closes early makes write return -1, and the child
      // leaves through _exit(1) instead of dying of the signal.
      signal(SIGPIPE, SIG_IGN);
      int fd = open(path.c_str(), O_WRONLY);
      if (fd < 0) _exit(1);
      std::size_t done = 0;
      while (done < bytes.size()) {
        // A pipe holds a limited amount, so write may take fewer bytes than offered. The loop goes
        // on from done until all are taken; a result of 0 or less ends the child.
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) _exit(1);
        done += static_cast<std::size_t>(n);
      }
      // Closing the only write end is what gives the reader its end of file. _exit then skips the
      // exit handlers and the stdio buffers that the child inherited from the test process, which
      // would otherwise run or be flushed twice.
      close(fd);
      _exit(0);
    }
  }
  // A result of 0 from the first waitpid means the child is still running, blocked in open with no
  // reader or in write on a full pipe. It is then killed and waited for, so that neither a process
  // nor a zombie outlives the test. Any other result means that nothing is left to end.
  ~FifoWriter() {
    if (pid_ <= 0) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }

 private:
  // Positive in the test process after a successful fork. The child sees 0 but never leaves the
  // constructor, so the destructor does not run there.
  pid_t pid_ = -1;
};

// Gives ten bytes per line, "line00001\n" for 1. The zero padding keeps the width fixed, so a test
// can find a line by its nine characters and replace them with nine others without moving the
// rest. When from is greater than to, the result is empty.
std::string Numbered(int from, int to) {
  std::string out;
  char buffer[32];
  for (int k = from; k <= to; ++k) {
    std::snprintf(buffer, sizeof buffer, "line%05d\n", k);
    out += buffer;
  }
  return out;
}

// A deterministic stream of bytes of every value.
std::string PseudoRandomBytes(std::size_t n, uint32_t seed) {
  // The length is set first and the loop overwrites each byte, so the string may hold NUL, CR and
  // LF anywhere. Callers must take the size from the string and not from a terminator.
  std::string out(n, '\0');
  for (std::size_t k = 0; k < n; ++k) {
    // Unsigned arithmetic wraps modulo 2^32 by definition, so a seed gives the same bytes on every
    // run. The top byte of the state is the output: seed 1 becomes 1015568748, whose top byte is
    // 60. Seed 2 also starts with 60, and the streams part later.
    seed = seed * 1664525u + 1013904223u;
    out[k] = static_cast<char>(seed >> 24);
  }
  return out;
}

// GoogleTest builds a new fixture object for each test, so dir and the files written through it
// belong to one test. Tests pass the bare names they gave to Write, and the expected messages and
// headings show those same bare names.
class BatchE2E : public ::testing::Test {
 protected:
  TempDir dir;
  std::string Write(const std::string& name, const std::string& bytes) { return dir.Write(name, bytes); }
  // args is taken by value because the call changes it. stdinData is a pointer so that "no input
  // given" (null) differs from an empty input; the string must live until the call returns.
  Outcome Batch(std::vector<std::string> args, const std::string* stdinData = nullptr,
                int timeoutSeconds = kTimeoutSeconds) {
    args.insert(args.begin(), "--batch");
    return RunProgram(args, dir.Path(), stdinData, timeoutSeconds);
  }
};

// ------------------------------------------------------------ open failures

TEST_F(BatchE2E, MissingNewFile) {
  // The first name is the New file and the second the Old one. Only the Old file exists here, so
  // the message must name the New side. Error code 2 is ENOENT, and its system text follows in
  // brackets.
  Write("old.txt", "a\n");
  Outcome o = Batch({"x", "old.txt"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.err, "lintrova: Error code \"2\" while trying to open New Input File. \"x\". (No such file or directory)\n");
  // Standard output is compared whole: after an open failure the listing is the single result
  // line, with no headings before it.
  EXPECT_EQ(o.out, std::string(kError08) + "\n");
  EXPECT_EQ(o.exitCode, 2) << o.Describe();
}

// The mirror case: the New file opens, and the failure of the Old one still gives the same lone
// result line and status 2.
TEST_F(BatchE2E, MissingOldFile) {
  Write("new.txt", "a\n");
  Outcome o = Batch({"new.txt", "y"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.err, "lintrova: Error code \"2\" while trying to open Old Input File. \"y\". (No such file or directory)\n");
  EXPECT_EQ(o.out, std::string(kError08) + "\n");
  EXPECT_EQ(o.exitCode, 2);
}

// A failure on the New side must not keep the Old side from being tried. Both messages appear, New
// before Old, but the result line comes once.
TEST_F(BatchE2E, BothFilesMissingBothTried) {
  Outcome o = Batch({"x", "y"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.err,
            "lintrova: Error code \"2\" while trying to open New Input File. \"x\". (No such file or directory)\n"
            "lintrova: Error code \"2\" while trying to open Old Input File. \"y\". (No such file or directory)\n");
  EXPECT_EQ(o.out, std::string(kError08) + "\n");
  EXPECT_EQ(o.exitCode, 2);
}

// On Linux a directory can be opened for reading and only the read fails, with EISDIR (21). The
// program has to report that as an open failure all the same, with the usual message and result
// line.
TEST_F(BatchE2E, DirectoryAsInputIsErrorCode21) {
  ASSERT_EQ(mkdir((dir.Path() + "/d").c_str(), 0700), 0);
  Write("old.txt", "a\n");
  Outcome o = Batch({"d", "old.txt"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.err, "lintrova: Error code \"21\" while trying to open New Input File. \"d\". (Is a directory)\n");
  EXPECT_EQ(o.out, std::string(kError08) + "\n");
  EXPECT_EQ(o.exitCode, 2);

  // The same directory on the Old side, since each side has its own message text.
  Outcome p = Batch({"old.txt", "d"});
  EXPECT_CLEAN_END(p);
  EXPECT_EQ(p.err, "lintrova: Error code \"21\" while trying to open Old Input File. \"d\". (Is a directory)\n");
  EXPECT_EQ(p.exitCode, 2);
}

// With Sbsl the second list goes to the --list2 file. After an open failure that file must still
// be written and hold the result line, just as standard output does.
TEST_F(BatchE2E, OpenFailureWithSbslWritesList2WithTheResult) {
  Write("old.txt", "a\n");
  Outcome o = Batch({"--opts", "Sbsl", "--list2", "side2.txt", "x", "old.txt"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.out, std::string(kError08) + "\n");
  EXPECT_EQ(ReadWhole(dir.Path() + "/side2.txt"), std::string(kError08) + "\n") << "the Old side with the result line";
}

// 5000 characters exceed the Linux limits for a single name (255) and for a path (4096), so the
// open fails with ENAMETOOLONG (36). The message is compared with the full name, which shows that
// it is not cut to a buffer size.
TEST_F(BatchE2E, NameTooLongIsAnOpenFailure) {
  Write("old.txt", "a\n");
  const std::string name(5000, 'n');
  Outcome o = Batch({name, "old.txt"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "lintrova: Error code \"36\" while trying to open New Input File. \"" + name + "\". (File name too long)\n")
      << "the whole name is kept";
  EXPECT_EQ(o.out, std::string(kError08) + "\n");
}

TEST_F(BatchE2E, SymlinkLoopIsAnOpenFailure) {
  Write("new.txt", "a\n");
  // A relative link target is resolved from the link's own directory, so this link points to
  // itself and opening it fails with ELOOP (40).
  ASSERT_EQ(symlink("loop", (dir.Path() + "/loop").c_str()), 0);
  Outcome o = Batch({"new.txt", "loop"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "lintrova: Error code \"40\" while trying to open Old Input File. \"loop\". (Too many levels of symbolic links)\n");
  EXPECT_EQ(o.out, std::string(kError08) + "\n");
}

// An empty argument must count as the New name and not be dropped, or "old.txt" would move into
// its place. Linux answers an empty path with ENOENT, hence code 2 and an empty pair of quotes.
TEST_F(BatchE2E, EmptyFileNameIsAnOpenFailure) {
  Write("old.txt", "a\n");
  Outcome o = Batch({"", "old.txt"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "lintrova: Error code \"2\" while trying to open New Input File. \"\". (No such file or directory)\n");
  EXPECT_EQ(o.out, std::string(kError08) + "\n");
}

// ------------------------------------------------------------ empty files

TEST_F(BatchE2E, EmptyAgainstNonEmpty) {
  // With an empty New file the one Old line has no partner and is listed as a deletion. The second
  // run swaps the names, and the same line becomes an insertion. Both count as differences, so the
  // status is 1.
  Write("empty", "");
  Write("one", "x\n");
  Outcome o = Batch({"--type", "Long", "empty", "one"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1) << o.Describe();
  EXPECT_TRUE(o.err.empty()) << o.err;
  EXPECT_TRUE(o.HasLineStarting("D - x ")) << o.Describe();
  EXPECT_TRUE(o.HasLine("      0 New File Lines Processed ")) << o.Describe();
  EXPECT_TRUE(o.HasLine("      1 Old File Lines Processed ")) << o.Describe();
  EXPECT_EQ(o.LastLine(), kDifferences);

  Outcome p = Batch({"--type", "Long", "one", "empty"});
  EXPECT_CLEAN_END(p);
  EXPECT_EQ(p.exitCode, 1) << p.Describe();
  EXPECT_TRUE(p.HasLineStarting("I - x ")) << p.Describe();
  EXPECT_EQ(p.LastLine(), kDifferences);
}

// Two empty files are equivalent in each of the four listing types tried, and the statistics still
// state the 0 lines processed.
TEST_F(BatchE2E, BothEmpty) {
  Write("e1", "");
  Write("e2", "");
  for (const char* type : {"Long", "Chng", "Delta", "Ovsum"}) {
    Outcome o = Batch({"--type", type, "e1", "e2"});
    EXPECT_CLEAN_END(o);
    EXPECT_EQ(o.exitCode, 0) << type << "\n" << o.Describe();
    EXPECT_TRUE(o.err.empty()) << type << ": " << o.err;
    EXPECT_EQ(o.LastLine(), kEquivalent) << type;
    EXPECT_TRUE(o.HasLine("      0 New File Lines Processed ")) << type << "\n" << o.Describe();
  }
}

// ----------------------------------------------------------- binary input

TEST_F(BatchE2E, BinaryFileWithNulBytes) {
  // The explicit length of 9 is needed because a string built from the literal alone would end at
  // the first NUL. The bytes are a, NUL, b, LF (4) and c, NUL, NUL, d, LF (5).
  Write("bin1", std::string("a\0b\nc\0\0d\n", 9));
  Write("bin2", std::string("a\0b\nc\0\0e\n", 9));
  Outcome o = Batch({"--type", "Long", "bin1", "bin2"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1) << o.Describe();
  // Each NUL is listed as a dot: the first line shows as "a.b" and matches, while the second
  // differs in its last byte and shows as "c..d" and "c..e".
  EXPECT_EQ(o.out.find('\0'), std::string::npos) << "control characters are replaced in the listing";
  EXPECT_TRUE(o.HasLineStarting("    a.b ")) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("I - c..d ")) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("D - c..e ")) << o.Describe();
  EXPECT_EQ(o.LastLine(), kDifferences);
}

TEST_F(BatchE2E, BinaryFileAgainstItself) {
  // Nine chosen bytes with NUL, other control bytes and both LF and CRLF come first, then 5000
  // pseudo-random ones. The length is explicit for the same reason: the literal starts with a NUL.
  const std::string bytes = std::string("\0\0\0\n\x01\x02\x03\r\n", 9) + PseudoRandomBytes(5000, 7);
  Write("b1", bytes);
  Write("b2", bytes);
  Outcome o = Batch({"--type", "Long", "--opts", "Ieof", "b1", "b2"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 0) << o.Describe();
  EXPECT_EQ(o.LastLine(), " INFORM01: The processed files compare as equivalent files. ");
}

// Four option sets times three listing types give twelve runs on the same two files. Whatever
// bytes come in, the listing must hold no NUL and no line over 132 characters.
TEST_F(BatchE2E, RandomBinaryFiles) {
  Write("r1", PseudoRandomBytes(300000, 1));
  Write("r2", PseudoRandomBytes(300000, 2));
  for (const char* opts : {"", "Ieof", "Ieof Icas Fmvl", "Ieof Sbsl Xtab Subc"}) {
    for (const char* type : {"Long", "Chng", "Delta"}) {
      Outcome o = Batch({"--type", type, "--opts", opts, "r1", "r2"});
      EXPECT_CLEAN_END(o);
      EXPECT_EQ(o.exitCode, 1) << type << " " << opts << "\n" << o.Describe();
      EXPECT_EQ(o.LastLine(), kDifferences) << type << " " << opts;
      EXPECT_EQ(o.out.find('\0'), std::string::npos) << type << " " << opts;
      for (const auto& line : o.Lines()) {
        EXPECT_LE(line.size(), 132u) << type << " " << opts;
        // EXPECT_LE does not stop the test, so the loop leaves after the first line that is too
        // long. One failure per run is reported instead of possibly thousands.
        if (line.size() > 132u) break;
      }
    }
  }
}

// ------------------------------------------------------------ long lines

TEST_F(BatchE2E, LineOf100000Characters) {
  const std::string line(100000, 'a');
  Write("l1", line + "\n");
  Write("l2", line + "\n");
  Outcome o = Batch({"--type", "Long", "l1", "l2"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 0) << o.Describe();
  // 100000 = 97 x 1024 + 672: 98 lines, no extra empty line (the line-end
  // rule for full lines does not apply, 672 < 1024).
  EXPECT_TRUE(o.HasLine("     98 Number Of Line Matches          0 Total Changes (Paired+NonPaired Chg) "))
      << o.Describe();
  EXPECT_TRUE(o.HasLine("     98 New File Lines Processed ")) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("LISTING TYPE = Long  OPTIONS = None  LONGEST LINE = 1024   ")) << o.Describe();
  for (const auto& l : o.Lines()) EXPECT_LE(l.size(), 132u);
  EXPECT_EQ(o.LastLine(), kEquivalent);
}

// Lines are cut into pieces of 1024 characters. The last character is number 100000, and 97 x 1024
// = 99328, so it falls in piece 98. The first 97 pieces match and only the last one counts as
// changed.
TEST_F(BatchE2E, LineOf100000CharactersDifferingAtTheEnd) {
  const std::string line(100000, 'a');
  Write("l1", line + "\n");
  Write("l2", line.substr(0, 99999) + "b\n");
  Outcome o = Batch({"--type", "Chng", "l1", "l2"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1) << o.Describe();
  EXPECT_TRUE(o.HasLine("     97 Number Of Line Matches          1 Total Changes (Paired+NonPaired Chg) "))
      << o.Describe();
  EXPECT_EQ(o.LastLine(), kDifferences);
}

// A line of exactly 1024 characters fills a piece, and the line end that follows must not be read
// as another, empty line. The New file cycles through CRLF, LF and CR by k % 3, the Old one uses
// LF only. Ten lines on both sides and status 0 show that each of these endings closes the full
// line once.
TEST_F(BatchE2E, LinesOfExactly1024CharactersGiveNoExtraLines) {
  std::string bytes;
  for (int k = 0; k < 10; ++k) bytes += std::string(1024, static_cast<char>('a' + k)) + (k % 3 == 0 ? "\r\n" : k % 3 == 1 ? "\n" : "\r");
  Write("f1", bytes);
  std::string lf;
  for (int k = 0; k < 10; ++k) lf += std::string(1024, static_cast<char>('a' + k)) + "\n";
  Write("f2", lf);
  Outcome o = Batch({"--type", "Long", "f1", "f2"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 0) << o.Describe();
  EXPECT_TRUE(o.HasLine("     10 New File Lines Processed ")) << o.Describe();
  EXPECT_TRUE(o.HasLine("     10 Old File Lines Processed ")) << o.Describe();
}

// --------------------------------------------------------- CR-only files

TEST_F(BatchE2E, FileOfNothingButCrBytes) {
  // Each lone CR ends a line, so 500 of them are 500 empty lines and not one long line of control
  // characters.
  Write("crs", std::string(500, '\r'));
  Write("one", "x\n");
  Outcome o = Batch({"--type", "Chng", "crs", "one"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1) << o.Describe();
  EXPECT_TRUE(o.HasLine("    500 New File Lines Processed ")) << o.Describe();
  EXPECT_EQ(o.LastLine(), kDifferences);
}

// The line end is not part of what is compared: 300 empty lines ended by CR match 300 ended by LF.
TEST_F(BatchE2E, CrOnlyFileEqualsLfOnlyFile) {
  Write("crs", std::string(300, '\r'));
  Write("lfs", std::string(300, '\n'));
  Outcome o = Batch({"--type", "Long", "crs", "lfs"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 0) << o.Describe();
  EXPECT_TRUE(o.HasLine("    300 Number Of Line Matches          0 Total Changes (Paired+NonPaired Chg) "))
      << o.Describe();
  EXPECT_EQ(o.LastLine(), kEquivalent);
}

// The default set holds 7999 lines, so 20000 lines need at least three sets (7999 + 7999 + 4002).
// A CR at the edge between sets must be neither lost nor counted twice, which the exact line count
// would show.
TEST_F(BatchE2E, LargeCrOnlyFilesOverSeveralSets) {
  Write("c1", std::string(20000, '\r'));
  Write("c2", std::string(20000, '\r'));
  for (const char* type : {"Long", "Chng", "Delta"}) {
    Outcome o = Batch({"--type", type, "c1", "c2"});
    EXPECT_CLEAN_END(o);
    EXPECT_EQ(o.exitCode, 0) << type << "\n" << o.Describe();
    EXPECT_TRUE(o.HasLine("  20000 New File Lines Processed ")) << type;
    EXPECT_EQ(o.LastLine(), kEquivalent) << type;
  }
  // One empty line fewer is still a difference, even though all the lines that remain are alike.
  Write("c3", std::string(19999, '\r'));
  Outcome p = Batch({"--type", "Chng", "c1", "c3"});
  EXPECT_CLEAN_END(p);
  EXPECT_EQ(p.exitCode, 1) << p.Describe();
}

// ------------------------------------------------------- invalid numbers

struct InvalidArgCase {
  // Becomes the last part of the test's name through the generator passed to
  // INSTANTIATE_TEST_SUITE_P. GoogleTest wants such names unique and made of letters, digits and
  // underscores.
  const char* name;
  std::vector<std::string> args;
  // Only the part that differs between cases. The test puts "lintrova: " before it and the line
  // about --help after it.
  const char* message;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const InvalidArgCase& c, std::ostream* os) { *os << c.name; }

class BatchInvalidNumber : public BatchE2E, public ::testing::WithParamInterface<InvalidArgCase> {};

TEST_P(BatchInvalidNumber, Exit2EmptyStdout) {
  const InvalidArgCase& c = GetParam();
  Write("a", "a\n");
  Write("b", "b\n");
  // GetParam returns a const reference, so the case's options are copied before the two names are
  // added. Both files exist, which leaves the number as the only reason to fail.
  std::vector<std::string> args = c.args;
  args.push_back("a");
  args.push_back("b");
  Outcome o = Batch(args);
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2) << c.name << "\n" << o.Describe();
  // Unlike an open failure, a bad number puts nothing on standard output, not even a result line.
  EXPECT_EQ(o.out, "") << c.name;
  EXPECT_EQ(o.err, "lintrova: " + std::string(c.message) + "\nlintrova: Try 'lintrova --help' for more information.\n")
      << c.name;
}

// --pcmp takes top:bottom for New, a comma, then the same for Old. A missing part is reported as
// an empty number: "1:5,1" lacks the Old bottom. In "1:5" both Old parts are missing and the top
// is the one reported. "9" is a whole number, yet is refused as a tab width with the same message.
INSTANTIATE_TEST_SUITE_P(
    E2B2, BatchInvalidNumber,
    ::testing::Values(
        InvalidArgCase{"XtabLetters", {"--xtab", "abc"}, "Invalid number in Xtab tab width: \"abc\""},
        InvalidArgCase{"XtabEquals", {"--xtab=abc"}, "Invalid number in Xtab tab width: \"abc\""},
        InvalidArgCase{"XtabNine", {"--xtab", "9"}, "Invalid number in Xtab tab width: \"9\""},
        InvalidArgCase{"XtabEmpty", {"--xtab="}, "Invalid number in Xtab tab width: \"\""},
        InvalidArgCase{"PcmpNewTop", {"--pcmp", "a:5,1:EOD"}, "Invalid number in Part Compare New Top: \"a\""},
        InvalidArgCase{"PcmpOldTop", {"--pcmp", "1:5,z:EOD"}, "Invalid number in Part Compare Old Top: \"z\""},
        InvalidArgCase{"PcmpNewBtm", {"--pcmp", "1:5x,1:EOD"}, "Invalid number in Part Compare New Btm: \"5x\""},
        InvalidArgCase{"PcmpOldBtmMissing", {"--pcmp", "1:5,1"}, "Invalid number in Part Compare Old Btm: \"\""},
        InvalidArgCase{"PcmpOldPartMissing", {"--pcmp", "1:5"}, "Invalid number in Part Compare Old Top: \"\""}),
    [](const ::testing::TestParamInfo<InvalidArgCase>& info) { return std::string(info.param.name); });

// The opposite of an open failure, where the second list is written with the result line: here the
// file must not even be created, so stat has to fail.
TEST_F(BatchE2E, InvalidNumberDoesNotWriteList2) {
  Write("a", "a\n");
  Write("b", "b\n");
  Outcome o = Batch({"--opts", "Sbsl", "--list2", "side2.txt", "--xtab", "x", "a", "b"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.out, "");
  struct stat st {};
  EXPECT_NE(stat((dir.Path() + "/side2.txt").c_str(), &st), 0) << "not written: the run did not get past option decoding";
}

// Fixes the order of the two checks: files are opened first and numbers decoded after. Both
// messages appear, but the bad number decides the output, so the result line of an open failure is
// not listed.
TEST_F(BatchE2E, InvalidNumberAfterOpenFailure) {
  Write("b", "b\n");
  Outcome o = Batch({"--xtab", "x", "missing", "b"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "lintrova: Error code \"2\" while trying to open New Input File. \"missing\". (No such file or directory)\n"
            "lintrova: Invalid number in Xtab tab width: \"x\"\n"
            "lintrova: Try 'lintrova --help' for more information.\n")
      << "written after any open-failure message";
}

// A part-compare top far beyond the end of a small file: the New part is
// empty, every Old line is deleted, and the run ends at once.
struct HugeTopCase {
  const char* name;
  // Two ranges, New before Old, each top:bottom; EOD as the bottom stands for the end of the file.
  const char* pcmp;
  // The statistics line that repeats the range, with the number as given and EOD spelled "Eod".
  const char* summary;
};
void PrintTo(const HugeTopCase& c, std::ostream* os) { *os << c.name; }

class BatchHugePartCompareTop : public BatchE2E, public ::testing::WithParamInterface<HugeTopCase> {};

TEST_P(BatchHugePartCompareTop, EndsPromptly) {
  const HugeTopCase& c = GetParam();
  Write("s30", Numbered(1, 30));
  const auto start = std::chrono::steady_clock::now();
  // The run may take 30 seconds while the check below asks for less than 10. A run that is slow
  // but does end is thus reported with its time, apart from one that hangs.
  Outcome o = Batch({"--type", "Chng", "--pcmp", c.pcmp, "s30", "s30"}, nullptr, 30);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_CLEAN_END(o);
  EXPECT_LT(seconds, 10.0) << c.name << ": a 30-line compare took " << seconds << " s";
  EXPECT_EQ(o.exitCode, 1) << c.name << "\n" << o.Describe();
  EXPECT_TRUE(o.HasLine(c.summary)) << c.name << "\n" << o.Describe();
  EXPECT_EQ(o.LastLine(), kDifferences) << c.name;
}

// 2147483647 is the largest 32-bit int, so a line counter that went one past it would overflow.
// The third case puts the large top on the Old side, which leaves the Old part empty instead of
// the New one.
INSTANTIATE_TEST_SUITE_P(
    Tops, BatchHugePartCompareTop,
    ::testing::Values(HugeTopCase{"NewTop100000", "100000:EOD,1:EOD", "New Part Compare (100000:Eod)"},
                      HugeTopCase{"NewTopMaxInt", "2147483647:EOD,1:EOD", "New Part Compare (2147483647:Eod)"},
                      HugeTopCase{"OldTopBillion", "1:EOD,1000000000:EOD", "Old Part Compare (1000000000:Eod)"}),
    [](const ::testing::TestParamInfo<HugeTopCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------ FIFO, /dev/stdin

TEST_F(BatchE2E, FifoAsNewFileIsReadOnce) {
  // A FIFO has no size to ask for and cannot be rewound, so the program has to get everything,
  // listing included, from one pass over the bytes.
  const std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Write("abc", "a\nb\nc\n");
  // Started before the program, because each side's open waits for the other. The object lives to
  // the end of the test, after the program has finished reading.
  FifoWriter writer(fifo, "a\nb\nc\n");
  Outcome o = Batch({"--type", "Long", "fifo", "abc"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 0) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("New File = fifo  ")) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("    a ")) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("    c ")) << o.Describe();
  EXPECT_EQ(o.LastLine(), kEquivalent);
}

TEST_F(BatchE2E, FifoAsOldFileOverSeveralSets) {
  const std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string bytes = Numbered(1, 9000);
  std::string changed = bytes;
  changed.replace(changed.find("line08500"), 9, "CHANGED!!");
  Write("new.txt", changed);
  FifoWriter writer(fifo, bytes);
  Outcome o = Batch({"--type", "Chng", "new.txt", "fifo"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1) << o.Describe();
  EXPECT_TRUE(o.HasLine("   9000 Old File Lines Processed ")) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("I - CHANGED!! ")) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("D - line08500 ")) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("Old File = fifo  ")) << o.Describe();
}

// /dev/stdin is given as an ordinary file name and appears as typed in the heading. The input
// differs from the file in its third line only.
TEST_F(BatchE2E, DevStdinAsNewFile) {
  Write("abc", "a\nb\nc\n");
  const std::string input = "a\nb\nd\n";
  Outcome o = Batch({"--type", "Long", "/dev/stdin", "abc"}, &input);
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("New File = /dev/stdin  ")) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("I - d ")) << o.Describe();
  EXPECT_TRUE(o.HasLineStarting("D - c ")) << o.Describe();
  EXPECT_TRUE(o.HasLine("      3 New File Lines Processed ")) << o.Describe();
  EXPECT_EQ(o.LastLine(), kDifferences);
}

TEST_F(BatchE2E, DevStdinIdentical) {
  Write("abc", "a\nb\nc\n");
  const std::string input = "a\nb\nc\n";
  Outcome o = Batch({"--type", "Long", "abc", "/dev/stdin"}, &input);
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 0) << o.Describe();
  EXPECT_EQ(o.LastLine(), kEquivalent);
}

// /dev/null reads as an empty file and not as an open failure, so the run ends with differences
// and status 1.
TEST_F(BatchE2E, DevNullAsInput) {
  Write("abc", "a\n");
  Outcome o = Batch({"--type", "Long", "/dev/null", "abc"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1) << o.Describe();
  EXPECT_EQ(o.LastLine(), kDifferences);
}

// --------------------------------------------------- full result list

TEST_F(BatchE2E, MaxLines5) {
  Write("s1", Numbered(1, 20));
  std::string changed = Numbered(1, 20);
  changed.replace(changed.find("line00015"), 9, "line0001x");
  Write("s2", changed);
  Outcome o = Batch({"--type", "Long", "--max-lines", "5", "s1", "s2"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2) << o.Describe();
  EXPECT_NE(o.err.find("Results exceeded StingList maximum number of 5."), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("Output results prematurely suspended."), std::string::npos) << o.err;
  const auto lines = o.Lines();
  EXPECT_EQ(lines.size(), 6u) << "the list holds 5 lines plus the result line\n" << o.Describe();
  // rfind with position 0 can only match at the start, so this asks whether the line begins with
  // the text. The result line is added even though the list is full, which makes six lines in all.
  EXPECT_EQ(o.LastLine().rfind(" INFORM01: ", 0), 0u) << o.Describe();
  // One message, one line.
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_EQ(o.err.find('\r'), std::string::npos) << "one message per line";
}

TEST_F(BatchE2E, MaxLines5WithSbslAndList2) {
  Write("s1", Numbered(1, 20));
  Write("s2", Numbered(3, 22));
  Outcome o = Batch({"--type", "Long", "--opts", "Sbsl", "--list2", "side2.txt", "--max-lines", "5", "s1", "s2"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2) << o.Describe();
  EXPECT_LE(o.Lines().size(), 6u) << o.Describe();
  EXPECT_EQ(o.LastLine().rfind(" INFORM01: ", 0), 0u) << o.Describe();
  const std::string side2 = ReadWhole(dir.Path() + "/side2.txt");
  EXPECT_LE(std::count(side2.begin(), side2.end(), '\n'), 6) << side2;
  EXPECT_NE(side2.find(" INFORM01: "), std::string::npos) << side2;
}

// No listing line fits at all, so only the result line is left. The files are equal, yet the
// status is 2.
TEST_F(BatchE2E, MaxLines0) {
  Write("s1", "a\n");
  Write("s2", "a\n");
  Outcome o = Batch({"--max-lines", "0", "s1", "s2"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2) << o.Describe();
  EXPECT_EQ(o.Lines().size(), 1u) << o.Describe();
  EXPECT_NE(o.err.find("Results exceeded StingList maximum number of 0."), std::string::npos) << o.err;
}

// Every write to /dev/full fails with "no space left". The files are shifted by one line, so a
// normal run would end with 1; status 2 shows that the output failure takes precedence. RunProgram
// is called directly because Batch has no argument for the output path.
TEST_F(BatchE2E, FullStandardOutputIsTrouble) {
  Write("a.txt", Numbered(1, 50000));
  Write("b.txt", Numbered(2, 50001));
  Outcome o = RunProgram({"--batch", "--type", "Long", "a.txt", "b.txt"}, dir.Path(), nullptr, kTimeoutSeconds,
                         "/dev/full");
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 2) << o.Describe();
  EXPECT_NE(o.err.find("standard output"), std::string::npos) << o.err;
}

// A stop (SIGTERM) during the run: the listing ends with the stop text and
// the exit status is 2.
TEST_F(BatchE2E, StopSignalEndsTheRunWithTheStopText) {
  std::string a, b;
  char buffer[48];
  for (int k = 0; k < 1000000; ++k) {
    std::snprintf(buffer, sizeof buffer, "line %d %u\n", k, (static_cast<unsigned>(k) * 7919u) % 4u);
    a += buffer;
    std::snprintf(buffer, sizeof buffer, "line %d %u\n", k, (static_cast<unsigned>(k) * 104729u) % 4u);
    b += buffer;
  }
  Write("big1", a);
  Write("big2", b);
  // Output goes to files so that the parent can see from the size when the listing has begun.
  const std::string outPath = dir.Path() + "/stop.out";
  const std::string errPath = dir.Path() + "/stop.err";
  // Started by hand and not through Batch, which returns only when the run is over: the signal has
  // to be sent to a process that is still working.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Status 127 marks a run that never started, here or when execv returns. The parent then finds
    // the child ended and fails on the check before the signal.
    if (chdir(dir.Path().c_str()) != 0) _exit(127);
    int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(outFd, 1);
    dup2(errFd, 2);
    // execv takes pointers to non-const char, so the arguments are arrays that can be written to
    // and not string literals.
    static char program[] = LINTROVA_BINARY;
    char batch[] = "--batch", type[] = "--type", lng[] = "Long", f1[] = "big1", f2[] = "big2";
    char* argv[] = {program, batch, type, lng, f1, f2, nullptr};
    execv(program, argv);
    _exit(127);
  }
  // Once the listing has begun, the handlers are in place.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
  struct stat st {};
  int status = 0;
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    // The end of the run is looked for before the output size. Otherwise a run that had already
    // finished with a full listing would be taken for one that had just begun.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    if (stat(outPath.c_str(), &st) == 0 && st.st_size > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // This has to stop the test here: once waitpid has returned the pid, the child is gone and the
  // number may belong to another process, so no signal may be sent to it.
  ASSERT_FALSE(ended) << "the run ended before it could be stopped";
  kill(pid, SIGTERM);
  bool timedOut = false;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    // The deadline is the one set before the first loop, so starting and stopping share the limit.
    // After SIGKILL the blocking waitpid cannot hang for long and collects the child.
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(timedOut);
  // An unhandled SIGTERM would end the process by signal. A normal exit shows that the program
  // caught it, finished the listing and chose its own status.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  Outcome o;
  o.out = ReadWhole(outPath);
  EXPECT_EQ(o.LastLine(), "INFORM01: The User requested a premature program stop. ");
  // Half of the million lines match and the other half differ. With one row for a match and two
  // for a changed pair, a full listing would have 500000 + 2 x 500000 = 1500000 rows, so fewer
  // lines mean that it was cut.
  EXPECT_LT(o.Lines().size(), 1500000u) << "the listing ended early";
}

// --------------------------------------------------------- summary line

TEST_F(BatchE2E, OptionsSummaryLine) {
  Write("a.txt", "a\nb\n");
  Write("b.txt", "a\nc\n");
  // Option names are accepted in any letter case and listed in the program's own spelling and
  // order; the --dp choice comes first among them.
  Outcome o = Batch({"--type", "Long", "--dp", "dcpp", "--opts", "sbsl,ICAS", "a.txt", "b.txt"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1) << o.Describe();
  EXPECT_TRUE(o.HasLine("LISTING TYPE = Long  OPTIONS = Dcpp Icas Sbsl  LONGEST LINE = 1      ")) << o.Describe();
}

TEST_F(BatchE2E, OptionsSummaryInPanelOrder) {
  Write("a.txt", "a\n");
  Write("b.txt", "a\n");
  // Commas and blanks both separate options, and a second --opts adds to the first. The summary
  // follows a fixed order and not the typed one: Xtab is given first and listed last.
  Outcome o = Batch({"--type", "Ovsum", "--opts", "xtab,Ieof rovr", "--opts", "icas", "a.txt", "b.txt"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 0) << o.Describe();
  EXPECT_TRUE(o.HasLine("LISTING TYPE = Ovsum  OPTIONS = Icas Rovr Ieof Xtab  LONGEST LINE = 1      ")) << o.Describe();
}

TEST_F(BatchE2E, OptionsSummaryNone) {
  Write("a.txt", "abc\n");
  Write("b.txt", "abc\n");
  // The listing type, unlike the options, is repeated as typed: "chng" stays in small letters.
  Outcome o = Batch({"--type", "chng", "a.txt", "b.txt"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 0) << o.Describe();
  EXPECT_TRUE(o.HasLine("LISTING TYPE = chng  OPTIONS = None  LONGEST LINE = 3      ")) << o.Describe();
}

// ------------------------------------------------------- heading date

TEST_F(BatchE2E, DateTextIsTheModificationTime) {
  const std::string a = Write("a.txt", "a\n");
  const std::string b = Write("b.txt", "a\n");
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 stand for January 2026, listed as
  // 01/../26.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  // timegm reads the fields as UTC, so the expected 03:04:05 appears when the program runs with
  // UTC as its local time.
  const time_t when = timegm(&t);
  // The first entry is the access time, the second the modification time. Both get the same
  // moment, with no fraction of a second.
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, b.c_str(), times, 0), 0);
  Outcome o = Batch({"--type", "Long", "a.txt", "b.txt"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 0);
  const auto lines = o.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "New File = a.txt  01/02/26 03:04:05");
  EXPECT_EQ(lines[1], "Old File = b.txt  01/02/26 03:04:05");
}

// ------------------------------------------------------------ --list2

TEST_F(BatchE2E, List2WrittenEvenWhenEmpty) {
  Write("a.txt", "a\n");
  Write("b.txt", "b\n");
  // Without Sbsl nothing goes to the second list, but naming it is enough to have the file
  // created, with a size of 0.
  Outcome o = Batch({"--list2", "side2.txt", "a.txt", "b.txt"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1);
  struct stat st {};
  ASSERT_EQ(stat((dir.Path() + "/side2.txt").c_str(), &st), 0) << "written whenever given";
  EXPECT_EQ(st.st_size, 0);
}

// ------------------------------------------------------- compare-set size

// The statistics name the set size whenever it is not the default, right
// after the part-compare lines; an explicit default changes nothing.
TEST_F(BatchE2E, StatisticsNameAnySetSizeButTheDefault) {
  Write("a.txt", Numbered(1, 300));
  Write("b.txt", Numbered(2, 301));
  const std::vector<std::string> files = {"--type", "Delta", "--pcmp", "1:EOD,1:EOD", "a.txt", "b.txt"};
  // The extra options go before the shared ones. extra is a copy, so files stays as it is and the
  // runs differ only in the set size.
  auto run = [&](std::vector<std::string> extra) {
    extra.insert(extra.end(), files.begin(), files.end());
    return Batch(extra);
  };
  const Outcome plain = run({});
  EXPECT_CLEAN_END(plain);
  EXPECT_EQ(plain.exitCode, 1) << plain.Describe();
  EXPECT_FALSE(plain.HasLineStarting("Compare Set Size")) << plain.Describe();
  const Outcome given = run({"--set-lines", "7999"});
  EXPECT_CLEAN_END(given);
  EXPECT_EQ(given.out, plain.out) << "an explicit 7999 lists byte for byte what the default lists";

  struct Case {
    const char* value;
    const char* line;
  };
  for (const Case& c : {Case{"100", "Compare Set Size = 100 Lines"}, Case{"65534", "Compare Set Size = 65534 Lines"},
                        Case{"All", "Compare Set Size = All Lines"}}) {
    const Outcome o = run({"--set-lines", c.value});
    EXPECT_CLEAN_END(o);
    EXPECT_EQ(o.exitCode, 1) << o.Describe();
    const auto lines = o.Lines();
    // The explicit --pcmp 1:EOD,1:EOD is there to produce this line, the last of the part-compare
    // lines. The set size has to be the very next one.
    const auto part = std::find(lines.begin(), lines.end(), "Old Part Compare (1:Eod)");
    ASSERT_NE(part, lines.end()) << o.Describe();
    ASSERT_NE(part + 1, lines.end());
    EXPECT_EQ(*(part + 1), c.line) << c.value;
  }
}

// A size beyond the files costs no more than the files: the tables grow with
// the lines read, not with the size asked for.
TEST_F(BatchE2E, HugeSetSizeOnSmallFiles) {
  Write("a.txt", "a\nb\n");
  Write("b.txt", "a\nc\n");
  for (const char* size : {"2147483647", "1000000000"}) {
    const Outcome o = Batch({"--set-lines", size, "a.txt", "b.txt"}, nullptr, 20);
    EXPECT_CLEAN_END(o);
    EXPECT_EQ(o.exitCode, 1) << size << "\n" << o.Describe();
    EXPECT_TRUE(o.HasLine(std::string("Compare Set Size = ") + size + " Lines")) << o.Describe();
  }
}

// Fields of a Long listing line: New and Old line numbers and the run length
// that starts a run of lines.
std::string NewRef(const std::string& line) { return line.size() >= 90 ? line.substr(85, 5) : ""; }
// The five characters from column 104, which are blank on a row without an Old line. A line too
// short to reach them gives an empty string, so callers must allow for both.
std::string OldRef(const std::string& line) { return line.size() >= 109 ? line.substr(104, 5) : ""; }
// Takes the text from column 112 up to the next blank. The result is empty both for a shorter line
// and when the column itself is blank, as on rows that do not start a run.
std::string RunLength(const std::string& line) {
  if (line.size() <= 112) return "";
  const std::string field = line.substr(112);
  return field.substr(0, field.find(' '));
}

// Writes a number as the reference columns show it, five digits with leading zeros: 00042 for 42.
std::string Ref(int k) {
  char number[16];
  std::snprintf(number, sizeof number, "%05d", k);
  return number;
}

// The listed lines of a Long listing: those with a New or Old line number.
std::vector<std::string> ListedLines(const Outcome& o) {
  std::vector<std::string> listed;
  for (const std::string& line : o.Lines())
    if (line.size() >= 90 && line.rfind("New File", 0) != 0 && line.rfind("ID  ", 0) != 0) listed.push_back(line);
  return listed;
}

// With 100 lines per set a file of 1000 lines is read in ten sets: each set
// starts a run of its own, and the line numbers run on across the sets.
TEST_F(BatchE2E, SetsOf100LinesNumberOnAcrossSets) {
  Write("a.txt", Numbered(1, 1000));
  const Outcome o = Batch({"--type", "Long", "--set-lines", "100", "a.txt", "a.txt"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 0) << o.Describe();
  const auto listed = ListedLines(o);
  ASSERT_EQ(listed.size(), 1000u) << o.Describe();
  for (int k = 1; k <= 1000; ++k) {
    const std::string& line = listed[static_cast<std::size_t>(k - 1)];
    ASSERT_EQ(NewRef(line), Ref(k)) << line;
    ASSERT_EQ(OldRef(line), Ref(k)) << line;
    // Line numbers 1, 101, 201 and so on to 901 leave 1 when divided by 100. They open a set and
    // carry its length of 100, and the other rows carry none.
    ASSERT_EQ(RunLength(line), k % 100 == 1 ? "100" : "") << "line " << k << ": " << line;
  }
  // The default reads the same file as one set.
  const Outcome whole = Batch({"--type", "Long", "a.txt", "a.txt"});
  const auto all = ListedLines(whole);
  ASSERT_EQ(all.size(), 1000u) << whole.Describe();
  EXPECT_EQ(RunLength(all[0]), "1000");
  EXPECT_EQ(RunLength(all[100]), "");
}

// With differences the matcher may end a set early; every line is still
// listed once, in order, and a changed line under its own number.
TEST_F(BatchE2E, SetsOf100LinesWithChangesListEveryLineOnce) {
  std::string newer, older;
  for (int k = 1; k <= 1000; ++k) {
    older += "line " + std::to_string(k) + "\n";
    newer += (k % 150 == 0 ? "changed " : "line ") + std::to_string(k) + "\n";
  }
  Write("new.txt", newer);
  Write("old.txt", older);
  const Outcome o = Batch({"--type", "Long", "--set-lines", "100", "new.txt", "old.txt"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1) << o.Describe();
  // Each side has its own counter, and each number found must be the next one. A row that is
  // missing, repeated or out of order fails at once, and 1001 at the end proves that all 1000 were
  // listed.
  int nextNew = 1, nextOld = 1;
  for (const std::string& line : ListedLines(o)) {
    // Five blanks mean a deletion, which has no New line. The Old side below is also tested for an
    // empty string, since OldRef gives that for a short line.
    if (NewRef(line) != "     ") {
      ASSERT_EQ(NewRef(line), Ref(nextNew)) << line;
      ++nextNew;
      EXPECT_EQ(line.substr(0, 3), line.find("changed") != std::string::npos ? "I -" : "   ") << line;
    }
    if (OldRef(line) != "     " && !OldRef(line).empty()) {
      ASSERT_EQ(OldRef(line), Ref(nextOld)) << line;
      ++nextOld;
    }
  }
  EXPECT_EQ(nextNew, 1001);
  EXPECT_EQ(nextOld, 1001);
  EXPECT_TRUE(o.HasLine("    994 Number Of Line Matches          6 Total Changes (Paired+NonPaired Chg) "))
      << o.Describe();
}

// Changelog-like text: entries of a heading, blank lines, "  * " bullets
// (many repeated word for word) and a sign-off line.
std::vector<std::string> ChangelogEntries(int firstEntry, std::size_t lines, uint32_t seed) {
  static const char* const kCommon[] = {"New upstream release.",  "Update Standards-Version.", "Fix typo in manual page.",
                                        "Refresh patches.",       "Drop obsolete patch.",      "Update copyright years.",
                                        "Bump debhelper compat.", "Add missing build dependency."};
  // seed is the function's own copy, captured by reference, so each call moves the stream on. The
  // lowest eight bits of the state are dropped.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  std::vector<std::string> out;
  for (int e = firstEntry; out.size() < lines; ++e) {
    // Entry 100000 is headed 1.1000.0. An entry has 6 to 11 lines, so 50000 lines need at most
    // 8334 entries counted from 0, and no heading of the old text can recur in text that starts at
    // 100000.
    out.push_back("lintrova (1." + std::to_string(e / 100) + "." + std::to_string(e % 100) +
                  "-1) unstable; urgency=medium");
    out.push_back("");
    for (uint32_t b = 0, bullets = 1 + next() % 6; b < bullets; ++b) {
      // About half of the bullets come from the eight common sentences, which gives the matcher
      // many equal lines that do not belong together.
      if (next() % 2 == 0)
        out.push_back(std::string("  * ") + kCommon[next() % 8]);
      else
        out.push_back("  * Fix bug #" + std::to_string(1000 + next() % 99000) + " in module " +
                      static_cast<char>('a' + next() % 8) + ".");
    }
    out.push_back("");
    out.push_back(" -- Dev " + std::to_string(e % 7) + " <dev" + std::to_string(e % 7) + "@example.org>  Mon, " +
                  std::to_string(10 + e % 18) + " Jan 2024 12:00:00 +0000");
    out.push_back("");
  }
  // The loop stops after a whole entry, which may run past the wanted count. The last entry is cut
  // so that the result has exactly that many lines.
  out.resize(lines);
  return out;
}

// Lines the two files have in common as diff --minimal counts them; -1 when
// diff cannot be run.
long DiffCommonLines(const std::string& oldPath, const std::string& newPath, long oldLines) {
  // In diff's plain output a leading "<" marks a line found only in the first file, here the old
  // one. The old lines less those marked are the common ones.
  FILE* pipe = popen(("diff --minimal '" + oldPath + "' '" + newPath + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return -1;
  long deleted = 0;
  char buffer[4096];
  bool lineStart = true;
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
    if (lineStart && buffer[0] == '<') ++deleted;
    // A line longer than the buffer arrives in several pieces. Only a piece that follows a line
    // feed starts a line, so a "<" inside the text is not counted.
    lineStart = std::strchr(buffer, '\n') != nullptr;
  }
  const int status = pclose(pipe);
  // diff ends with 0 for equal files, 1 for different ones and more for trouble; the shell gives
  // 127 when there is no diff. Anything above 1 therefore makes the count unusable.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  return oldLines - deleted;
}

long StatisticsCount(const Outcome& o, const std::string& label) {
  // atol skips the leading blanks and stops after the first number, so the label must be the first
  // one on its line. From "     97 Number Of Line Matches          1 Total Changes" it returns 97.
  // No line with the label gives -1, which no real count can be.
  for (const std::string& line : o.Lines())
    if (line.find(label) != std::string::npos) return std::atol(line.c_str());
  return -1;
}

// 12,000 new lines on top of a 50,000-line changelog: one set of all lines
// keeps the files in step, so the old text is matched and the new entries
// are listed as inserted.
TEST_F(BatchE2E, AllLinesInOneSetFollowNewEntriesOnTop) {
  const auto old = ChangelogEntries(0, 50000, 11);
  auto newer = ChangelogEntries(100000, 12000, 29);
  newer.insert(newer.end(), old.begin(), old.end());
  const std::string oldPath = Write("changelog.old", Join(old));
  const std::string newPath = Write("changelog.new", Join(newer));
  long common = DiffCommonLines(oldPath, newPath, 50000);
  if (common < 0) common = 50000;  // the old file is a subsequence of the new one

  const Outcome o = Batch({"--type", "Long", "--set-lines", "All", "changelog.new", "changelog.old"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1) << o.Describe();
  const long matches = StatisticsCount(o, "Number Of Line Matches");
  // At least 99 percent of the common lines must match, computed in whole numbers: for 50000
  // common lines, 49500 or more.
  EXPECT_GE(matches * 100, common * 99) << matches << " of " << common << " common lines matched";
  EXPECT_EQ(StatisticsCount(o, "New File Line Insertions"), 12000);
  const auto listed = ListedLines(o);
  ASSERT_GE(listed.size(), 12000u);
  // The new entries share blank lines and common bullets with the old text. None of these may be
  // matched further down: the first 12000 rows are all insertions.
  for (std::size_t k = 0; k < 12000; ++k) ASSERT_EQ(listed[k].substr(0, 3), "I -") << "New line " << k + 1;
  EXPECT_TRUE(o.HasLine("Compare Set Size = All Lines"));
}

// Unordered lists long enough for each side to be formatted in chunks on
// helper threads: every row of both sides, in order, through the real
// output files.
TEST_F(BatchE2E, LargeLineListsListEveryRowOfBothSidesInOrder) {
  constexpr int kLines = 90000;
  auto Text = [](const char* prefix, int v) { return prefix + std::to_string(v); };
  // Builds a row as the listing has it: a flag of four characters, the text padded to 30, a blank,
  // the line number in five digits, then the tail.
  auto Row = [](const char* flag, const std::string& text, int line, const std::string& tail) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s%-30s %05d%s", flag, text.c_str(), line, tail.c_str());
    return std::string(buffer);
  };
  auto Number = [](int v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%05d", v);
    return std::string(buffer);
  };
  // New line i holds Old line (i * 7 mod kLines) + 1's text; every 1000th
  // New line is new, every 997th Old line is gone from the New side.
  std::vector<int> partnerOfOld(kLines + 1, 0);
  std::string newBytes, oldBytes;
  std::vector<std::string> wantNew, wantOld;
  for (int i = 1; i <= kLines; ++i) {
    if (i % 1000 == 0) {
      newBytes += Text("new", i) + "\n";
      wantNew.push_back(Row("I - ", Text("new", i), i, " Insert"));
      continue;
    }
    const int j = static_cast<int>(static_cast<int64_t>(i) * 7 % kLines) + 1;
    if (j % 997 == 0) {
      newBytes += Text("new", i) + "\n";
      wantNew.push_back(Row("I - ", Text("new", i), i, " Insert"));
      continue;
    }
    partnerOfOld[static_cast<std::size_t>(j)] = i;
    newBytes += Text("t", j) + "\n";
    wantNew.push_back(Row("    ", Text("t", j), i, "           " + Number(j)));
  }
  for (int j = 1; j <= kLines; ++j) {
    oldBytes += Text("t", j) + "\n";
    const int i = partnerOfOld[static_cast<std::size_t>(j)];
    wantOld.push_back(i == 0 ? Row("D - ", Text("t", j), j, " Delete")
                             : Row("    ", Text("t", j), j, "           " + Number(i)));
  }
  Write("list.new", newBytes);
  Write("list.old", oldBytes);
  const Outcome o = Batch({"--type", "Long", "--opts", "Clnc", "--list2", "side2.txt", "list.new", "list.old"});
  EXPECT_CLEAN_END(o);
  EXPECT_EQ(o.exitCode, 1) << o.Describe();
  // Wraps the second file in an Outcome so that Lines splits it in the same way as standard
  // output.
  Outcome side2;
  side2.out = ReadWhole(dir.Path() + "/side2.txt");
  const auto gotNew = o.Lines(), gotOld = side2.Lines();
  ASSERT_GE(gotNew.size(), wantNew.size() + 2);
  ASSERT_GE(gotOld.size(), wantOld.size() + 2);
  // Two heading lines come before the rows, hence k + 2. ASSERT_EQ stops at the first wrong row,
  // so a shift does not flood the report.
  for (std::size_t k = 0; k < wantNew.size(); ++k) ASSERT_EQ(gotNew[k + 2], wantNew[k]) << "New line " << k + 1;
  for (std::size_t k = 0; k < wantOld.size(); ++k) ASSERT_EQ(gotOld[k + 2], wantOld[k]) << "Old line " << k + 1;
  // The rows are followed at once by a line with a single blank, so no row beyond the expected
  // ones was listed.
  EXPECT_EQ(gotNew[wantNew.size() + 2], " ");
  EXPECT_EQ(gotOld[wantOld.size() + 2], " ");
  // Counted from the expected rows: 90 Old lines lost to the new lines at every 1000th place and
  // 90 multiples of 997, with none in both groups. That makes 180 deletions and 89820 matches.
  const long deleted = std::count_if(wantOld.begin(), wantOld.end(), [](const std::string& row) {
    return row.compare(0, 4, "D - ") == 0;
  });
  EXPECT_EQ(StatisticsCount(o, "Number Of Line Matches"), kLines - deleted);
  EXPECT_EQ(StatisticsCount(o, "Old File Line Deletions"), deleted);
}

}  // namespace
}  // namespace lintrova::test
