// The engine's host in batch mode: the controls hold what the command line
// said, questions are answered No, messages go to standard error, the first
// result list streams to standard output and the second to the --list2 file.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch_options.h"
#include "engine/compare_host.h"
#include "listing/line_colours.h"

namespace lintrova {

// Buffered output to one file descriptor. The first failed write ends all
// further writing and is kept for the report.
// Apart from other objects in memory: the two sinks are written from two
// threads when a line-list listing lists its sides at once.
class alignas(128) OutputSink {
 public:
  explicit OutputSink(int fd = -1);
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  void SetFd(int fd) { fd_ = fd; }
  int Fd() const { return fd_; }
  void WriteLine(std::string_view line);
  // Lines already ended by line feeds.
  void WriteText(std::string_view text);
  bool Flush();
  bool Failed() const { return error_ != 0; }
  int Error() const { return error_; }

 private:
  bool WriteAll(const char* data, std::size_t size);

  int fd_;
  // Read at every line by the compare and the listing threads, while the
  // buffer is appended to: on a cache line of its own.
  alignas(64) std::atomic<int> error_{0};
  alignas(64) std::unique_ptr<char[]> buffer_;  // kOutputBufferSize bytes, made with the first line
  std::size_t used_ = 0;
};

// A result list that writes its lines to a sink (or only counts them when it
// has none) and refuses lines once it holds its capacity.
class alignas(128) StreamResultList final : public ResultList {
 public:
  // copy, when given, keeps every line taken (for the HTML page).
  StreamResultList(std::size_t capacity, OutputSink* sink, MemoryResultList* copy = nullptr)
      : capacity_(capacity), sink_(sink), copy_(copy) {}
  // Each line written in the colour the view `rule` shows it in
  // (terminal_text.h), control bytes shown.
  void SetColored(bool colored, ColorRule rule) {
    colored_ = colored;
    rule_ = rule;
  }
  bool Append(std::string_view line) override;
  void AppendAlways(std::string_view line) override;
  bool AppendLines(std::string_view text, std::size_t count) override;
  std::size_t Count() const override { return count_; }
  bool HasRoomFor(std::size_t lines) const override { return lines <= capacity_ && count_ <= capacity_ - lines; }
  bool Refused() const { return refused_; }

 private:
  std::size_t capacity_;
  OutputSink* sink_;
  MemoryResultList* copy_;
  bool colored_ = false;
  ColorRule rule_ = ColorRule::Single;
  std::size_t count_ = 0;
  bool refused_ = false;
};

// The options summary of the Main Panel: the Dp keyword (unless item 0),
// then the ticked captions in panel order, single blanks between; "None"
// when that is empty.
std::string BuildOptionsSummary(int dpIndex, const std::vector<std::pair<std::string, bool>>& boxes);

// SIGINT and SIGTERM, taken by a watcher thread, ask the running compare to
// stop; when it has not ended a fifth of a second later, wherever it is, the
// program ends as the signal ends a program (exit status 130 or 143 in the
// shell), without its --list2 or --html file. A second signal ends it at
// once. Called before any other thread is made. SIGPIPE and SIGXFSZ are
// ignored so a closed pipe or a file-size limit shows as a write error.
void InstallBatchSignalHandlers();
bool StopSignalReceived();

class BatchHost final : public CompareHost {
 public:
  explicit BatchHost(const BatchOptions& options);
  ~BatchHost() override;
  BatchHost(const BatchHost&) = delete;
  BatchHost& operator=(const BatchHost&) = delete;

  // Creates the temporary files behind --list2 and --html (when given). On
  // failure the message is one line for standard error.
  bool OpenOutputs(std::string& message);
  // Writes the kept result lists to the --html file as one page (when
  // given): the heading title, the lists as a side-by-side or line-list
  // listing or a single one.
  void WriteHtml(const std::string& title, bool sideBySide, bool lineList, bool fullSource);
  // Flushes standard output; when keepFiles, puts the --list2 and --html
  // files in place, otherwise removes their temporary files. False on any
  // write error, including one met during the run, with a message unless
  // standard output's reader had gone away.
  bool FinishOutputs(bool keepFiles, std::string& message);

  bool LineRefused() const { return list1_.Refused() || list2_.Refused(); }
  bool WriteFailed() const { return stdout_.Failed() || list2Out_.Sink.Failed() || htmlOut_.Sink.Failed(); }

