// A few lines of host for engine tests: option values as plain fields, result
// lists in memory, messages and questions recorded.
#pragma once

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "pipeline/compare_driver.h"
#include "engine/compare_host.h"

namespace lintrova::test {

// Stands in for the window or command line around a compare: a test fills the plain fields, builds
// a CompareRun on the host, and reads the result lists and recorded texts afterwards. Setters
// write the fields that the getters return, so a value changed by the run shows up in both. The
// result lists are handed out by reference, so the host must outlive the run. A second host adds
// locking for runs with a listing thread, and a temporary folder supplies the input files.
class FakeHost : public CompareHost {
 public:
  std::string newName, oldName, listType = "Long";
  int dpIndex = 0;
  std::vector<std::pair<std::string, bool>> boxes;
  std::string subc = "\".\"", xtab = " 4", ccolStart = "1", ccolStop = "EOL";
  std::string newTop = "1", oldTop = "1", newBottom = "EOD", oldBottom = "EOD";
  std::string udc = "#", udcPart = "No", summary = "None";
  int32_t setLines = 7999;
  bool stop = false;
  bool answerYes = false;
  bool beside = false;  // lets a set be listed on a thread of its own
  bool progress = true;  // whether the run shows its progress
  std::vector<std::string> questions, messages, statuses;
  MemoryResultList list1, list2;
  SetConsumer* consumer = nullptr;  // takes the sets in place of the listing

  // Appends without looking for an earlier entry, so ticking a keyword twice leaves two pairs in
  // the order of the calls.
  void Tick(const std::string& keyword) { boxes.emplace_back(keyword, true); }

  std::string NewFileName() override { return newName; }
  std::string OldFileName() override { return oldName; }
  std::string ListTypeText() override { return listType; }
  int DpItemIndex() override { return dpIndex; }
  void SetDpItemIndex(int index) override { dpIndex = index; }
  std::vector<std::pair<std::string, bool>> PreferenceCheckBoxes() override { return boxes; }
  std::string SubcFieldText() override { return subc; }
  std::string XtabText() override { return xtab; }
  std::string CcolStartText() override { return ccolStart; }
  void SetCcolStartText(const std::string& t) override { ccolStart = t; }
  std::string CcolStopText() override { return ccolStop; }
  void SetCcolStopText(const std::string& t) override { ccolStop = t; }
  std::string NewTopText() override { return newTop; }
  std::string OldTopText() override { return oldTop; }
  std::string NewBottomText() override { return newBottom; }
  std::string OldBottomText() override { return oldBottom; }
  // Answers from the same list as PreferenceCheckBoxes, so the two cannot disagree. An unticked
  // Fmvl entry is passed over and a later ticked one still counts.
  bool FmvlChecked() override {
    for (auto& [c, on] : boxes)
      if (c == "Fmvl" && on) return true;
    return false;
  }
  std::string UdcText() override { return udc; }
  std::string UdcPartText() override { return udcPart; }
  std::string OptionsSummary() override { return summary; }
  int32_t CompareSetLines() override { return setLines; }
  void SetStatus(std::string_view t) override { statuses.emplace_back(t); }
  void SetImages(bool, bool) override {}
  void InvertImages() override {}
  void ProcessEvents() override {}
  bool StopRequested() override { return stop; }
  void SetStopRequested(bool s) override { stop = s; }
  bool ListsBeside() override { return beside; }
  bool ProgressEnabled() override { return progress; }
  // The question is recorded before the fixed answer is given; unless a test sets answerYes, every
  // question is declined.
  bool AskYesNo(std::string_view t) override {
    questions.emplace_back(t);
    return answerYes;
  }
  void ShowMessage(std::string_view t) override { messages.emplace_back(t); }
  ResultList& ResultList1() override { return list1; }
  ResultList& ResultList2() override { return list2; }
  SetConsumer* ListingConsumer() override { return consumer; }

  // Copies each line into a string of its own, so the result stays valid after the host and its
  // lists are gone.
  static std::vector<std::string> Lines(const MemoryResultList& list) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.Count(); ++i) out.emplace_back(list.Line(i));
    return out;
  }
};

// A FakeHost that takes calls from a listing thread and the compare's at
// once, and lets sets be listed beside the compare.
class TwoThreadHost : public FakeHost {
 public:
  // Only a default: a test may still set beside to false before the run, as RunWay does.
  TwoThreadHost() { beside = true; }
  void SetStatus(std::string_view t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    FakeHost::SetStatus(t);
  }
  void ShowMessage(std::string_view t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    FakeHost::ShowMessage(t);
  }
  // Uses the atomic flag in place of the base class's stop field, so setting stop directly has no
  // effect on this host.
  bool StopRequested() override { return stopped_; }
  void SetStopRequested(bool s) override { stopped_ = s; }
  // Takes the lock, so a test can poll the count while the run is still adding texts.
  std::size_t StatusCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return statuses.size();
  }

 private:
  std::mutex mutex_;
  std::atomic<bool> stopped_{false};
};

// A temporary folder with files written from byte strings.
class TempDir {
 public:
  TempDir() {
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char pattern[] = "/tmp/lintrova-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { [[maybe_unused]] const int status = std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string p = path_ + "/" + name;
    // Binary mode keeps CR LF and end-of-file characters as given, and an existing file of that
    // name is replaced. The temporary stream closes at the end of this statement, so the bytes are
    // written out before the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Ends every line with a line feed, the last included: "a" and "b" give "a\nb\n", no lines give an
// empty string, and one empty line gives "\n".
inline std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace lintrova::test
