// The compare sets at the start of two files whose bytes are the same.
//
// Where both files hold the same bytes, their reading gives the same lines
// in the same places, so such a set is identical whatever its lines are.
// The files are then compared in large blocks and the set's lines only
// counted, instead of being split, stored and compared one by one.
#pragma once

#include <cstdint>
#include <vector>

namespace lintrova {

// One set of such lines, as its reading leaves both files.
struct EqualSet {
  int64_t start = 0;  // offset of its first line, the same in both files
  int64_t end = 0;    // offset of the line after it
  int32_t longest = 0;
  int32_t lastLength = 0;  // of its last line
  bool premature = false;  // it holds an end-of-file character with bytes after it (kept with Ieof)
};

class EqualStart {
 public:
  // Sets of `setLines` lines from the start of the two open files; `ieof`
  // as the run's option.
  EqualStart(int newHandle, int oldHandle, int32_t setLines, bool ieof);

  // The next set, when every line of it and whatever decides where its
  // last line ends lie in bytes the same in both files. Once false, false
  // for good: the sets from Offset() on are read as usual. Bytes compared
  // before are compared again when either file has changed since.
  bool Next(EqualSet& set);
  int64_t Offset() const { return from_; }

 private:
  // The length of the line at `pos` and where the next starts; false when
  // the same bytes end before that is decided.
  bool NextLine(int64_t& pos, int32_t& length, bool& premature);
  // Moves the window to start at `pos` and compares more of both files
  // behind it.
  void Fill(int64_t pos);

  const int newHandle_, oldHandle_;
  const int32_t setLines_;
  const bool ieof_;
  std::vector<char> window_;  // New file bytes from base_, padded for whole-vector loads
  std::vector<char> other_;   // Old file bytes being compared
  std::size_t block_;         // bytes the next Fill compares
  int64_t base_ = 0;
  int64_t equalEnd_ = 0;   // the files hold the same bytes up to this offset
  bool closed_ = false;    // and differ or end there
  int64_t from_ = 0;
  bool over_ = false;
  // Size and modification time of both files when the window was filled.
  int64_t seen_[4] = {-1, -1, -1, -1};
};

}  // namespace lintrova
