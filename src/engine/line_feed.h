// Reading one input file ahead of the compare, on a thread of its own.
//
// Where a line's stored form depends only on the file's earlier lines and
// the options (no compare columns, no part compare, TABs not kept for the
// listing, no user-defined comment text to ask the window for), the lines
// can be split, stored and normalised in file order while the compare
// matches and lists the set before. A compare set then takes its lines from
// the feed instead of the file: the same bytes, flags and keys its own
// reading and processing would have given them.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/dp_filters.h"
#include "engine/run_context.h"

namespace lintrova {

// Heap the compare thread takes next: a block it allocated before the
// readers started and gave back once its first set was read, so that what
// it allocates after that lies in it. Its pages are faulted in a
// piece at a time, the pieces handed out by `next`: by the compare thread
// while it waits for the first set's lines (writing a byte to each page of
// the block it still holds), and by the readers of small files once they
// have read all of them (asking the kernel for the pages, which leaves the
// bytes of pages in use as they are).
struct HeapToWarm {
  static constexpr std::size_t kPiece = 64 * 1024;  // about 20 us of faults here
  char* at = nullptr;  // page-aligned
  std::size_t bytes = 0;
  std::atomic<std::size_t> next{0};
  // The next piece not yet handed out, [from, from + n); false once all are.
  bool NextPiece(char*& from, std::size_t& n) {
    const std::size_t k = next.fetch_add(kPiece, std::memory_order_relaxed);
    if (k >= bytes) return false;
    from = at + k;
    n = bytes - k < kPiece ? bytes - k : kPiece;
    return true;
  }
};

class LineFeed {
 public:
  struct Line {
    // Text (compare text, then four bytes of slack, then the raw line; or
    // with RawInText the compare text alone, as read), Length, Key,
    // KeyLength, DpLine and PartDp as the processing of the set leaves them.
    TLineEntry entry;
    uint64_t hash = 0;  // LineTextHash of a line that is not a Dp line, made here off the compare's thread
  };
  // 40 bytes: the pages a reader faults in are most of what reading costs.
  static_assert(sizeof(Line) == sizeof(TLineEntry) + sizeof(uint64_t));
  // What a line keeps for the Dp options, beside it rather than in it: most
  // runs have none, and their lines then fit on fewer pages.
  struct LineDp {
    TDpScanState before;  // scan state the line was classified with
    BlankedStretches blanked;  // what its classification blanked
  };

  // Starts reading the open file `handle` from its start, or from line
  // `fromLine` (counted from 0) at byte `fromOffset` where the lines before
  // are not asked for (only without a Don't-process option: the scan state
  // is not carried up to there). `ahead` bounds how many lines past the last
  // Release point are held. Throws std::system_error when no thread can be
  // started.
  // With `warm`, a reader that reads all of the file without waiting for
  // room then faults in what is left of it (the caller's until the feed
  // ends).
  LineFeed(const TCompareOptions& o, const CompareTuning& tuning, int handle, int32_t ahead, int64_t fromOffset = 0,
           int32_t fromLine = 0, HeapToWarm* warm = nullptr);
  ~LineFeed();
  LineFeed(const LineFeed&) = delete;
  LineFeed& operator=(const LineFeed&) = delete;

  // Line `index` of the file (0 is the first), waiting for it to be read;
  // null once the file is known to end before it. Rethrows what stopped
  // the reading thread.
  const Line* Get(int32_t index) {
    if (index >= cachedBase_ && index < cachedEnd_) {
      const Line* line = &cached_->lines[static_cast<std::size_t>(index - cachedBase_)];
      // Written on another core: fetched early, the copy into the set's
      // table does not wait for it.
      __builtin_prefetch(line + 6);
      return line;
    }
    return GetSlow(index);
  }
  // Up to `most` lines from `index` on that lie together in memory, waiting
  // for the first; 0 once the file is known to end before `index`.
  int32_t GetRun(int32_t index, int32_t most, const Line*& first) {
    first = Get(index);
    if (first == nullptr) return 0;
    return most < cachedEnd_ - index ? most : cachedEnd_ - index;
  }
  // As GetRun, with `dp` at the Dp part of the first line when the options
  // keep one (null when they do not).
  int32_t GetRun(int32_t index, int32_t most, const Line*& first, const LineDp*& dp) {
    const int32_t n = GetRun(index, most, first);
    dp = n > 0 && cached_->dp ? cached_->dp.get() + (index - cachedBase_) : nullptr;
    return n;
  }
  // Whether the read that met the end of the file saw an end-of-file
  // character with more bytes after it.
  bool EndPremature();
  // Whether the lines before `end` can be had without waiting, or the file
  // is known to end before.
  bool Holds(int64_t end);
  // Hands a set the lines from F.LinesRead on until it holds `limit` (it
  // holds `count` already), a run of lines lying together at a time:
  // take(lines, dp, n, at) with `at` the lines it held before the run.
  // F is left as reading them would leave it: the last line's length, the
  // longest line, the end-of-file flags. Returns the lines the set holds.
  template <class TakeRun>
  int32_t HandOut(TInputFile& F, int32_t count, int32_t limit, TakeRun take) {
    while (count < limit) {
      const Line* lines = nullptr;
      const LineDp* dp = nullptr;
      const int32_t n = GetRun(F.LinesRead, limit - count, lines, dp);
      if (n == 0) {
        F.AtEof = true;
        F.LineLength = 0;
        if (EndPremature()) F.PrematureEof = true;
        break;
      }
      take(lines, dp, n, count);
      int32_t longest = F.Longest;
      for (int32_t k = 0; k < n; ++k) longest = longest < lines[k].entry.Length ? lines[k].entry.Length : longest;
      F.Longest = longest;
      // The flag only ever goes on, and lines are handed out from the
      // start on: a run reaching the first such line holds it.
      if (firstPremature_.load(std::memory_order_relaxed) < int64_t{F.LinesRead} + n) F.PrematureEof = true;
      F.LineLength = lines[n - 1].entry.Length;
      F.LinesRead += n;
      count += n;
    }
    return count;
  }
  // Lines before `index` will not be asked for again.
  void Release(int32_t index);

