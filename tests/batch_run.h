// Running the built program in batch mode from a test: its exit status or
// signal, standard output and standard error, with a time limit.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef LINTROVA_BINARY
#error "LINTROVA_BINARY must name the built program"
#endif

namespace lintrova::test {

// Starts the built program as a child process, waits for it to end or for the time limit to pass,
// and hands back an Outcome for a test to check. RunSetup says how the child's streams, user,
// limits and signals are arranged; the shorter RunProgram fills one in and passes it to the full
// one. Captured output travels through files in cwd that are read and deleted after the child has
// ended, so runs that overlap in time need separate folders. EXPECT_CLEAN_END is meant to come
// first in a test, before its own checks on the lines.
inline constexpr const char* kEquivalent = " INFORM01: The processed files compare as equivalent files. ";
inline constexpr const char* kDifferences = " INFORM01: The processed files have differences            .";
inline constexpr const char* kError08 = " ERROR08: An input file could not be opened. No compare was made. ";
inline constexpr int kTimeoutSeconds = 60;

struct Outcome {
  // Set once fork has succeeded. If the setup in the child or execv then fails, this is still true
  // and exitCode is 127.
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;
  std::string out;
  std::string err;

  // Splits at LF without keeping it. A last piece with no LF gets a mark, so a missing final line
  // end fails an equality check: "a\nb" gives "a" and "b<no LF>", "a\n" gives just "a", and empty
  // output gives no lines.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < out.size()) {
      std::size_t end = out.find('\n', begin);
      if (end == std::string::npos) {
        lines.push_back(out.substr(begin) + "<no LF>");
        break;
      }
      lines.push_back(out.substr(begin, end - begin));
      begin = end + 1;
    }
    return lines;
  }
  std::string LastLine() const {
    auto lines = Lines();
    return lines.empty() ? std::string("<empty>") : lines.back();
  }
  bool HasLine(const std::string& line) const {
    for (const auto& l : Lines())
      if (l == line) return true;
    return false;
  }
  bool HasLineStarting(const std::string& prefix) const {
    for (const auto& l : Lines())
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::string Describe() const {
    std::ostringstream s;
    s << "exit=" << exitCode << " signal=" << signal << (timedOut ? " TIMED OUT" : "") << "\n--- stderr:\n"
      << err << "--- stdout (" << out.size() << " bytes):\n"
      << out.substr(0, 4000);
    return s.str();
  }
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// How the program's process is set up beyond its arguments.
struct RunSetup {
  const std::string* stdinData = nullptr;  // fed through a pipe; otherwise stdin is /dev/null
  // For standard input the pipe (stdinData or stdinSilent) wins over stdinClosed, which wins over
  // stdinPath; with none of them set it is /dev/null.
  bool stdinClosed = false;
  const char* stdinPath = nullptr;         // a file in cwd to redirect standard input from
  int timeoutSeconds = kTimeoutSeconds;
  const char* stdoutTarget = nullptr;      // an existing file or device; otherwise captured
  bool stdoutClosed = false;
  bool stderrClosed = false;
  bool asNobody = false;                   // run as user nobody when started as root
  long long fileSizeLimit = -1;            // RLIMIT_FSIZE in bytes, when not -1
  int stopSignal = 0;                      // sent once, a third of a second after the start
  bool stdinSilent = false;                // stdin a pipe no one writes to or closes
};

// Runs LINTROVA_BINARY with the arguments in folder cwd (LC_ALL=C, TZ=UTC).
inline Outcome RunProgram(const std::vector<std::string>& args, const std::string& cwd, const RunSetup& setup) {
  Outcome o;
  const std::string outPath = setup.stdoutTarget != nullptr ? std::string(setup.stdoutTarget) : cwd + "/.e2e-stdout";
  const std::string errPath = cwd + "/.e2e-stderr";
  // Decides whether standard output is read back and its file deleted. A stdoutTarget belongs to
  // the caller and must stay in place.
  const bool captured = setup.stdoutTarget == nullptr && !setup.stdoutClosed;
  int pipeFds[2] = {-1, -1};
  if ((setup.stdinData != nullptr || setup.stdinSilent) && pipe(pipeFds) != 0) return o;
  pid_t pid = fork();
  if (pid < 0) return o;
  if (pid == 0) {
    // Comes before the opens, so a relative stdinPath or stdoutTarget is found in cwd. cwd itself
    // needs to be absolute, as the capture paths built from it are opened after this step.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errFd < 0) _exit(127);
    if (setup.stdoutClosed) {
      close(1);
    } else {
      int outFd = setup.stdoutTarget != nullptr ? open(outPath.c_str(), O_WRONLY)
                                                : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (outFd < 0) _exit(127);
      dup2(outFd, 1);
      // If the test runner had descriptor 1 closed, open can return 1 itself; closing it then
      // would lose the stream just set up.
      if (outFd != 1) close(outFd);
    }
    dup2(errFd, 2);
    if (errFd != 2) close(errFd);
    if (setup.stderrClosed) close(2);
    // The test runner may have been started with these ignored.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (pipeFds[0] >= 0) {
      dup2(pipeFds[0], 0);
      close(pipeFds[0]);
      // The child's copy of the write end has to go, or the program would hold its own input open
      // and never see its end.
      close(pipeFds[1]);
    } else if (setup.stdinClosed) {
      close(0);
    } else if (setup.stdinPath != nullptr) {
      int inFd = open(setup.stdinPath, O_RDONLY);
      if (inFd < 0) _exit(127);
      dup2(inFd, 0);
      if (inFd != 0) close(inFd);
    } else {
      int nullFd = open("/dev/null", O_RDONLY);
      dup2(nullFd, 0);
      if (nullFd != 0) close(nullFd);
    }
    if (setup.fileSizeLimit >= 0) {
      struct rlimit limit {};
      getrlimit(RLIMIT_FSIZE, &limit);
      // Lowers the soft limit and keeps the hard one. It also applies to captured output, since
      // that goes to ordinary files.
      limit.rlim_cur = static_cast<rlim_t>(setup.fileSizeLimit);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    // The group is changed first, because after setuid the process may no longer change it. The
    // capture files are already open, so their 0600 mode does not stop the new user from writing.
    if (setup.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(127);
    setenv("LC_ALL", "C", 1);
    setenv("TZ", "UTC", 1);
    // A sanitizer build must not hide its reports behind exit status 1.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      const char* old = getenv(name);
      // Appends to options already set: "a=1" becomes "a=1:exitcode=99", and an unset variable
      // becomes "exitcode=99". EXPECT_CLEAN_END looks for the same 99.
      std::string value = std::string(old && *old ? old : "") + (old && *old ? ":" : "") + "exitcode=99";
      setenv(name, value.c_str(), 1);
    }
    std::vector<char*> argv;
    static char program[] = LINTROVA_BINARY;
    argv.push_back(program);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  o.started = true;
  if (setup.stdinData != nullptr) {
    close(pipeFds[0]);
    // A program that ends before reading all its input makes write fail, which ends the loop; with
    // the default action the signal would kill the test runner.
    signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (done < setup.stdinData->size()) {
      ssize_t n = write(pipeFds[1], setup.stdinData->data() + done, setup.stdinData->size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(pipeFds[1]);
  }
  if (setup.stopSignal != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(330));
    kill(pid, setup.stopSignal);
  }
  // The limit counts from here, after the input has been written and the stop signal sent.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(setup.timeoutSeconds);
  int status = 0;
  for (;;) {
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Waits without WNOHANG so the killed child is reaped and status is filled in; a timed-out
      // run therefore normally shows signal SIGKILL and exitCode -1.
      waitpid(pid, &status, 0);
      o.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Held open until the child has ended, so its reads wait instead of meeting end of file.
  if (setup.stdinSilent) {
    close(pipeFds[0]);
    close(pipeFds[1]);
  }
  if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  if (captured) {
    o.out = ReadWhole(outPath);
    unlink(outPath.c_str());
  }
  o.err = ReadWhole(errPath);
  unlink(errPath.c_str());
  return o;
}

inline Outcome RunProgram(const std::vector<std::string>& args, const std::string& cwd,
                          const std::string* stdinData = nullptr, int timeoutSeconds = kTimeoutSeconds,
                          const char* stdoutTarget = nullptr) {
  RunSetup setup;
  setup.stdinData = stdinData;
  setup.timeoutSeconds = timeoutSeconds;
  setup.stdoutTarget = stdoutTarget;
  return RunProgram(args, cwd, setup);
}

// ASSERT_TRUE returns from the calling function, so use this in functions that return void. The
// argument is evaluated many times; pass a variable, not a call.
#define EXPECT_CLEAN_END(o)                                                                  \
  do {                                                                                       \
    ASSERT_TRUE((o).started);                                                                \
    EXPECT_FALSE((o).timedOut) << (o).Describe();                                            \
    EXPECT_EQ((o).signal, 0) << "killed by a signal\n" << (o).Describe();                    \
    EXPECT_NE((o).exitCode, 99) << "sanitizer report\n" << (o).Describe();                   \
    EXPECT_EQ((o).err.find("Sanitizer"), std::string::npos) << (o).Describe();               \
    EXPECT_EQ((o).err.find("runtime error"), std::string::npos) << (o).Describe();           \
  } while (0)

}  // namespace lintrova::test
