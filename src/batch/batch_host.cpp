#include "batch/batch_host.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "listing/html_listing.h"

#include "listing/terminal_text.h"

namespace lintrova {
namespace {

// Small enough that the buffer's pages, once faulted in, serve the whole
// listing: a larger one met fresh pages through most of a listing of a
// few hundred kilobytes, a page fault every few dozen lines. The writes
// come while the run goes on, and a pipe's reader starts sooner.
constexpr std::size_t kOutputBufferSize = 1 << 17;
constexpr long long kProgressIntervalMs = 200;

// Set by the watcher thread, read by the compare and the listing's thread.
// Holds the signal's number.
std::atomic<int> gStopSignal{0};

// After a stop signal the run has this long to end with its result; then the
// program ends as the signal ends a program, wherever the run is (a long
// matching step, a blocked open of a FIFO, a read of a pipe). A build with
// a sanitizer runs many times slower and is given longer.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kStopGraceMs = 3000;
#else
constexpr int kStopGraceMs = 200;
#endif

// The stop signals, blocked in every thread and taken by the watcher alone:
// no system call of the run is interrupted or restarted by them.
sigset_t gStopSet;

// The temporary files (--list2, --html) not yet renamed into place, removed
// when a signal ends the program; the lock keeps a rename from racing that.
std::mutex gPendingMutex;
std::vector<std::string> gPendingTemporaries;

void StopWatch() {
  int signal = 0;
  while (sigwait(&gStopSet, &signal) != 0) {
  }
  gStopSignal.store(signal, std::memory_order_relaxed);
  // The grace period, cut short by a second signal.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopGraceMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const timespec wait{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
    if (sigtimedwait(&gStopSet, nullptr, &wait) > 0) break;
  }
  std::lock_guard<std::mutex> lock(gPendingMutex);  // held until the end
  for (const std::string& path : gPendingTemporaries) ::unlink(path.c_str());
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  // Only when the signal could not end the program: as the shell reports it.
  ::_exit(128 + signal);
}

void AddPendingTemporary(const std::string& path) {
  std::lock_guard<std::mutex> lock(gPendingMutex);
  gPendingTemporaries.push_back(path);
}

// With gPendingMutex held.
void DropPendingTemporary(const std::string& path) {
  std::erase(gPendingTemporaries, path);
}

// Messages are one line each: a CR LF becomes one blank, and so does a lone
// CR or LF (a file name may hold one).
std::string OneLineMessage(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      line += ' ';
      ++i;
    } else if (c == '\r' || c == '\n') {
      line += ' ';
    } else {
      line += c;
    }
  }
  return line;
}

void WriteToStderr(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to report to
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string SystemError(int error) { return std::strerror(error); }

std::string_view WithoutQuestion(std::string_view text) {
  constexpr std::string_view kQuestion = " Exit Now?";
  if (text.size() >= kQuestion.size() && text.substr(text.size() - kQuestion.size()) == kQuestion)
    text.remove_suffix(kQuestion.size());
  return text;
}

}  // namespace

// ---- OutputSink

OutputSink::OutputSink(int fd) : fd_(fd) {}

void OutputSink::WriteLine(std::string_view line) {
  if (fd_ < 0 || Failed()) return;
  if (used_ + line.size() + 1 > kOutputBufferSize) {
    if (!Flush()) return;
    if (line.size() + 1 > kOutputBufferSize) {
      if (WriteAll(line.data(), line.size())) WriteAll("\n", 1);
      return;
    }
  }
  if (buffer_ == nullptr) buffer_ = std::make_unique_for_overwrite<char[]>(kOutputBufferSize);
  std::memcpy(buffer_.get() + used_, line.data(), line.size());
  used_ += line.size();
  buffer_[used_++] = '\n';
}

