// What the benchmark programs share: a host that keeps the options as plain
// fields and throws every listing line away, and generated input files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/compare_host.h"

namespace lintrova::bench {

// Counts the lines it is handed and keeps none, so a benchmark measures the
// listing writers rather than the growth of an in-memory list.
class DiscardingList final : public ResultList {
 public:
  bool Append(std::string_view line) override {
    AppendAlways(line);
    return true;
  }
  void AppendAlways(std::string_view line) override {
    ++count_;
    bytes_ += line.size();
  }
  std::size_t Count() const override { return count_; }
  std::size_t Bytes() const { return bytes_; }

 private:
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

class DiscardingHost final : public CompareHost {
 public:
  std::string newName, oldName, listType = "Long";
  int dpIndex = 0;  // 6 is Dcpp
  std::vector<std::pair<std::string, bool>> boxes;
  int32_t setLines = 7999;  // 0: the whole files in one set
  bool stop = false;
  DiscardingList list1, list2;

  std::string NewFileName() override { return newName; }
  std::string OldFileName() override { return oldName; }
  std::string ListTypeText() override { return listType; }
  int DpItemIndex() override { return dpIndex; }
  void SetDpItemIndex(int index) override { dpIndex = index; }
  std::vector<std::pair<std::string, bool>> PreferenceCheckBoxes() override { return boxes; }
  std::string SubcFieldText() override { return "\".\""; }
  std::string XtabText() override { return " 4"; }
  std::string CcolStartText() override { return "1"; }
  void SetCcolStartText(const std::string&) override {}
  std::string CcolStopText() override { return "EOL"; }
  void SetCcolStopText(const std::string&) override {}
  std::string NewTopText() override { return "1"; }
  std::string OldTopText() override { return "1"; }
  std::string NewBottomText() override { return "EOD"; }
  std::string OldBottomText() override { return "EOD"; }
  bool FmvlChecked() override {
    for (const auto& [caption, on] : boxes)
      if (caption == "Fmvl" && on) return true;
    return false;
  }
  std::string UdcText() override { return "#"; }
  std::string UdcPartText() override { return "No"; }
  std::string OptionsSummary() override { return "None"; }
  int32_t CompareSetLines() override { return setLines; }
  void SetStatus(std::string_view) override {}
  void SetImages(bool, bool) override {}
  void InvertImages() override {}
  void ProcessEvents() override {}
  // As in batch mode: no progress texts are formatted.
  bool ProgressEnabled() override { return false; }
  bool StopRequested() override { return stop; }
  void SetStopRequested(bool s) override { stop = s; }
  bool AskYesNo(std::string_view) override { return false; }
  void ShowMessage(std::string_view) override {}
  ResultList& ResultList1() override { return list1; }
  ResultList& ResultList2() override { return list2; }
};

enum class InputKind {
  kSource,  // indented C-like code with comments, blank lines and "}" lines
  kWorst,   // half blank lines, long runs of one identical line
};

struct InputPair {
  std::string newName;
  std::string oldName;
  std::size_t oldLines = 0;
  std::size_t oldBytes = 0;
  std::size_t newBytes = 0;
};

// Writes (once per program run, then reuses) an old file of `lines` lines and
// a new file with about editsPerMille / 1000 of them inserted, deleted,
// changed or re-indented. Deterministic (for one standard library); the files
// live in a temporary folder that is removed when the program ends.
const InputPair& GeneratedPair(InputKind kind, std::size_t lines, int editsPerMille);

}  // namespace lintrova::bench
