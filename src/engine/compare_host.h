// The engine's only window onto the outside: the controls it reads, the status
// and pictures it writes, the questions and messages it shows, the two result
// lists it fills. The main window, the batch mode and the tests implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lintrova {

class SetConsumer;

// A result list that may refuse a line when it is full.
class ResultList {
 public:
  virtual ~ResultList() = default;
  // Returns false when the list's capacity is reached; the line is then lost.
  virtual bool Append(std::string_view line) = 0;
  // Appends even past the capacity (the closing result line).
  virtual void AppendAlways(std::string_view line) = 0;
  virtual std::size_t Count() const = 0;
  // `count` lines at once, each ended by a line feed in `text`; false when
  // the capacity cut them short, as Append line by line would.
  virtual bool AppendLines(std::string_view text, std::size_t count) {
    (void)count;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      if (!Append(text.substr(0, end))) return false;
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return true;
  }
  // Whether `lines` more lines would all be taken (a list that cannot tell
  // says no).
  virtual bool HasRoomFor(std::size_t lines) const {
    (void)lines;
    return false;
  }
};

// A result list held in memory: lines packed into blocks of bytes, and the
// end of each line counted over the blocks, so a listing of millions of
// lines costs no allocation per line. A full block is never grown: a
// growing list that copied all it held would hold the run up (hundreds of
// milliseconds, no progress point, no Stop, at tens of millions of lines)
// and need twice its size meanwhile.
class MemoryResultList final : public ResultList {
 public:
  explicit MemoryResultList(std::size_t capacity = 10000000) : capacity_(capacity) {}
  bool Append(std::string_view line) override {
    if (Count() >= capacity_) return false;
    AppendAlways(line);
    return true;
  }
  void AppendAlways(std::string_view line) override {
    // A line stays in one block; a longer line than a block takes a block
    // of its own size.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < line.size()) {
      blockStarts_.push_back(size_);
      blocks_.emplace_back().reserve(line.size() > kBlockBytes ? line.size() : kBlockBytes);
    }
    blocks_.back().append(line.data(), line.size());
    size_ += line.size();
    ends_.push_back(size_);
  }
  std::size_t Count() const override { return ends_.size(); }
  bool HasRoomFor(std::size_t lines) const override { return lines <= capacity_ && Count() <= capacity_ - lines; }
  std::string_view Line(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    const std::size_t length = ends_[i] - begin;
    if (length == 0) return std::string_view("", 0);
    // The block the line starts in: the last one starting at or before it.
    std::size_t low = 0, high = blockStarts_.size();
    while (high - low > 1) {
      const std::size_t mid = low + (high - low) / 2;
      (blockStarts_[mid] <= begin ? low : high) = mid;
    }
    return std::string_view(blocks_[low]).substr(begin - blockStarts_[low], length);
  }
  void Clear() {
    blocks_.clear();
    blockStarts_.clear();
    ends_.clear();
    size_ = 0;
  }
  void SetCapacity(std::size_t capacity) { capacity_ = capacity; }
  std::size_t Capacity() const { return capacity_; }

 private:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  std::size_t capacity_;
  std::vector<std::string> blocks_;        // each filled up to the capacity it was given
  std::vector<std::size_t> blockStarts_;   // the bytes before each block
  std::deque<std::size_t> ends_;           // the bytes up to the end of each line
  std::size_t size_ = 0;
};

class CompareHost {
 public:
  virtual ~CompareHost() = default;

  // Controls read when a run starts.
  virtual std::string NewFileName() = 0;   // MnCbNewFileNm
  virtual std::string OldFileName() = 0;   // MnCbOldFileNm
  // Whether a side (true: New) is read from standard input rather than from
  // the file its name names; the name is then only shown.
  virtual bool ReadsStandardInput(bool newSide) {
    (void)newSide;
    return false;
  }
  virtual std::string ListTypeText() = 0;  // MnCbListType
  virtual int DpItemIndex() = 0;           // DpRadioGroup1, -1 when nothing is selected
  virtual void SetDpItemIndex(int index) = 0;
  // The check boxes of PrPanPreferences in control order: caption, checked.
  virtual std::vector<std::pair<std::string, bool>> PreferenceCheckBoxes() = 0;
  virtual std::string SubcFieldText() = 0;  // PrEdSubC
  virtual std::string XtabText() = 0;       // PrCbXTab
  virtual std::string CcolStartText() = 0;  // PrStCol
  virtual void SetCcolStartText(const std::string& text) = 0;
  virtual std::string CcolStopText() = 0;   // PrStopCol
  virtual void SetCcolStopText(const std::string& text) = 0;
  virtual std::string NewTopText() = 0;     // PrNewTop
  virtual std::string OldTopText() = 0;     // PrOldTop
  virtual std::string NewBottomText() = 0;  // PrNewBtm
  virtual std::string OldBottomText() = 0;  // PrOldBtm
  virtual bool FmvlChecked() = 0;           // PrCkFmvl, read after each set
  virtual std::string UdcText() = 0;        // DpEdUdc, read per classified line
  virtual std::string UdcPartText() = 0;    // DpCbUdcYN, read per classified line
  virtual std::string OptionsSummary() = 0; // MnlblOptsUsed
  // Lines per file in one compare set, 0 for the whole files.
  virtual int32_t CompareSetLines() { return 7999; }

  // Status and activity.
  virtual void SetStatus(std::string_view text) = 0;  // MnEdPanStatus
  // False when SetStatus would drop every text: none is then formatted.
  virtual bool ShowsStatus() { return true; }
  virtual void SetImages(bool image1Visible, bool image2Visible) = 0;
  virtual void InvertImages() = 0;
  virtual void ProcessEvents() = 0;
  virtual bool ProgressEnabled() { return true; }
  virtual bool StopRequested() = 0;
  virtual void SetStopRequested(bool stop) = 0;
  // Whether a compare set may be listed on a thread of its own while the
  // next set is read and matched: the listing's calls (result lists,
  // messages, status, StopRequested, ProgressEnabled, InvertImages,
  // ProcessEvents) then come from that thread while the compare's calls go
  // on, so the host must take them from two threads at once.
  virtual bool ListsBeside() { return false; }

  // Questions and messages.
  virtual bool AskYesNo(std::string_view text) = 0;
  // The question asked when an input file cannot be opened, with the
  // system's error number that its text shows as a number only.
  virtual bool AskOpenFailure(std::string_view text, int error) {
    (void)error;
    return AskYesNo(text);
  }
  virtual void ShowMessage(std::string_view text) = 0;

  // The result lists and the two lists of the line-list compare.
  virtual ResultList& ResultList1() = 0;
  virtual ResultList& ResultList2() = 0;
  virtual void CreateLineLists() {}
  // An output that takes each compare set in place of the listing
  // (set_consumer.h); none by default.
  virtual SetConsumer* ListingConsumer() { return nullptr; }

  // Listing lines handed on since the program started; never reset.
  int32_t ReportLinesAdded = 0;
};

}  // namespace lintrova