  std::string NewFileName() override { return options_.NewFileName; }
  std::string OldFileName() override { return options_.OldFileName; }
  bool ReadsStandardInput(bool newSide) override {
    return (newSide ? options_.NewFileName : options_.OldFileName) == kStandardInputName;
  }
  std::string ListTypeText() override { return options_.ListType; }
  int DpItemIndex() override { return dpIndex_; }
  void SetDpItemIndex(int index) override { dpIndex_ = index; }
  std::vector<std::pair<std::string, bool>> PreferenceCheckBoxes() override;
  std::string SubcFieldText() override;
  std::string XtabText() override { return options_.XtabText; }
  std::string CcolStartText() override { return ccolStart_; }
  void SetCcolStartText(const std::string& text) override { ccolStart_ = text; }
  std::string CcolStopText() override { return ccolStop_; }
  void SetCcolStopText(const std::string& text) override { ccolStop_ = text; }
  std::string NewTopText() override { return options_.NewTopText; }
  std::string OldTopText() override { return options_.OldTopText; }
  std::string NewBottomText() override { return options_.NewBottomText; }
  std::string OldBottomText() override { return options_.OldBottomText; }
  bool FmvlChecked() override { return options_.IsTicked("Fmvl"); }
  std::string UdcText() override { return options_.UdcText; }
  std::string UdcPartText() override { return options_.UdcPartText; }
  std::string OptionsSummary() override;
  int32_t CompareSetLines() override { return options_.SetLines; }

  void SetStatus(std::string_view text) override;
  // Shown only on a terminal; otherwise the run spends nothing on it.
  bool ProgressEnabled() override { return progress_; }
  bool ShowsStatus() override { return progress_; }
  void SetImages(bool, bool) override {}
  void InvertImages() override {}
  void ProcessEvents() override {}
  // A write error stops the run too: nothing more it produces can be kept.
  bool StopRequested() override { return stop_ || StopSignalReceived() || WriteFailed(); }
  void SetStopRequested(bool stop) override { stop_ = stop; }
  // Status and messages go to standard error under one lock; the lists are
  // only written by the listing.
  bool ListsBeside() override { return true; }

  bool AskYesNo(std::string_view text) override;
  bool AskOpenFailure(std::string_view text, int error) override;
  void ShowMessage(std::string_view text) override;

  ResultList& ResultList1() override { return list1_; }
  ResultList& ResultList2() override { return list2_; }
  SetConsumer* ListingConsumer() override { return consumer_; }

  // With -u: the output that takes the sets in place of the listing, and
  // standard output for it (the result list then writes nothing there).
  void SetListingConsumer(SetConsumer* consumer) { consumer_ = consumer; }
  bool WriteStandardOutput(std::string_view bytes);
  // The listing on standard output in colour: the single list's, or the
  // New list's of a listing in two lists.
  void SetColored(bool colored) {
    const bool two = options_.IsTicked("Sbsl") || options_.IsTicked("Clnc");
    list1_.SetColored(colored, two ? ColorRule::Left : ColorRule::Single);
  }

 private:
  void WriteErrorLine(std::string_view text);
  void ClearProgress();  // with stderrMutex_ held

  BatchOptions options_;
  int dpIndex_;
  std::string ccolStart_;
  std::string ccolStop_;
  std::atomic<bool> stop_{false};
  SetConsumer* consumer_ = nullptr;

  // A file named by an option: the temporary file while the run writes,
  // renamed onto Target at the end; Temp is empty when Target is written
  // directly (a device or FIFO).
  struct NamedOutput {
    explicit NamedOutput(const char* option) : Option(option) {}
    const char* Option;
    OutputSink Sink;
    std::string Temp;
    std::string Target;
  };
  bool OpenNamed(NamedOutput& out, const std::string& path, std::string& message);
  bool FinishNamed(NamedOutput& out, const std::string& path, bool keep, bool ok, std::string& message);

  OutputSink stdout_;
  NamedOutput list2Out_{"--list2"};
  NamedOutput htmlOut_{"--html"};
  // The listing as the HTML page needs it, kept only for --html.
  MemoryResultList kept1_, kept2_;
  StreamResultList list1_;
  StreamResultList list2_;

  // Progress on standard error, only when it is a terminal and standard
  // output is not (the two would mix on one screen).
  bool progress_ = false;
  std::mutex stderrMutex_;
  bool progressShown_ = false;
  long long lastProgressMs_ = 0;
};

}  // namespace lintrova