  static constexpr int32_t kChunkLines = 4096;

 private:
  // Each line is made where it is read: storage made up front would fault
  // in all of a chunk's pages before its first line, and a file's last
  // chunk is seldom full.
  struct FreeLines {
    bool heap = true;  // else the lines lie in the feed's own mapping
    void operator()(Line* p) const {
      if (heap) ::operator delete(static_cast<void*>(p));
    }
  };
  struct Chunk {
    Chunk() : lines(static_cast<Line*>(::operator new(sizeof(Line) * kChunkLines)), FreeLines{true}) {}
    // Lines and a stretch of `textBytes` for texts in the feed's mapping.
    Chunk(Line* mapped, char* textFrom, std::size_t textBytes)
        : lines(mapped, FreeLines{false}), textFrom(textFrom), textAt(textFrom), textEnd(textFrom + textBytes) {}
    char* AllocateText(std::size_t n) {
      if (static_cast<std::size_t>(textEnd - textAt) >= n) {
        char* p = textAt;
        textAt += n;
        return p;
      }
      return texts.Allocate(n);
    }
    void ResetTexts() {
      textAt = textFrom;
      texts.Reset();
    }
    int32_t base = 0;
    std::unique_ptr<Line[], FreeLines> lines;
    std::unique_ptr<LineDp[]> dp;  // with a Dp option only
    char* textFrom = nullptr;
    char* textAt = nullptr;
    char* textEnd = nullptr;
    TextArena texts;  // what the stretch in the mapping has no room for
  };

  const Line* GetSlow(int32_t index);
  static void* Run(void* feed);
  void Produce();
  void ReadAll();
  Chunk* NextChunk(int32_t base);
  void Publish(int32_t count, bool ended);
  void MapPool(int32_t chunks, int64_t fromOffset);
  void WarmRest();

  TCompareOptions opt_;
  bool oneCopy_;  // CompareTuning::OneCopyOfKeptLines
  TInputFile source_;
  int32_t ahead_;
  int32_t fromLine_;
  HeapToWarm* warm_;
  bool waited_ = false;  // the reader waited for room (reader's thread only)

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::unique_ptr<Chunk>> live_;  // in file order
  std::vector<std::unique_ptr<Chunk>> spare_;
  int32_t produced_ = 0;  // lines readable
  int32_t releasedBelow_ = 0;
  int32_t waitingFor_ = -1;  // the chunk the reader waits to start, or -1
  // Whether the chunk from line `base` stays within `ahead_` lines of the
  // release point (under mutex_).
  bool MayStart(int32_t base) const {
    return static_cast<int64_t>(base) + kChunkLines - releasedBelow_ <= ahead_;
  }
  bool ended_ = false;
  bool endPremature_ = false;
  // The first line whose reading met an end-of-file character with more
  // bytes after (INT32_MAX: none yet), set before the line is made readable.
  std::atomic<int32_t> firstPremature_{INT32_MAX};
  bool stop_ = false;
  std::exception_ptr failure_;

  // The consumer's view of one chunk, read without the lock.
  Chunk* cached_ = nullptr;
  int32_t cachedBase_ = 0, cachedEnd_ = 0;

  // The mapping the first chunks lie in; kept for the next run (or unmapped)
  // once the reader ended.
  void* pool_ = nullptr;
  std::size_t poolBytes_ = 0;

  // A thread of the C library's own rather than a std::thread, whose state
  // the thread frees as it ends: its first allocation or release makes the
  // thread a heap, which a reader of a small file otherwise never needs.
  pthread_t thread_{};
  bool started_ = false;
};

}  // namespace lintrova
