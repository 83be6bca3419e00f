#include "batch/batch_main.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <clocale>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_host.h"
#include "batch/batch_options.h"
#include "pipeline/compare_driver.h"
#include "engine/compare_result.h"
#include "listing/terminal_text.h"
#include "listing/unified_diff.h"
#include "pipeline/line_list_run.h"

#ifndef LINTROVA_VERSION
#define LINTROVA_VERSION "unknown"
#endif

namespace lintrova {
namespace {

// 0 when the files compare as equivalent, 1 when they differ, 2 when the
// run went wrong or was stopped.
int ExitStatus(CompareOutcome outcome) {
  switch (outcome) {
    case CompareOutcome::kEquivalent:
    case CompareOutcome::kFilteredEquivalent:
      return 0;
    case CompareOutcome::kDifferent:
      return 1;
    case CompareOutcome::kStopped:
    case CompareOutcome::kOpenFailed:
    case CompareOutcome::kInvalidNumber:
    case CompareOutcome::kInputChanged:
    case CompareOutcome::kListRefused:
      break;
  }
  return 2;
}

// 0, or the error number of the failed write.
int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void Complain(const std::string& message) { (void)WriteAll(STDERR_FILENO, message + '\n'); }

void ComplainAboutOutput(int error) {
  // A reader that went away (--help | head) is no fault to report.
  if (error != EPIPE) Complain(std::string("lintrova: error writing standard output: ") + std::strerror(error));
}

// A closed standard error would be taken by the next file opened (the
// --list2 file), and messages written into it: /dev/null holds its place.
void HoldStandardErrorOpen() {
  if (fcntl(STDERR_FILENO, F_GETFD) != -1 || errno != EBADF) return;
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0 || fd == STDERR_FILENO) return;
  ::dup2(fd, STDERR_FILENO);  // dup2 leaves close-on-exec off
  ::close(fd);
}

// A closed standard output is reported before anything is opened: the next
// file opened would take its place and receive the listing.
bool StandardOutputOpen() { return fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF; }

// Where a closed standard input's place is held: the file opened next would
// take fd 0 and be read again as "-" or /dev/stdin. An empty pipe of our own
// holds it, so such a name can still be told apart from any file.
struct HeldStandardInput {
  bool closed = false;
  dev_t dev = 0;
  ino_t ino = 0;
};

HeldStandardInput HoldStandardInputOpen() {
  HeldStandardInput held;
  if (fcntl(STDIN_FILENO, F_GETFD) != -1 || errno != EBADF) return held;
  held.closed = true;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return held;
  if (fds[0] != STDIN_FILENO) {
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
  }
  ::close(fds[1]);
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) == 0) {
    held.dev = st.st_dev;
    held.ino = st.st_ino;
  }
  return held;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether what `st` describes gives its bytes once only: a pipe, a socket,
// or the terminal standard input reads from.
bool IsStream(const struct stat& st) {
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return true;
  struct stat in {};
  return S_ISCHR(st.st_mode) && ::isatty(STDIN_FILENO) == 1 && ::fstat(STDIN_FILENO, &in) == 0 && SameFile(st, in);
}

// NEW and OLD must not name one stream: the side read first would take all
// of it and leave the other empty. Nor may a side name standard input once
// it was closed. The message, or empty when the two can be compared.
std::string StreamProblem(const BatchOptions& options, const HeldStandardInput& held) {
  struct Side {
    const char* role;
    const std::string& name;
    struct stat st {};
    bool known = false;
  };
  Side sides[] = {{"NEW", options.NewFileName}, {"OLD", options.OldFileName}};
  for (Side& side : sides) {
    side.known = side.name == kStandardInputName ? ::fstat(STDIN_FILENO, &side.st) == 0
                                                 : ::stat(side.name.c_str(), &side.st) == 0;
    const bool standardInput =
        side.name == kStandardInputName || (side.known && side.st.st_dev == held.dev && side.st.st_ino == held.ino);
    if (held.closed && standardInput)
      return std::string("lintrova: cannot read ") + side.role + " \"" + side.name + "\": standard input is closed";
  }
  if (!sides[0].known || !sides[1].known || !SameFile(sides[0].st, sides[1].st) || !IsStream(sides[0].st))
    return std::string();
  struct stat in {};
  const bool standardInput = ::fstat(STDIN_FILENO, &in) == 0 && SameFile(sides[0].st, in);
  return "lintrova: NEW \"" + options.NewFileName + "\" and OLD \"" + options.OldFileName + "\" are " +
         (standardInput ? "both standard input" : "one stream") + ", which only one side can read";
}

