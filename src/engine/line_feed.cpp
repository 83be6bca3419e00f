#include "engine/line_feed.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#if defined(__x86_64__) || defined(__i386__)
// As in input_reader.cpp: the C library's header is written for C, which
// clang's C++ does not take.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#define LINTROVA_CPU_FEATURES_FROM_LIBC 1
#include <sys/platform/x86.h>
#else
#include <cpuid.h>
#endif
#endif
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <type_traits>
#include <utility>

#include "engine/dp_filters.h"
#include "engine/input_reader.h"

// Older C library headers lack it; a kernel without it refuses it.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace lintrova {

static_assert(std::is_trivially_destructible_v<LineFeed::Line>, "chunks end their lines without destroying them");

namespace {
// Lines made readable at once: the consumer takes the lock about once per
// this many lines.
constexpr int32_t kPublishEvery = 512;

// A reader's block of the file. Its pages are faulted in before the first
// line can be read, a microsecond each here; smaller blocks cost a read
// call per block instead, about as much as 8 pages.
constexpr std::size_t kFeedReadBlock = 32 * 1024;

// A pooled chunk's room for texts in the feed's mapping: about 250 bytes a
// line, more than most files take.
constexpr std::size_t kPoolTextBytes = 1 << 20;

// The mappings of readers that ended, kept for the readers of the next run
// rather than given back: unmapping touched pages while other threads of
// the process run stops each of them to drop the pages from its TLB (0.25 ms
// at the end of a run on two 10k-line files, against nothing when the
// process ends), and a window comparing again finds the pages in place. At
// most two are kept; the end of the process frees them.
class KeptMappings {
 public:
  void* Take(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Mapping& m : kept_)
      if (m.at != nullptr && m.bytes == bytes) return std::exchange(m.at, nullptr);
    return nullptr;
  }
  void Give(void* at, std::size_t bytes) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (Mapping& m : kept_)
        if (m.at == nullptr) {
          m = Mapping{at, bytes};
          return;
        }
    }
    munmap(at, bytes);
  }

 private:
  struct Mapping {
    void* at = nullptr;
    std::size_t bytes = 0;
  };
  std::mutex mutex_;
  Mapping kept_[2];
};
static_assert(std::is_trivially_destructible_v<KeptMappings>, "nothing to do at the end of the process");
constinit KeptMappings keptMappings;

// Whether the processor has PREFETCHW. Asked when a reader starts, not at
// the program's start: each question to the processor traps to the
// hypervisor on a virtual machine, and most runs read no file ahead. The C
// library has asked already; clang builds ask again, once.
bool HasPrefetchW() {
#if defined(LINTROVA_CPU_FEATURES_FROM_LIBC)
  return CPU_FEATURE_ACTIVE(PREFETCHW);
#elif defined(__x86_64__) || defined(__i386__)
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 8)) != 0;
  }();
  return has;
#else
  return false;
#endif
}

// Whether squeezing out blanks and folding case (with Icas) leave the n
// bytes at p as they are.
bool KeyingKeepsBytes(const char* p, std::size_t n, bool foldCase) {
  if (std::memchr(p, ' ', n) != nullptr) return false;
  if (foldCase)
    for (std::size_t k = 0; k < n; ++k)
      if (p[k] >= 'A' && p[k] <= 'Z') return false;
  return true;
}

// Fetches the cache line at p for writing. The chunks are reused as soon as
// the compare lets go of them, so their lines are still in its core's
// cache: a plain prefetch would leave the write to wait for taking them.
inline void ClaimAhead(bool prefetchW, const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  if (prefetchW) {
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
    return;
  }
#endif
  (void)prefetchW;
  __builtin_prefetch(p, 1);
}
}  // namespace

LineFeed::LineFeed(const TCompareOptions& o, const CompareTuning& tuning, int handle, int32_t ahead, int64_t fromOffset,
                   int32_t fromLine, HeapToWarm* warm)
    : opt_(o),
      oneCopy_(tuning.OneCopyOfKeptLines),
      ahead_(std::max(ahead, 2 * kChunkLines)),
      fromLine_(fromLine),
      warm_(warm),
      produced_(fromLine),
      releasedBelow_(fromLine) {
  source_.Handle = handle;
  source_.BufFileOffset = fromOffset;
  // Whatever the reader of a small file stores is made here, on the thread
  // that starts it: the reader then makes no heap of its own.
  source_.ReadBuffer.reserve(kFeedReadBlock);
  if (tuning.FeedPoolChunks > 0) MapPool(tuning.FeedPoolChunks, fromOffset);
  if (const int error = pthread_create(&thread_, nullptr, &LineFeed::Run, this); error != 0) {
    spare_.clear();
    if (pool_ != nullptr) keptMappings.Give(pool_, poolBytes_);
    throw std::system_error(error, std::generic_category(), "a reader thread could not be started");
  }
  started_ = true;
}