void OutputSink::WriteText(std::string_view text) {
  if (fd_ < 0 || Failed()) return;
  if (used_ + text.size() > kOutputBufferSize && !Flush()) return;
  if (text.size() >= kOutputBufferSize) {
    WriteAll(text.data(), text.size());
    return;
  }
  if (buffer_ == nullptr) buffer_ = std::make_unique_for_overwrite<char[]>(kOutputBufferSize);
  std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

bool OutputSink::Flush() {
  if (Failed()) return false;
  if (fd_ >= 0 && used_ > 0) WriteAll(buffer_.get(), used_);
  used_ = 0;
  return !Failed();
}

bool OutputSink::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// ---- StreamResultList

bool StreamResultList::Append(std::string_view line) {
  if (count_ >= capacity_) {
    refused_ = true;
    return false;
  }
  AppendAlways(line);
  return true;
}

bool StreamResultList::AppendLines(std::string_view text, std::size_t count) {
  if (!HasRoomFor(count) || colored_) return ResultList::AppendLines(text, count);
  count_ += count;
  if (sink_ != nullptr) sink_->WriteText(text);
  if (copy_ != nullptr)
    for (std::size_t end; !text.empty(); text.remove_prefix(end + 1)) {
      end = text.find('\n');
      copy_->AppendAlways(text.substr(0, end));
    }
  return true;
}

void StreamResultList::AppendAlways(std::string_view line) {
  ++count_;
  if (copy_ != nullptr) copy_->AppendAlways(line);
  if (sink_ == nullptr) return;
  if (!colored_) {
    sink_->WriteLine(line);
    return;
  }
  const std::string color = ListingLineColor(rule_, line);
  std::string shown = color;
  AppendShownForTerminal(shown, line);
  if (!color.empty()) shown += sgr::kReset;
  sink_->WriteLine(shown);
}

// ---- Options summary and signals

std::string BuildOptionsSummary(int dpIndex, const std::vector<std::pair<std::string, bool>>& boxes) {
  std::string text;
  if (dpIndex > 0 && dpIndex < static_cast<int>(kDpItems.size())) {
    text += kDpItems[static_cast<std::size_t>(dpIndex)];
    text += ' ';
  }
  for (const auto& [caption, checked] : boxes) {
    if (!checked) continue;
    text += caption;
    text += ' ';
  }
  if (!text.empty())
    text.pop_back();
  else
    text = "None";
  return text;
}

void InstallBatchSignalHandlers() {
  static bool installed = false;
  if (!installed) {
    installed = true;
    sigemptyset(&gStopSet);
    for (int signal : {SIGINT, SIGTERM}) {
      struct sigaction previous {};
      sigaction(signal, nullptr, &previous);
      // A shell that started us with the signal ignored (a background job)
      // meant it to stay ignored.
      if (previous.sa_handler != SIG_IGN) sigaddset(&gStopSet, signal);
    }
    // Before any other thread is made, so that each inherits the mask.
    if (sigisemptyset(&gStopSet) == 0) {
      pthread_sigmask(SIG_BLOCK, &gStopSet, nullptr);
      try {
        std::thread(StopWatch).detach();
      } catch (const std::system_error&) {
        pthread_sigmask(SIG_UNBLOCK, &gStopSet, nullptr);  // no watcher: the signals end the program
      }
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  // Past a file-size limit (ulimit -f) a write fails like one to a full
  // disk, instead of ending the program with the --list2 file half made.
  std::signal(SIGXFSZ, SIG_IGN);
}

bool StopSignalReceived() { return gStopSignal.load(std::memory_order_relaxed) != 0; }

// ---- BatchHost

BatchHost::BatchHost(const BatchOptions& options)
    : options_(options),
      dpIndex_(options.DpIndex),
      ccolStart_(options.CcolStartText),
      ccolStop_(options.CcolStopText),
      stdout_(STDOUT_FILENO),
      list1_(options.MaxLines, options.UnifiedContext ? nullptr : &stdout_, options.HtmlPath ? &kept1_ : nullptr),
      list2_(options.MaxLines, options.List2Path ? &list2Out_.Sink : nullptr,
             options.HtmlPath ? &kept2_ : nullptr) {
  progress_ = ::isatty(STDERR_FILENO) == 1 && ::isatty(STDOUT_FILENO) != 1;
}

BatchHost::~BatchHost() {
  for (NamedOutput* out : {&list2Out_, &htmlOut_}) {
    if (out->Sink.Fd() >= 0) ::close(out->Sink.Fd());
    if (!out->Temp.empty()) {
      ::unlink(out->Temp.c_str());
      std::lock_guard<std::mutex> lock(gPendingMutex);
      DropPendingTemporary(out->Temp);
    }
  }
}

bool BatchHost::OpenOutputs(std::string& message) {
  if (options_.List2Path && !OpenNamed(list2Out_, *options_.List2Path, message)) return false;
  if (options_.HtmlPath && !OpenNamed(htmlOut_, *options_.HtmlPath, message)) return false;
  return true;
}

bool BatchHost::OpenNamed(NamedOutput& out, const std::string& path, std::string& message) {
  auto fail = [&](int error) {
    message = std::string("lintrova: cannot write ") + out.Option + " file \"" + path + "\": " + SystemError(error);
    return false;
  };

  std::string target = path;
  mode_t mode;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (!S_ISREG(st.st_mode)) {
      // A device or pipe (/dev/null, a FIFO) is written to as it is; a
      // rename would replace the device itself.
      int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return fail(errno);
      out.Sink.SetFd(fd);
      out.Target = path;
      return true;
    }
    // Writing the listing over an input would destroy it (through a link
    // too, or a second name of the same file), as `cat a >> a` would.
    for (const auto& [side, name] : {std::pair{"New", &options_.NewFileName}, std::pair{"Old", &options_.OldFileName}}) {
      struct stat input {};
      const bool known = *name == kStandardInputName ? ::fstat(STDIN_FILENO, &input) == 0
                                                     : ::stat(name->c_str(), &input) == 0;
      if (known && input.st_dev == st.st_dev && input.st_ino == st.st_ino) {
        message = std::string("lintrova: ") + out.Option + " file \"" + path + "\" is the " + side +
                  " input file \"" + *name + "\"; nothing was compared";
        return false;
      }
    }
    // The rename would replace a file the user may not write, which a
    // redirection (`> file`) would refuse.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);
    // Through a symbolic link the file it names is replaced, not the link.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  std::size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return fail(EISDIR);
  // The temporary file sits in the target's folder, so the final rename
  // stays on one file system; its name is cut to stay within NAME_MAX.
  std::string pattern = folder + (slash == std::string::npos ? "/." : ".") + base.substr(0, 200) + ".XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno);
  AddPendingTemporary(pattern);
  ::fchmod(fd, mode);
  out.Sink.SetFd(fd);
  out.Temp = pattern;
  out.Target = target;
  return true;
}

void BatchHost::WriteHtml(const std::string& title, bool sideBySide, bool lineList, bool fullSource) {
  if (htmlOut_.Sink.Fd() < 0) return;
  HtmlListingSource source;
  source.Title = title;
  source.NewName = options_.NewFileName;
  source.OldName = options_.OldFileName;
  source.List1 = &kept1_;
  source.List2 = sideBySide || lineList ? &kept2_ : nullptr;
  source.LineList = lineList;
  source.FullSource = fullSource;
  WriteHtmlListing(source, [this](std::string_view text) {
    htmlOut_.Sink.WriteText(text);
    return !htmlOut_.Sink.Failed();
  });
}

bool BatchHost::FinishOutputs(bool keepFiles, std::string& message) {
  {
    std::lock_guard<std::mutex> lock(stderrMutex_);
    ClearProgress();
  }
  bool ok = true;
  if (!stdout_.Flush()) {
    // A reader that went away (| head) wants no more: that ends the run
    // quietly, though not as a success.
    if (stdout_.Error() != EPIPE) message = "lintrova: error writing standard output: " + SystemError(stdout_.Error());
    ok = false;
  }
  if (options_.List2Path) ok = FinishNamed(list2Out_, *options_.List2Path, keepFiles, ok, message);
  if (options_.HtmlPath) ok = FinishNamed(htmlOut_, *options_.HtmlPath, keepFiles, ok, message);
  return ok;
}

bool BatchHost::FinishNamed(NamedOutput& out, const std::string& path, bool keep, bool ok, std::string& message) {
  if (out.Sink.Fd() < 0) return ok;
  bool written = out.Sink.Flush();
  int error = out.Sink.Error();
  if (::close(out.Sink.Fd()) != 0 && written) {
    written = false;
    error = errno;
  }
  out.Sink.SetFd(-1);
  if (!written && ok) {
    message = std::string("lintrova: error writing ") + out.Option + " file \"" + path + "\": " + SystemError(error);
    ok = false;
  }
  if (!out.Temp.empty()) {
    std::lock_guard<std::mutex> lock(gPendingMutex);
    DropPendingTemporary(out.Temp);
    if (ok && keep) {
      if (::rename(out.Temp.c_str(), out.Target.c_str()) != 0) {
        message = std::string("lintrova: cannot write ") + out.Option + " file \"" + path + "\": " + SystemError(errno);
        ok = false;
        ::unlink(out.Temp.c_str());
      }
    } else {
      ::unlink(out.Temp.c_str());
    }
    out.Temp.clear();
  }
  return ok;
}

std::vector<std::pair<std::string, bool>> BatchHost::PreferenceCheckBoxes() {
  std::vector<std::pair<std::string, bool>> boxes;
  boxes.reserve(kPreferenceCaptions.size());
  for (std::size_t i = 0; i < kPreferenceCaptions.size(); ++i) {
    // A unified diff reads an end-of-file character before the end as
    // data, so that the patch keeps what follows it.
    const bool ieof = options_.UnifiedContext && kPreferenceCaptions[i] == "Ieof";
    boxes.emplace_back(std::string(kPreferenceCaptions[i]), options_.Ticked[i] || ieof);
  }
  return boxes;
}

bool BatchHost::WriteStandardOutput(std::string_view bytes) {
  stdout_.WriteText(bytes);
  return !stdout_.Failed();
}

std::string BatchHost::SubcFieldText() { return std::string{'"', options_.SubcChar, '"'}; }

std::string BatchHost::OptionsSummary() { return BuildOptionsSummary(dpIndex_, PreferenceCheckBoxes()); }

void BatchHost::SetStatus(std::string_view text) {
  if (!progress_) return;
  std::lock_guard<std::mutex> lock(stderrMutex_);
  long long now = NowMs();
  if (progressShown_ && now - lastProgressMs_ < kProgressIntervalMs) return;
  lastProgressMs_ = now;
  std::size_t width = 80;
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) width = size.ws_col;
  std::string line = "\r";
  line.append(text.substr(0, width - 1));
  line += "\x1b[K";  // erase what a longer earlier text left
  WriteToStderr(line);
  progressShown_ = true;
}

void BatchHost::ClearProgress() {
  if (!progressShown_) return;
  WriteToStderr("\r\x1b[K");
  progressShown_ = false;
}

void BatchHost::WriteErrorLine(std::string_view text) {
  std::lock_guard<std::mutex> lock(stderrMutex_);
  ClearProgress();
  WriteToStderr("lintrova: " + OneLineMessage(text) + '\n');
}

bool BatchHost::AskYesNo(std::string_view text) {
  // No one is there to answer: the question is reported as a statement and
  // answered No, so both files are tried and no compare set runs.
  WriteErrorLine(WithoutQuestion(text));
  return false;
}

bool BatchHost::AskOpenFailure(std::string_view text, int error) {
  // The window's text shows the error as a number; the reason follows it.
  WriteErrorLine(std::string(WithoutQuestion(text)) + " (" + SystemError(error) + ")");
  return false;
}

void BatchHost::ShowMessage(std::string_view text) { WriteErrorLine(text); }

}  // namespace lintrova