int RunParsed(const BatchOptions& options) {
  InstallBatchSignalHandlers();
  std::setlocale(LC_TIME, "");

  BatchHost host(options);
  std::string message;
  if (!host.OpenOutputs(message)) {
    Complain(message);
    return 2;
  }

  const bool colored = ColorWanted(options.Color, ::isatty(STDOUT_FILENO) == 1, std::getenv("TERM"),
                                   std::getenv("NO_COLOR"));
  std::unique_ptr<UnifiedDiffWriter> unified;
  if (options.UnifiedContext) {
    UnifiedDiffSettings settings;
    settings.Context = *options.UnifiedContext;
    settings.NewName = options.NewFileName;
    settings.OldName = options.OldFileName;
    if (colored) {
      settings.Colors = {std::string(sgr::kBold), std::string(sgr::kCyan), std::string(sgr::kRed),
                         std::string(sgr::kGreen), std::string(sgr::kReset)};
      settings.ShowControls = true;
    }
    unified = std::make_unique<UnifiedDiffWriter>(
        std::move(settings), [&host](std::string_view bytes) { return host.WriteStandardOutput(bytes); });
    host.SetListingConsumer(unified.get());
  } else {
    host.SetColored(colored);
  }

  CompareRun run(host);
  std::string resultText;
  CompareOutcome outcome =
      options.IsTicked("Clnc") ? RunLineListCompare(run, resultText) : RunCompare(run, resultText);
  if (unified) unified->Finish();  // its last writes before standard output is flushed

  bool keepFiles = outcome != CompareOutcome::kInvalidNumber && !host.WriteFailed();
  if (keepFiles && options.HtmlPath) {
    const std::string kind = run.Opt.Clnc   ? "line-list compare"
                             : run.Opt.Sbsl ? "side-by-side listing"
                                            : options.ListType + " listing";
    host.WriteHtml("Lintrova " LINTROVA_VERSION " Line Compare - " + kind, run.Opt.Sbsl, run.Opt.Clnc, run.Opt.Fscl);
    keepFiles = !host.WriteFailed();
  }
  if (outcome == CompareOutcome::kInvalidNumber) Complain(std::string(kUsageHint));
  if (!host.FinishOutputs(keepFiles, message)) {
    if (!message.empty()) Complain(message);
    return 2;
  }
  if (unified && !unified->Failure().empty()) {
    Complain("lintrova: " + unified->Failure());
    return 2;
  }
  // What the engine cannot see: a list that lost lines, and a stop or a
  // failed write that came after the run's own result.
  if (ExitStatus(outcome) != 2) {
    if (host.LineRefused())
      outcome = CompareOutcome::kListRefused;
    else if (StopSignalReceived() || host.StopRequested())
      outcome = CompareOutcome::kStopped;
  }
  // A unified diff has differences when it has a hunk: what the listing
  // counts as equal may differ in bytes.
  if (unified && ExitStatus(outcome) != 2) return unified->HunksWritten() ? 1 : 0;
  return ExitStatus(outcome);
}

}  // namespace

int RunBatch(int argc, char** argv) {
  HoldStandardErrorOpen();
  try {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
      if (argv[i] != nullptr) args.emplace_back(argv[i]);

    BatchParseResult parsed = ParseBatchOptions(args);
    switch (parsed.Outcome) {
      case BatchParseOutcome::kHelp:
      case BatchParseOutcome::kVersion:
        if (const int error = WriteAll(STDOUT_FILENO, parsed.Text + '\n')) {
          ComplainAboutOutput(error);
          return 2;
        }
        return 0;
      case BatchParseOutcome::kError:
        Complain(parsed.Text);
        Complain(std::string(kUsageHint));
        return 2;
      case BatchParseOutcome::kRun:
        break;
    }
    if (!StandardOutputOpen()) {
      ComplainAboutOutput(EBADF);
      return 2;
    }
    // After standard output is known open, so the pipe cannot take its place.
    const HeldStandardInput held = HoldStandardInputOpen();
    if (const std::string problem = StreamProblem(parsed.Options, held); !problem.empty()) {
      Complain(problem);
      return 2;
    }
    return RunParsed(parsed.Options);
  } catch (const std::exception& e) {
    Complain(std::string("lintrova: ") + e.what());
  } catch (...) {
    Complain("lintrova: unexpected failure");
  }
  return 2;
}

}  // namespace lintrova