void* LineFeed::Run(void* feed) {
  static_cast<LineFeed*>(feed)->Produce();
  return nullptr;
}

void LineFeed::MapPool(int32_t chunks, int64_t fromOffset) {
  constexpr std::size_t kLineBytes = sizeof(Line) * kChunkLines;
  static_assert(kLineBytes % alignof(Line) == 0 && kPoolTextBytes % alignof(Line) == 0);
  // Of one size whatever the file, to be taken again by the next run.
  const std::size_t bytes = static_cast<std::size_t>(chunks) * (kLineBytes + kPoolTextBytes);
  // No more chunks than the file can fill: a line takes a byte at least.
  struct stat st {};
  if (fstat(source_.Handle, &st) == 0 && S_ISREG(st.st_mode)) {
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(st.st_size) - fromOffset);
    chunks = static_cast<int32_t>(std::min<int64_t>(chunks, left / kChunkLines + 1));
  }
  // Address space only: a page is taken when a line or a text is first
  // written to it, as on the heap.
  void* pool = keptMappings.Take(bytes);
  if (pool == nullptr)
    pool = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pool == MAP_FAILED) return;  // the heap then
  pool_ = pool;
  poolBytes_ = bytes;
  // Taken from the back: the first chunk at the mapping's start.
  char* at = static_cast<char*>(pool) + static_cast<std::size_t>(chunks) * (kLineBytes + kPoolTextBytes);
  for (int32_t c = 0; c < chunks; ++c) {
    at -= kLineBytes + kPoolTextBytes;
    spare_.push_back(std::make_unique<Chunk>(reinterpret_cast<Line*>(at), at + kLineBytes, kPoolTextBytes));
  }
}

LineFeed::~LineFeed() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  if (started_) pthread_join(thread_, nullptr);
  source_.Handle = -1;  // the run's file, closed by the run
  live_.clear();
  spare_.clear();
  cached_ = nullptr;
  if (pool_ != nullptr) keptMappings.Give(pool_, poolBytes_);
}

void LineFeed::Produce() {
  try {
    ReadAll();
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = std::current_exception();
    ended_ = true;
    cv_.notify_all();
  }
}

LineFeed::Chunk* LineFeed::NextChunk(int32_t base) {
  std::unique_lock<std::mutex> lock(mutex_);
  waitingFor_ = base;
  if (!stop_ && !MayStart(base)) waited_ = true;
  cv_.wait(lock, [&] { return stop_ || MayStart(base); });
  waitingFor_ = -1;
  if (stop_) return nullptr;
  std::unique_ptr<Chunk> chunk;
  if (!spare_.empty()) {
    chunk = std::move(spare_.back());
    spare_.pop_back();
  } else {
    chunk = std::make_unique<Chunk>();
  }
  chunk->base = base;
  chunk->ResetTexts();
  if (opt_.AnyDpOption() && !chunk->dp) chunk->dp.reset(new LineDp[kChunkLines]);
  live_.push_back(std::move(chunk));
  return live_.back().get();
}

void LineFeed::Publish(int32_t count, bool ended) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    produced_ = count;
    if (ended) {
      ended_ = true;
      endPremature_ = source_.PrematureEof;
    }
  }
  cv_.notify_all();
}

