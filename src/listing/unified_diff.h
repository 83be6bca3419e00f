// The unified diff of OLD to NEW, made from the program's own matching: each
// compare set comes here after matching, in place of the listing's walk,
// and the hunks are written in the form of `diff -u`.
//
// What counts as changed (the one place this rule lives; the manual page
// says the same):
// - A diff line is a line of a file as `patch` sees it: its bytes up to and
//   including an LF. The compare may have split it into several lines (at a
//   CR, or at 1024 characters); it is a context line only when every one of
//   those is matched, in order, with the pieces of one OLD line.
// - Such a pair is a context line when the two lines are the same bytes.
//   When they differ, it is a context line only if an option that ignores
//   something is in force (Icas, Rovr, Ccol or a Dp option) and the listing
//   shows the pair as matched; otherwise, and always when the listing shows
//   it as reformatted, it is a deleted OLD line and an inserted NEW line.
//   Without those options applying the diff to OLD gives NEW byte for byte.
// - Unmatched lines, moved lines included, are deleted or inserted.
// - Lines that are Dp lines in all their pieces take no part in the
//   matching. Such a line is a context line when the OLD line after the
//   last context line is one too and the same bytes; a hunk whose changed
//   lines are all such lines is left out.
// - Context lines are OLD's bytes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/compare_records.h"
#include "engine/set_consumer.h"

namespace lintrova {

// The escapes that colour each kind of line; all empty for plain output.
struct UnifiedDiffColors {
  std::string Header, Hunk, Deleted, Inserted, Reset;
};

struct UnifiedDiffSettings {
  int Context = 3;
  std::string NewName;  // as given on the command line
  std::string OldName;
  UnifiedDiffColors Colors;
  // Control bytes of the files are shown visibly (terminal_text.h) instead
  // of being written as they are; for output to a terminal.
  bool ShowControls = false;
  // Files larger than this together are split into lines on threads of
  // their own, and the diff is made beside the sets; tests lower it to
  // take both ways.
  int64_t ThreadsAbove = 1 << 20;
};

class UnifiedDiffWriter final : public SetConsumer {
 public:
  // `output` takes the diff's bytes in order; false from it (a failed
  // write) makes the writer stop.
  using Output = std::function<bool(std::string_view)>;
  UnifiedDiffWriter(UnifiedDiffSettings settings, Output output);
  ~UnifiedDiffWriter() override;
  UnifiedDiffWriter(const UnifiedDiffWriter&) = delete;
  UnifiedDiffWriter& operator=(const UnifiedDiffWriter&) = delete;

  void TakeSet(const CompareRun& run) override;
  // Until the diff of every set taken is written; before the results below
  // are read.
  void Finish();

  // Whether a hunk was written (the files differ as the diff sees them).
  bool HunksWritten() const { return hunks_ > 0; }
  // A read of an input file failed, or the output refused bytes; the diff
  // is then incomplete. The text says which.
  const std::string& Failure() const { return failure_; }

  // A file's modification time as `diff -u` shows it in its headers:
  // local time, "%Y-%m-%d %H:%M:%S.%N %z".
  static std::string HeaderTime(int64_t seconds, int64_t nanoseconds);
  // A file name as the headers show it: as it is, or between double quotes
  // with C escapes when it holds a blank, a control or non-ASCII byte, a
  // double quote or a backslash.
  static std::string HeaderName(std::string_view name);

  struct Side;
  struct SetFacts;

 private:
  // One line of the diff in the order of the output: context (an OLD and a
  // NEW line), deleted (OLD) or inserted (NEW). Positions count the lines
  // of each file before it; the bytes are those of the line shown.
  struct Op {
    char kind;  // ' ', '-' or '+'
    bool newline;
    bool ignorable;  // a changed line made of Dp lines only
    int64_t oldPos, newPos;
    int64_t start, end;  // bytes in OLD (context, deleted) or NEW (inserted)
  };

  void Start(const CompareRun& run);
  // Takes what the set says of its lines of one file; a failure's text.
  std::string TakePieces(const SetFacts& facts, bool isNew);
  void MakeDiff(const SetFacts& facts);
  void Work();
  void Decide(bool last);
  void Emit(const Op& op);
  void KeepBefore(const Op& op);
  void FlushHunk();
  void WriteHunk(std::size_t count);
  void WriteLine(Side& side, const Op& op);
  void Put(std::string_view bytes);
  void Fail(std::string text);

  UnifiedDiffSettings settings_;
  Output output_;
  std::unique_ptr<Side> new_, old_;
  bool started_ = false;
  bool finished_ = false;
  bool ignoring_ = false;
  std::string failure_;

  // Deciding: the first NEW line not yet decided, the first NEW line of the
  // pending insertions and the first OLD line after the last context line.
  int64_t newNext_ = 0, insertFrom_ = 0, oldNext_ = 0;

  // Hunks: the context lines before a change (at most Context of them)
  // while no hunk is open; the open hunk's lines and its trailing context.
  std::vector<Op> before_;
  std::size_t beforeNext_ = 0, beforeCount_ = 0;
  std::vector<Op> hunk_;
  int64_t trailing_ = 0;
  bool hunkMatters_ = false;
  int64_t hunks_ = 0;
  std::string buffer_;

  // The sets' facts, made into the diff on a thread of its own.
  static constexpr std::size_t kSetsAhead = 4;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::unique_ptr<SetFacts>> queue_;
  bool closed_ = false;
  std::thread worker_;
};

}  // namespace lintrova
