#include "batch/batch_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_host.h"
#include "batch/batch_options.h"
#include "engine/compare_driver.h"
#include "engine/line_list_compare.h"

namespace lintrova {
namespace {

constexpr std::string_view kEquivalentText =
    " INFORM01: The processed files compare as equivalent files. ";
constexpr std::string_view kFilteredEquivalentText =
    " INFORM01: The processed files compare as filtered equivalent files. ";
constexpr std::string_view kDifferencesText =
    " INFORM01: The processed files have differences            .";

// The result text as RunCompare leaves it: cut at its maximum length.
bool IsResult(const std::string& resultText, std::string_view text) {
  return resultText == text.substr(0, kResultTextMax);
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

std::string StdoutError(int error) {
  return std::string("lintrova: error writing standard output: ") + std::strerror(error);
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

int RunParsed(const BatchOptions& options) {
  InstallBatchSignalHandlers();
  std::setlocale(LC_TIME, "");

  BatchHost host(options);
  std::string message;
  if (!host.OpenOutputs(message)) {
    Complain(message);
    return 2;
  }

  CompareRun run(host);
  std::string resultText;
  const int32_t runError =
      options.IsTicked("Clnc") ? RunLineListCompare(run, resultText) : RunCompare(run, resultText);

  bool keepList2 = runError != kRunErrorInvalidNumber && !host.WriteFailed();
  if (!host.FinishOutputs(keepList2, message)) {
    Complain(message);
    return 2;
  }
  if (runError != 0 || host.LineRefused() || StopSignalReceived() || host.StopRequested()) return 2;
  if (IsResult(resultText, kEquivalentText) || IsResult(resultText, kFilteredEquivalentText)) return 0;
  if (IsResult(resultText, kDifferencesText)) return 1;
  return 2;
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
          Complain(StdoutError(error));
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
      Complain(StdoutError(EBADF));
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