// What ReadLine, StoreLine and ProcessLines do to each line of a set, here
// in file order from the first line on, with the scan state carried from
// line to line as the sets carry it.
void LineFeed::ReadAll() {
  const TCompareOptions& o = opt_;
  const bool keepState = o.AnyDpOption();
  const bool prefetchW = HasPrefetchW();
  TDpScanState state;
  DpBlankLog blanked;
  Chunk* chunk = nullptr;
  int32_t index = fromLine_;
  // Sized here (its room was taken when the feed was made), the reads keep
  // it; a smaller file fills part of it.
  source_.ReadBuffer.resize(kFeedReadBlock);
  for (;;) {
    if (chunk == nullptr || index == chunk->base + kChunkLines) {
      if (chunk != nullptr) Publish(index, false);
      chunk = NextChunk(index);
      if (chunk == nullptr) return;
    }
    source_.PrematureEof = false;
    ReadLineWith(source_, false, o.Ieof);
    if (source_.AtEof) {
      Publish(index, true);
      if (warm_ != nullptr && !waited_) WarmRest();
      return;
    }
    Line* at = &chunk->lines[static_cast<std::size_t>(index - chunk->base)];
    ClaimAhead(prefetchW, at + 16);
    Line& L = *new (at) Line{};
    if (source_.PrematureEof && firstPremature_.load(std::memory_order_relaxed) == INT32_MAX)
      firstPremature_.store(index, std::memory_order_relaxed);
    TLineEntry& E = L.entry;
    E.Length = static_cast<int16_t>(source_.LineLength);
    const auto length = static_cast<std::size_t>(E.Length);
    // Without a Dp option the compare text is squeezed straight from the
    // line buffer: reading back a copy just made stalls on its stores.
    const bool direct = !o.DpActive && !o.Dcob;
    // Most of a reader's time goes to faulting in fresh pages: a line that
    // keying leaves as it is needs no second copy for the listing.
    E.RawInText = direct && oneCopy_ && KeyingKeepsBytes(source_.LineBuffer, length, o.Icas);
    E.Text = chunk->AllocateText(E.RawInText ? length + 4 : length + 4 + length);
    // The arena was last written sets ago and is out of the cache: its lines
    // are claimed ahead, or the stores' misses fill the store buffer.
    ClaimAhead(prefetchW, E.Text + 1024);
    ClaimAhead(prefetchW, E.Text + 1088);
    if (!E.RawInText) std::memcpy(E.Text + length + 4, source_.LineBuffer, length);
    if (!direct) std::memcpy(E.Text, source_.LineBuffer, length);
    if (CobolCommentLine(o, source_.LineBuffer, E.Length)) E.DpLine = true;
    LineDp* D = nullptr;
    if (keepState) {
      D = &chunk->dp[static_cast<std::size_t>(index - chunk->base)];
      *D = LineDp{};
      D->before = state;
    }
    if (o.DpActive) {
      blanked.clear();
      DpClassify(o, nullptr, state, E, &blanked);
      if (!blanked.empty()) {
        // Kept with the line's text; a line is at most kMaxLineLength long.
        auto* bounds = reinterpret_cast<int16_t*>(chunk->AllocateText(blanked.size() * 2 * sizeof(int16_t) + 2));
        bounds = reinterpret_cast<int16_t*>((reinterpret_cast<std::uintptr_t>(bounds) + 1) & ~std::uintptr_t{1});
        for (std::size_t b = 0; b < blanked.size(); ++b) {
          bounds[2 * b] = static_cast<int16_t>(blanked[b].first);
          bounds[2 * b + 1] = static_cast<int16_t>(blanked[b].second);
        }
        if (D != nullptr) D->blanked = BlankedStretches{bounds, static_cast<int32_t>(blanked.size())};
      }
    }
    if (direct) {
      if (o.Icas) LowerBytes(source_.LineBuffer, length);
      SqueezeAndKey(E, E.Length, source_.LineBuffer);
    } else if (!E.DpLine) {
      if (o.Icas) LowerBytes(E.Text, length);
      SqueezeAndKey(E, E.Length);
    }
    if (!E.DpLine) L.hash = LineTextHash(E);
    ++index;
    if (index % kPublishEvery == 0) Publish(index, false);
  }
}

// With all of a small file read, this thread would only end: while the
// compare goes on with the first set, it faults in the heap the compare
// takes next, rather than the compare doing it one page at a time. A read
// of the feed's end by the compare does not wait for this.
void LineFeed::WarmRest() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
    }
    char* from = nullptr;
    std::size_t n = 0;
    if (!warm_->NextPiece(from, n)) return;
    // Gone already, or a kernel without it: nothing more to do.
    if (madvise(from, n, MADV_POPULATE_WRITE) != 0) return;
  }
}

const LineFeed::Line* LineFeed::GetSlow(int32_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [&] { return produced_ > index || ended_; });
  if (failure_) std::rethrow_exception(failure_);
  if (index >= produced_) return nullptr;
  // A line given up by Release is never asked for again: asking is a fault
  // of the caller, not the end of the file.
  if (live_.empty() || index < live_.front()->base) throw std::logic_error("line asked for after its release");
  Chunk* chunk = live_[static_cast<std::size_t>((index - live_.front()->base) / kChunkLines)].get();
  cached_ = chunk;
  cachedBase_ = chunk->base;
  cachedEnd_ = std::min(chunk->base + kChunkLines, produced_);
  return &chunk->lines[static_cast<std::size_t>(index - chunk->base)];
}

bool LineFeed::Holds(int64_t end) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_ || produced_ >= end;
}

bool LineFeed::EndPremature() {
  std::lock_guard<std::mutex> lock(mutex_);
  return endPremature_;
}

void LineFeed::Release(int32_t index) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    releasedBelow_ = std::max(releasedBelow_, index);
    // Sets cut short release a few lines each: the reader is woken only
    // once it may go on, not for every set.
    wake = waitingFor_ >= 0 && MayStart(waitingFor_);
    while (!live_.empty() && live_.front()->base + kChunkLines <= releasedBelow_) {
      if (cached_ == live_.front().get()) {
        cached_ = nullptr;
        cachedBase_ = cachedEnd_ = 0;
      }
      spare_.push_back(std::move(live_.front()));
      live_.pop_front();
    }
  }
  if (wake) cv_.notify_all();
}

}  // namespace lintrova
