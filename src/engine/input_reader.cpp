#include "engine/input_reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// The C library's header is written for C (_Bool), which clang's C++ does
// not take: clang builds ask the processor instead.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#define LINTROVA_CPU_FEATURES_FROM_LIBC 1
#include <sys/platform/x86.h>
#endif
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <cstring>

#include "engine/dp_filters.h"
#include "engine/equal_start.h"
#include "engine/huge_pages.h"
#include "engine/line_feed.h"
#include "engine/resumed_sets.h"

namespace lintrova {

namespace {

// Bytes that end the fast copy loop of ReadLine.
struct SpecialBytes {
  bool table[256] = {};
  constexpr SpecialBytes() {
    table[9] = table[10] = table[13] = table[kEofChar] = true;
  }
};
constexpr SpecialBytes kSpecial;

// A pipe or device gives at most this much: an endless one (/dev/zero,
// `yes |`) must not fill the temporary folder.
constexpr int64_t kMaxCopiedInputBytes = int64_t{1} << 30;

// Copies a pipe or device into an unlinked temporary file, so that the file
// can be rewound and read again like any other. Fails with EFBIG past
// kMaxCopiedInputBytes.
int CopyToTempFile(int source) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/lintrova-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) return -1;
  unlink(pattern.c_str());
  char buffer[65536];
  int64_t copied = 0;
  for (;;) {
    ssize_t got = read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    copied += got;
    if (copied > kMaxCopiedInputBytes) {
      close(fd);
      errno = EFBIG;
      return -1;
    }
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(fd, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        const int err = put < 0 ? errno : EIO;
        close(fd);
        errno = err;
        return -1;
      }
      done += put;
    }
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

bool Refill(TInputFile& F) {
  F.BufFileOffset += F.BufPos;
  F.BufPos = 0;
  F.BufRemaining = 0;
  if (F.Handle < 0) return false;
  // Allocated at the first read, and no larger than the file: a reader
  // that the feed stands in for, or one of a small file, touches no pages
  // it does not read into (a file that grows meanwhile takes more reads).
  if (F.ReadBuffer.empty()) {
    std::size_t size = kReadBufferSize;
    struct stat st {};
    if (fstat(F.Handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < kReadBufferSize)
      size = (static_cast<std::size_t>(st.st_size) + 4096) & ~static_cast<std::size_t>(4095);
    F.ReadBuffer.resize(size);
  }
  for (;;) {
    // At the reader's own offset, not the descriptor's: readers of the same
    // file on other threads keep theirs.
    ssize_t got = pread(F.Handle, F.ReadBuffer.data(), F.ReadBuffer.size(), F.BufFileOffset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // end of file, or a read error taken as the end
    F.BufRemaining = static_cast<int32_t>(got);
    return true;
  }
}

// True when a byte follows the one at BufPos (which is still unconsumed).
bool MoreAfterCurrent(TInputFile& F) {
  if (F.BufRemaining > 1) return true;
  unsigned char probe;
  for (;;) {
    ssize_t got = pread(F.Handle, &probe, 1, F.ConsumedOffset() + 1);
    if (got < 0 && errno == EINTR) continue;
    return got == 1;
  }
}

void Consume(TInputFile& F, int32_t n) {
  F.BufPos += n;
  F.BufRemaining -= n;
}

// Peeks the next byte of the file; -1 when the file has ended.
int PeekByte(TInputFile& F) {
  if (F.BufRemaining == 0 && !Refill(F)) return -1;
  return F.ReadBuffer[F.BufPos];
}

void ConsumeLineEnd(TInputFile& F) {
  int c = PeekByte(F);
  if (c == 13) {
    Consume(F, 1);
    if (PeekByte(F) == 10) Consume(F, 1);
  } else if (c == 10) {
    Consume(F, 1);
  }
}

// Takes note of F's size and modification time; true when they differ from
// what was seen before.
bool LookForChange(TInputFile& F) {
  struct stat st {};
  if (F.Handle < 0 || fstat(F.Handle, &st) != 0) return false;
  const int64_t size = static_cast<int64_t>(st.st_size);
  const int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (size == F.SeenSize && mtime == F.SeenModTimeNs) return false;
  F.SeenSize = size;
  F.SeenModTimeNs = mtime;
  return true;
}

void SeekTo(TInputFile& F, int64_t offset) {
  if (F.Handle >= 0) lseek(F.Handle, offset, SEEK_SET);
  F.BufFileOffset = offset;
  F.BufPos = 0;
  F.BufRemaining = 0;
}

}  // namespace

int OpenInputFile(TInputFile& F) {
  F.ReadBuffer.clear();
  // Standard input is read through a copy of its descriptor, closed like
  // any other input file's.
  int fd = F.FromStandardInput ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3) : open(F.FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return err;
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    return EISDIR;
  }
  F.ModTime = static_cast<int64_t>(st.st_mtime);
  F.ModTimeKnown = true;
  if (!S_ISREG(st.st_mode)) {
    int copy = CopyToTempFile(fd);
    int err = errno;
    close(fd);
    if (copy < 0) return err ? err : EIO;
    fd = copy;
  }
  F.Handle = fd;
  LookForChange(F);
  return 0;
}

int64_t MostLines(const TInputFile& F, int64_t atLeast) {
  struct stat st {};
  if (F.Handle < 0 || fstat(F.Handle, &st) != 0) return 0;
  const int64_t size = static_cast<int64_t>(st.st_size);
  if (size < atLeast) return size;
  // Every line but the last ends in LF, CR or CR LF; one longer than
  // kMaxLineLength is cut into pieces, which adds at most size /
  // kMaxLineLength lines.
  int64_t ends = 0;
  std::vector<char> block(1 << 20);
  bool crBefore = false;  // the last block ended in CR
  for (int64_t at = 0;;) {
    const ssize_t got = pread(F.Handle, block.data(), block.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const char* begin = block.data();
    const char* end = begin + got;
    ends += std::count(begin, end, '\n');
    for (const char* cr = begin; (cr = static_cast<const char*>(std::memchr(cr, '\r', end - cr))) != nullptr; ++cr)
      if (cr + 1 == end || cr[1] != '\n') ++ends;
    if (crBefore && *begin == '\n') --ends;  // counted as a lone CR already
    crBefore = end[-1] == '\r';
    at += got;
    if (ends + size / kMaxLineLength >= atLeast) return atLeast;
  }
  char last = '\n';
  while (size > 0 && pread(F.Handle, &last, 1, size - 1) < 0 && errno == EINTR) {
  }
  const bool unended = last != '\n' && last != '\r';
  return ends + (unended ? 1 : 0) + size / kMaxLineLength;
}

void CloseInputFile(TInputFile& F) {
  if (F.Handle >= 0) close(F.Handle);
  F.Handle = -1;
  F.ReadBuffer.clear();
  F.ReadBuffer.shrink_to_fit();
}

std::string FileDateText(const TInputFile& F) {
  if (!F.ModTimeKnown) return std::string();
  std::time_t t = static_cast<std::time_t>(F.ModTime);
  std::tm local {};
  localtime_r(&t, &local);
  char buffer[128];
  std::size_t n = std::strftime(buffer, sizeof buffer, "%x %X", &local);
  return std::string(buffer, n);
}

// One line of F into LineBuffer. ReadLine depends only on the byte position
// it starts from: an end-of-file character that ends the text is left
// unconsumed, so the next call meets it again and reports the end. That is
// what lets Rewind seek to a remembered line start.
void ReadLine(CompareRun& run, TInputFile& F) {
  ReadLineWith(F, run.Opt.ListingPhase && run.Opt.Xtab, run.Opt.Ieof);
}

void ReadLineWith(TInputFile& F, bool keepTabs, bool ieof) {
  char* out = F.LineBuffer;
  int32_t i = 0;
  for (;;) {
    if (F.BufRemaining == 0 && !Refill(F)) {
      if (i == 0) F.AtEof = true;
      break;
    }
    const unsigned char* p = F.ReadBuffer.data() + F.BufPos;
    int32_t avail = F.BufRemaining < kMaxLineLength - i ? F.BufRemaining : kMaxLineLength - i;
    int32_t k = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the first below 27: one exit a line,
    // where the word loop's count, and so its exit, varies with the length.
    const __m128i low = _mm_set1_epi8(27);
    while (k + 16 <= avail) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + k), v);
      const unsigned kept = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, low), v)));
      if (kept != 0xFFFF) {
        k += __builtin_ctz(~kept);
        break;
      }
      k += 16;
    }
#endif
    // Eight bytes at a time while none of them is below 27 (a candidate for
    // TAB, LF, CR or the end-of-file character); ordinary text rarely is.
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    // Each word is stored as it is tested (out has room: i + avail is at
    // most the line's length limit); a copy call per line costs more than
    // the scan.
    while (k + 8 <= avail) {
      uint64_t w;
      std::memcpy(&w, p + k, 8);
      if (((w - kOnes * 27) & ~w & kHigh) != 0) break;
      std::memcpy(out + i + k, &w, 8);
      k += 8;
    }
    while (k < avail && !kSpecial.table[p[k]]) {
      out[i + k] = static_cast<char>(p[k]);
      ++k;
    }
    i += k;
    Consume(F, k);
    if (i == kMaxLineLength) {
      ConsumeLineEnd(F);  // a line end right behind a full line belongs to it
      break;
    }
    if (k == avail) continue;  // buffer used up
    const unsigned char c = p[k];
    if (c == 13 || c == 10) {
      Consume(F, 1);
      if (c == 13 && PeekByte(F) == 10) Consume(F, 1);
      if (i == 0) out[i++] = ' ';
      break;
    }
    if (c == 9) {
      Consume(F, 1);
      out[i++] = keepTabs ? '\t' : ' ';
    } else {  // the end-of-file character
      if (!MoreAfterCurrent(F)) {
        if (i == 0) F.AtEof = true;
        break;
      }
      F.PrematureEof = true;
      if (!ieof) {
        if (i == 0) F.AtEof = true;
        break;
      }
      Consume(F, 1);
      out[i++] = static_cast<char>(kEofChar);
    }
    if (i == kMaxLineLength) {
      ConsumeLineEnd(F);
      break;
    }
  }
  if (i > F.Longest) F.Longest = i;
  F.LineLength = i;
  if (!F.AtEof) ++F.LinesRead;
}

void RewindFile(CompareRun& run, TInputFile& F) {
  // A change seen when the listing comes back to the set means its lines
  // may no longer be what the compare read (and a second pass over a set
  // found changed reads none of them); one seen before the set is read
  // only makes the run's sets disagree, which the warning reports.
  TSetPositions& at = run.At(F);
  const bool changed = LookForChange(F);
  if (changed) F.Changed = true;
  if (!run.Opt.ListingPhase)
    at.LostFrom = 0;
  else if (changed || at.LostFrom > 0)
    at.LostFrom = 1;
  F.AtEof = false;
  F.BufRemaining = 0;
  F.LinesRead = 0;
  const int32_t skip = at.StartSkip;
  const int32_t rel = skip - F.CheckpointBase;
  if (F.CheckpointBase >= 0 && rel >= 0 && rel < static_cast<int32_t>(F.LineOffsets.size())) {
    // Every line before the set was read before: seek past them instead.
    SeekTo(F, F.LineOffsets[static_cast<std::size_t>(rel)]);
    F.LinesRead = skip;
    return;
  }
  SeekTo(F, 0);
  // Past the end every further call only reports the end again.
  for (int32_t k = 0; k < skip && !F.AtEof; ++k) ReadLine(run, F);
}

void Rewind(CompareRun& run) {
  RewindFile(run, run.NewFile);
  RewindFile(run, run.OldFile);
}

namespace {

// The raw copy of a line sits behind its compare text and the text's four
// bytes of slack, in the same allocation: no pointer per line is needed.
char* KeptRawLine(const TLineEntry& E) { return E.RawInText ? E.Text : E.Text + E.Length + 4; }

}  // namespace

void StoreLineText(CompareRun& run, TInputFile& F, TLineEntry& E, int32_t& shortLines, bool keepRaw,
                   TextArena* arena) {
  TCompareOptions& o = run.Opt;
  E.Length = static_cast<int16_t>(F.LineLength);
  const auto length = static_cast<std::size_t>(E.Length);
  E.Text = (arena != nullptr ? *arena : run.Set.Arena).Allocate(length + 4 + (keepRaw ? length : 0));
  if (keepRaw) std::memcpy(KeptRawLine(E), F.LineBuffer, length);
  if (!o.CcolActive) {
    std::memcpy(E.Text, F.LineBuffer, static_cast<std::size_t>(E.Length));
    // Cobol comment lines are recognised without compare columns too.
    if (CobolCommentLine(o, F.LineBuffer, E.Length)) E.DpLine = true;
    return;
  }
  if (o.CcolStart > E.Length) {
    F.ShortLineSeen = true;
    E.CompLength = 0;
    E.DpLine = true;
    E.ShortLine = true;
    o.DpActive = true;
    ++shortLines;
    return;
  }
  if (CobolCommentLine(o, F.LineBuffer, E.Length)) E.DpLine = true;
  int32_t comp = E.Length - o.CcolStart + 1;
  if (o.CcolStop != 0) comp = MinInt(comp, o.CcolStop - o.CcolStart + 1);
  E.CompLength = static_cast<int16_t>(comp);
  std::memcpy(E.Text, F.LineBuffer + o.CcolStart - 1, static_cast<std::size_t>(comp));
}

void ClearTable(std::vector<TLineEntry>& table, int32_t used) { ClearTableFrom(table, 0, used); }

void ClearTableFrom(std::vector<TLineEntry>& table, int32_t from, int32_t used) {
  const std::size_t n = std::min(table.size(), static_cast<std::size_t>(used) + 2);
  const std::size_t first = std::min(n, static_cast<std::size_t>(from));
  std::fill(table.begin() + static_cast<std::ptrdiff_t>(first), table.begin() + static_cast<std::ptrdiff_t>(n),
            TLineEntry{});
}

namespace {

// The size a per-line vector grows to when `index` no longer fits. Doubling
// would leave a set of all lines up to twice its size; past a few thousand
// lines the file's size over the bytes read so far tells how many lines
// are still to come, so such a set is sized about once.
std::size_t GrownSize(const TInputFile& F, int32_t index) {
  const auto doubled = static_cast<std::size_t>(index) * 2 + 16;
  const int64_t consumed = F.ConsumedOffset();
  struct stat st {};
  if (index < 4096 || consumed <= 0 || F.Handle < 0 || fstat(F.Handle, &st) != 0 || !S_ISREG(st.st_mode))
    return doubled;
  const auto least = static_cast<std::size_t>(index) + static_cast<std::size_t>(index) / 8 + 16;
  const double projected = static_cast<double>(index) * static_cast<double>(st.st_size) /
                               static_cast<double>(consumed) * 1.02 + 64;
  if (projected <= static_cast<double>(least)) return least;
  if (projected >= static_cast<double>(doubled)) return doubled;
  return static_cast<std::size_t>(projected);
}

// A set limit also bounds the table: a set of 65534 lines from a file of
// millions must not be sized for the whole file.
void EnsureTable(std::vector<TLineEntry>& table, int32_t index, const TInputFile& F, int32_t limit) {
  if (static_cast<int32_t>(table.size()) > index + 1) return;
  std::size_t size = GrownSize(F, index + 1);
  if (limit > 0) size = std::max(std::min(size, static_cast<std::size_t>(limit) + 3), static_cast<std::size_t>(index) + 2);
  ResizeAdvised(table, size);
}

void StoreLine(CompareRun& run, TInputFile& F, TLineEntry& E, int32_t& shortLines, TextArena* arena = nullptr) {
  StoreLineText(run, F, E, shortLines, run.Set.RawKept, arena);
}


void RecordLineStart(TInputFile& F, int32_t stored) {
  if (static_cast<int32_t>(F.LineOffsets.size()) <= stored) F.LineOffsets.resize(static_cast<std::size_t>(stored) + 1);
  F.LineOffsets[static_cast<std::size_t>(stored)] = F.ConsumedOffset();
}

void ReadProgress(CompareRun& run, int32_t count) {
  if (count % 100 != 0 || !run.host->ProgressEnabled()) return;
  run.host->InvertImages();
  run.Status("Read Input Processing - Line = %d ", count);
  run.host->ProcessEvents();
}

// The progress a set of j New and i Old lines read whole at once shows: the
// points the alternating reading passes, in its order.
void SetReadProgress(CompareRun& run, int32_t j, int32_t i) {
  if (!run.host->ProgressEnabled()) return;
  for (int32_t t = 100; t <= MaxInt(j, i); t += 100) {
    if (t <= j) ReadProgress(run, t);
    if (t <= i) ReadProgress(run, t);
  }
}

// A set of all lines without part compares or compare columns: each file
// is read to its end whatever the other holds, and nothing its reading
// touches is shared, so the Old file is read on a thread of its own. As the
// alternating reading, the set ends up marked as differing (its last pass
// always meets the end of the New file).
bool ReadWholeFilesApart(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  if (run.SetLimit() != 0 || o.PcmpNew || o.PcmpOld || o.CcolActive) return false;
  int32_t j = 0, i = 0;
  auto readAll = [&run](TInputFile& F, std::vector<TLineEntry>& table, int32_t& count, int32_t& shortLines,
                        TextArena* arena, bool progress) {
    while (!F.AtEof) {
      ReadLine(run, F);
      if (F.AtEof) break;
      ++count;
      EnsureTable(table, count, F, 0);
      StoreLine(run, F, table[static_cast<std::size_t>(count)], shortLines, arena);
      if (progress) ReadProgress(run, count);
    }
  };
  std::exception_ptr failure;
  std::thread oldSide;
  try {
    oldSide = std::thread([&] {
      try {
        readAll(run.OldFile, run.Set.OldLineTable, i, o.Totals.OldShortLines, &run.Set.OldListArena, false);
      } catch (...) {
        failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    readAll(run.OldFile, run.Set.OldLineTable, i, o.Totals.OldShortLines, &run.Set.OldListArena, false);
  }
  try {
    readAll(run.NewFile, run.Set.NewLineTable, j, o.Totals.NewShortLines, nullptr, true);
  } catch (...) {
    if (oldSide.joinable()) oldSide.join();
    throw;
  }
  if (oldSide.joinable()) oldSide.join();
  if (failure) std::rethrow_exception(failure);
  o.LinesDiffer = true;
  run.Set.NewAt.LineCount = run.Set.NewAt.StoredCount = j;
  run.Set.OldAt.LineCount = run.Set.OldAt.StoredCount = i;
  return true;
}

// In place of Rewind when a feed serves F: the lines are not read again,
// only the change check and the reading position are as Rewind leaves them.
void RewindFed(TInputFile& F, TSetPositions& at, LineFeed& feed, int32_t listedFrom, bool look = true) {
  if (look && LookForChange(F)) F.Changed = true;
  at.LostFrom = 0;
  F.AtEof = false;
  F.LinesRead = at.StartSkip;
  feed.Release(MinInt(at.StartSkip, listedFrom));
}

// The lines of a set of at most `limit` from F's feed into
// table[count + 1..], up to `upTo` in all, as the reading alternating
// between the files leaves them and F: each file is read up to the limit or
// to its end, whatever the other holds. Returns the count.
int32_t TakeFedLines(TInputFile& F, LineFeed& feed, std::vector<TLineEntry>& table, std::vector<TDpScanState>* before,
                     std::vector<BlankedStretches>* blanked, int32_t count, int32_t upTo, int32_t limit) {
  return feed.HandOut(F, count, upTo, [&](const LineFeed::Line* lines, const LineFeed::LineDp* dp, int32_t n, int32_t at) {
    EnsureTable(table, at + n, F, limit);
    TLineEntry* out = table.data() + at + 1;
    for (int32_t k = 0; k < n; ++k) {
      out[k] = lines[k].entry;
      // The matcher's walk then compares the texts in bucket order; fetched
      // here in line order, their misses overlap.
      __builtin_prefetch(lines[k].entry.Text);
    }
    if (before != nullptr)
      for (int32_t k = 0; k < n; ++k) (*before)[static_cast<std::size_t>(at + 1 + k)] = dp[k].before;
    if (blanked != nullptr)
      for (int32_t k = 0; k < n; ++k) (*blanked)[static_cast<std::size_t>(at + 1 + k)] = dp[k].blanked;
  });
}

// Faults in the next piece of the compare's heap to warm, a byte written
// to each page; false once all is handed out.
bool WarmStep(HeapToWarm* warm) {
  char* from = nullptr;
  std::size_t n = 0;
  if (warm == nullptr || !warm->NextPiece(from, n)) return false;
  auto* bytes = static_cast<volatile char*>(from);
  for (std::size_t k = 0; k < n; k += 4096) bytes[k] = 0;
  return true;
}

// The set from both feeds. The alternating reading compares each pair of
// lines as it goes, until one differs; a file that ends within the set
// counts as a difference too.
void ReadSetFromFeeds(CompareRun& run, const SetFeeds& feeds, int32_t& j, int32_t& i) {
  TCompareOptions& o = run.Opt;
  TInputFile& NF = run.NewFile;
  TInputFile& OF = run.OldFile;
  const int32_t limit = run.SetLimit();
  const bool states = o.AnyDpOption();
  // The two tables are filled a stretch at a time, each as its reader has
  // it: lines are copied while the rest are still being read, rather than
  // all of them once the readers are done (they end about together). While
  // neither stretch is there the heap is warmed a step; with nothing left
  // to warm, both are waited for in turn.
  constexpr int32_t kStretch = 512;
  j = i = 0;
  for (bool newOpen = true, oldOpen = true; newOpen || oldOpen;) {
    const int32_t newUpTo = j + MinInt(kStretch, limit - j);
    const int32_t oldUpTo = i + MinInt(kStretch, limit - i);
    const bool newHeld = newOpen && feeds.New->Holds(int64_t{NF.LinesRead} + (newUpTo - j));
    const bool oldHeld = oldOpen && feeds.Old->Holds(int64_t{OF.LinesRead} + (oldUpTo - i));
    if (!newHeld && !oldHeld && WarmStep(feeds.Warm)) continue;
    if (newOpen && (newHeld || !oldHeld)) {
      j = TakeFedLines(NF, *feeds.New, run.Set.NewLineTable, states ? &run.Set.NewDpBefore : nullptr,
                       states ? &run.Set.NewBlanked : nullptr, j, newUpTo, limit);
      newOpen = j < limit && !NF.AtEof;
    }
    if (oldOpen && (oldHeld || !newHeld)) {
      i = TakeFedLines(OF, *feeds.Old, run.Set.OldLineTable, states ? &run.Set.OldDpBefore : nullptr,
                       states ? &run.Set.OldBlanked : nullptr, i, oldUpTo, limit);
      oldOpen = i < limit && !OF.AtEof;
    }
  }
  SetReadProgress(run, j, i);
  if (o.LinesDiffer) return;
  bool differ = NF.AtEof || OF.AtEof || i != j;
  for (int32_t k = 1; k <= j && !differ; ++k) {
    const TLineEntry& N = run.Set.NewLineTable[static_cast<std::size_t>(k)];
    const TLineEntry& O = run.Set.OldLineTable[static_cast<std::size_t>(k)];
    differ = N.Length != O.Length || !SameBytes(KeptRawLine(N), KeptRawLine(O), static_cast<std::size_t>(N.Length));
  }
  o.LinesDiffer = differ;
}

// A set whose lines differ nowhere is neither processed nor matched: its
// texts stay as read, which is what the listing of such a set shows.
void UndoProcessing(std::vector<TLineEntry>& table, int32_t count) {
  for (int32_t k = 1; k <= count; ++k) {
    TLineEntry& E = table[static_cast<std::size_t>(k)];
    if (!E.RawInText) std::memcpy(E.Text, KeptRawLine(E), static_cast<std::size_t>(E.Length));
    E.Key = 0;
    E.KeyLength = 0;
  }
}

// Every set is read outside the listing; the listing's second reading of it
// is served from memory unless TABs are kept.
void BeginSetReading(CompareRun& run) {
  run.Opt.ListingPhase = false;
  run.Set.RawKept = !run.Opt.Xtab;
}

}  // namespace

void ReadInput(CompareRun& run, const SetFeeds* feeds) {
  TCompareOptions& o = run.Opt;
  TInputFile& NF = run.NewFile;
  TInputFile& OF = run.OldFile;
  TSetPositions& NA = run.Set.NewAt;
  TSetPositions& OA = run.Set.OldAt;
  BeginSetReading(run);
  const bool fed = feeds != nullptr;
  const int32_t usedNew = MaxInt(NA.StoredCount, o.NewStored);
  const int32_t usedOld = MaxInt(OA.StoredCount, o.OldStored);
  // Fed lines are copied whole over their entries: only the unused entry 0
  // and what lies beyond the new set are cleared then, once its size is known.
  for (auto [table, used] : {std::pair{&run.Set.NewLineTable, usedNew}, std::pair{&run.Set.OldLineTable, usedOld}}) {
    if (!fed)
      ClearTable(*table, used);
    else if (!table->empty())
      (*table)[0] = TLineEntry{};
  }
  run.Set.LinesPrepared = fed;
  if (fed) {
    RewindFed(NF, NA, *feeds->New, feeds->NewListedFrom);
    RewindFed(OF, OA, *feeds->Old, feeds->OldListedFrom);
  } else {
    Rewind(run);
  }
  const int32_t limit = run.SetLimit();
  // A larger set grows its tables as lines come in: a size far beyond the
  // files must not allocate for lines they do not have.
  // Nor a set of small files for lines they cannot have (a line takes a
  // byte at least, and a grown file still grows the tables).
  for (auto [table, F] : {std::pair{&run.Set.NewLineTable, &NF}, std::pair{&run.Set.OldLineTable, &OF}}) {
    const int32_t presize = static_cast<int32_t>(std::min<int64_t>(MinInt(limit, kDefaultSetLines), F->SeenSize + 1));
    if (presize > 0 && table->size() < static_cast<std::size_t>(presize) + 3)
      table->resize(static_cast<std::size_t>(presize) + 3);
  }
  NF.CheckpointBase = NA.StartSkip;
  OF.CheckpointBase = OA.StartSkip;
  // Where each line starts is what a later set rewinds to; a set of all
  // lines has no later set, and its own start is enough for the listing.
  RecordLineStart(NF, 0);
  RecordLineStart(OF, 0);

  if (fed && o.AnyDpOption()) {
    const auto size = static_cast<std::size_t>(limit) + 3;
    for (auto* before : {&run.Set.NewDpBefore, &run.Set.OldDpBefore})
      if (before->size() < size) before->resize(size);
    for (auto* blanked : {&run.Set.NewBlanked, &run.Set.OldBlanked})
      if (blanked->size() < size) blanked->resize(size);
  }

  int32_t j = 0;  // New lines stored
  int32_t i = 0;  // Old lines stored
  if (fed) {
    ReadSetFromFeeds(run, *feeds, j, i);
    ClearTableFrom(run.Set.NewLineTable, j + 1, usedNew);
    ClearTableFrom(run.Set.OldLineTable, i + 1, usedOld);
  } else if (ReadWholeFilesApart(run)) {
    j = NA.StoredCount;
    i = OA.StoredCount;
  }
  while (!fed && !(NF.AtEof && OF.AtEof)) {
    const bool newFull = limit > 0 && j + 1 > limit;
    const bool newBottom = o.PcmpNew && o.PcmpNewBottom != 0 && NF.LinesRead >= o.PcmpNewBottom;
    if (newFull || newBottom) {
      if (!newBottom) break;
      NF.AtEof = true;
    }
    if (!NF.AtEof) {
      ReadLine(run, NF);
      if (!NF.AtEof) {
        ++j;
        EnsureTable(run.Set.NewLineTable, j, NF, limit);
        StoreLine(run, NF, run.Set.NewLineTable[j], o.Totals.NewShortLines);
        if (limit > 0) RecordLineStart(NF, j);
        ReadProgress(run, j);
      }
    }
    const bool oldFull = limit > 0 && i + 1 > limit;
    const bool oldBottom = o.PcmpOld && o.PcmpOldBottom != 0 && OF.LinesRead >= o.PcmpOldBottom;
    if (oldFull || oldBottom) {
      if (!oldBottom) break;
      OF.AtEof = true;
    }
    if (!OF.AtEof) {
      ReadLine(run, OF);
      if (!OF.AtEof) {
        ++i;
        EnsureTable(run.Set.OldLineTable, i, OF, limit);
        StoreLine(run, OF, run.Set.OldLineTable[i], o.Totals.OldShortLines);
        if (limit > 0) RecordLineStart(OF, i);
        ReadProgress(run, i);
      }
    }
    if (!o.LinesDiffer)
      o.LinesDiffer =
          StepDiffers(o, NF, OF, run.Set.NewLineTable[j].CompLength, i > 0 ? run.Set.OldLineTable[i].CompLength : 0);
  }
  NA.LineCount = NA.StoredCount = j;
  OA.LineCount = OA.StoredCount = i;
  o.NewStored = j;
  o.OldStored = i;
  EnsureTable(run.Set.NewLineTable, j + 1, NF, limit);
  EnsureTable(run.Set.OldLineTable, i + 1, OF, limit);
  run.Set.NewLineTable[j + 1] = EndOfSetEntry(i);
  run.Set.OldLineTable[i + 1] = EndOfSetEntry(j);
  if (i != j) o.LinesDiffer = true;
  if (NF.AtEof && OF.AtEof) o.InputExhausted = true;
  if (fed && !o.LinesDiffer && !o.DpActive) {
    UndoProcessing(run.Set.NewLineTable, j);
    UndoProcessing(run.Set.OldLineTable, i);
  }
}

void ReadEqualSet(CompareRun& run, const EqualSet& set) {
  TCompareOptions& o = run.Opt;
  BeginSetReading(run);
  run.Set.LinesPrepared = false;
  const int32_t n = run.SetLimit();
  for (TInputFile* F : {&run.NewFile, &run.OldFile}) {
    TSetPositions& at = run.At(*F);
    std::vector<TLineEntry>& table = F == &run.NewFile ? run.Set.NewLineTable : run.Set.OldLineTable;
    if (LookForChange(*F)) F->Changed = true;
    at.LostFrom = 0;
    at.LineCount = at.StoredCount = n;
    // Where Rewind finds the set and the one after it.
    F->CheckpointBase = at.StartSkip;
    if (F->LineOffsets.size() < static_cast<std::size_t>(n) + 1) F->LineOffsets.resize(static_cast<std::size_t>(n) + 1);
    F->LineOffsets[0] = set.start;
    F->LineOffsets[static_cast<std::size_t>(n)] = set.end;
    F->AtEof = false;
    F->LinesRead = at.StartSkip + n;
    F->LineLength = set.lastLength;
    F->Longest = MaxInt(F->Longest, set.longest);
    if (set.premature) F->PrematureEof = true;
    // Only the sets before this one, equal too, used the table: its entries
    // are as cleared but for the sentinel, written again in the same place.
    if (table.size() < static_cast<std::size_t>(n) + 2) table.resize(static_cast<std::size_t>(n) + 2);
    table[static_cast<std::size_t>(n) + 1] = EndOfSetEntry(n);
  }
  o.NewStored = o.OldStored = n;
  SetReadProgress(run, n, n);
}

void ReadResumedSet(CompareRun& run, const SetFeeds& feeds, ResumedSets& sets) {
  TCompareOptions& o = run.Opt;
  TInputFile& NF = run.NewFile;
  TInputFile& OF = run.OldFile;
  TSetPositions& NA = run.Set.NewAt;
  TSetPositions& OA = run.Set.OldAt;
  BeginSetReading(run);
  run.Set.LinesPrepared = true;
  // The lines come from the feeds, which read the files once: a file's
  // state is looked at every few milliseconds of these sets, which can
  // come thousands a second, and at the last set.
  const bool look = sets.TimeToLook();
  RewindFed(NF, NA, *feeds.New, feeds.NewListedFrom, look);
  RewindFed(OF, OA, *feeds.Old, feeds.OldListedFrom, look);
  NF.CheckpointBase = NA.StartSkip;
  OF.CheckpointBase = OA.StartSkip;
  RecordLineStart(NF, 0);
  RecordLineStart(OF, 0);
  const int32_t limit = run.SetLimit();
  sets.Begin(NA.StartSkip, OA.StartSkip, limit);
  const int32_t j = sets.Take(true, NF, *feeds.New, NA.StartSkip, limit);
  const int32_t i = sets.Take(false, OF, *feeds.Old, OA.StartSkip, limit);
  SetReadProgress(run, j, i);
  NA.LineCount = NA.StoredCount = j;
  OA.LineCount = OA.StoredCount = i;
  o.NewStored = j;
  o.OldStored = i;
  sets.Slide();
  if (i != j) o.LinesDiffer = true;
  if (NF.AtEof && OF.AtEof) o.InputExhausted = true;
  if (o.InputExhausted && !look)
    for (TInputFile* F : {&NF, &OF})
      if (LookForChange(*F)) F->Changed = true;
}

void RewindForListing(CompareRun& run) {
  if (!run.Set.RawKept) {
    Rewind(run);
    return;
  }
  for (TInputFile* F : {&run.NewFile, &run.OldFile}) {
    F->AtEof = false;
    F->LinesRead = run.At(*F).StartSkip;
  }
}

const char* ReReadFromFile(CompareRun& run, TInputFile& F, int32_t length) {
  TSetPositions& at = run.At(F);
  if (at.LostFrom == 0) {
    const int32_t longest = F.Longest;
    const bool premature = F.PrematureEof;
    ReadLine(run, F);
    if (!F.AtEof && F.LineLength == length) return F.LineBuffer;
    // What the changed file gave counts for nothing.
    F.Longest = longest;
    F.PrematureEof = premature;
    if (!F.AtEof) --F.LinesRead;  // counted once below
    at.LostFrom = F.LinesRead - at.StartSkip + 1;
    F.Changed = true;
  }
  F.AtEof = false;
  ++F.LinesRead;
  F.LineLength = length;
  return run.BlankBuffer.data();
}

void LookForInputChanges(CompareRun& run) {
  for (TInputFile* F : {&run.NewFile, &run.OldFile})
    if (LookForChange(*F)) F->Changed = true;
}

const char* ReReadLine(CompareRun& run, TInputFile& F, int32_t k) {
  const bool isNew = &F == &run.NewFile;
  const TLineEntry& E = (isNew ? run.Set.NewLineTable : run.Set.OldLineTable)[static_cast<std::size_t>(k)];
  if (!run.Set.RawKept) return ReReadFromFile(run, F, E.Length);
  F.LineLength = E.Length;
  ++F.LinesRead;
  return KeptRawLine(E);
}

namespace {

// The m kept bytes of T padded to an even length (one blank line: two
// zeros, length 1); returns the key length.
int PadSqueezed(char* T, int m) {
  if (m == 0) {
    T[0] = 0;
    T[1] = 0;
    return 1;
  }
  if (m % 2 != 0) {
    T[m] = 0;
    return m + 1;
  }
  return m;
}

}  // namespace

int SqueezeBlanks(char* T, int n) {
  int m = 0;
  for (int k = 0; k < n; ++k)
    if (T[k] != ' ') T[m++] = T[k];
  return PadSqueezed(T, m);
}

int16_t LineKey(const char* T, int keyLength) {
  uint16_t sum = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(T);
  for (int w = 0; w < (keyLength + 1) / 2; ++w)
    sum = static_cast<uint16_t>(sum + b[2 * w] + 256u * b[2 * w + 1]);
  return sum == 0 ? static_cast<int16_t>(-1) : static_cast<int16_t>(sum);
}

namespace {

void SetKey(TLineEntry& E, int keyLength, uint32_t sum) {
  E.KeyLength = static_cast<int16_t>(keyLength);
  const auto key = static_cast<uint16_t>(sum);
  E.Key = key == 0 ? static_cast<int16_t>(-1) : static_cast<int16_t>(key);
}

}  // namespace

// SqueezeBlanks and LineKey in one pass: the key sums the kept bytes at even
// positions as low bytes and at odd positions as high bytes of 16-bit words.
void SqueezeAndKeyPlain(TLineEntry& E, int n, const char* from) {
  char* T = E.Text;
  const char* S = from != nullptr ? from : T;
  int m = 0;
  uint32_t sum = 0;
  int k = 0;
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(' ');
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  // Sixteen bytes at a time: a stretch without blanks moves whole and adds
  // its 16-bit words to the key at once (as they land at an even or an odd
  // position); a stretch of blanks is dropped; a mixed one moves its kept
  // bytes one by one.
  while (k + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S + k));
    const unsigned blankMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blanks)));
    if (blankMask == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(T + m), v);
      const __m128i lo = _mm_and_si128(v, lowBytes);  // bytes at even offsets
      const __m128i hi = _mm_srli_epi16(v, 8);        // bytes at odd offsets
      const __m128i zero = _mm_setzero_si128();
      const __m128i sumLo = _mm_sad_epu8(lo, zero);
      const __m128i sumHi = _mm_sad_epu8(hi, zero);
      const uint32_t even = static_cast<uint32_t>(_mm_cvtsi128_si32(sumLo) + _mm_extract_epi16(sumLo, 4));
      const uint32_t odd = static_cast<uint32_t>(_mm_cvtsi128_si32(sumHi) + _mm_extract_epi16(sumHi, 4));
      sum += (m & 1) == 0 ? even + (odd << 8) : odd + (even << 8);
      m += 16;
    } else if (blankMask != 0xFFFF) {
      alignas(16) unsigned char bytes[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes), v);
      for (unsigned keep = ~blankMask & 0xFFFFu; keep != 0; keep &= keep - 1) {
        const unsigned char c = bytes[__builtin_ctz(keep)];
        T[m] = static_cast<char>(c);
        sum += static_cast<uint32_t>(c) << ((m & 1) * 8);
        ++m;
      }
    }
    k += 16;
  }
#endif
  for (; k < n; ++k) {
    const unsigned char c = static_cast<unsigned char>(S[k]);
    T[m] = static_cast<char>(c);
    const uint32_t keep = c != ' ';
    sum += (keep * c) << ((m & 1) * 8);
    m += static_cast<int>(keep);
  }
  SetKey(E, PadSqueezed(T, m), sum);
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

// For each pattern of kept bytes among eight, the shuffle that moves them
// to the front.
struct KeepShuffles {
  alignas(16) unsigned char index[256][8];
  constexpr KeepShuffles() : index{} {
    for (int mask = 0; mask < 256; ++mask) {
      int m = 0;
      for (int b = 0; b < 8; ++b)
        if (mask & (1 << b)) index[mask][m++] = static_cast<unsigned char>(b);
      for (; m < 8; ++m) index[mask][m] = 0x80;
    }
  }
};
constexpr KeepShuffles kKeepShuffles;

// The key's share of the bytes of v's lower eight (lower) or all sixteen
// bytes landing at squeezed position m: bytes at even offsets of v are low
// bytes of their words when m is even, high bytes when it is odd.
__attribute__((target("ssse3"))) inline uint32_t KeyShare(__m128i v, int m, bool lower) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i evenSums = _mm_sad_epu8(_mm_and_si128(v, _mm_set1_epi16(0x00FF)), zero);
  const __m128i oddSums = _mm_sad_epu8(_mm_srli_epi16(v, 8), zero);
  uint32_t even = static_cast<uint32_t>(_mm_cvtsi128_si32(evenSums));
  uint32_t odd = static_cast<uint32_t>(_mm_cvtsi128_si32(oddSums));
  if (!lower) {
    even += static_cast<uint32_t>(_mm_extract_epi16(evenSums, 4));
    odd += static_cast<uint32_t>(_mm_extract_epi16(oddSums, 4));
  }
  return (m & 1) == 0 ? even + (odd << 8) : odd + (even << 8);
}

}  // namespace

// The same with the kept bytes of sixteen moved by two byte shuffles; the
// key is summed from the registers, as reading back the bytes just stored
// would wait for the stores.
__attribute__((target("ssse3,popcnt"))) void SqueezeAndKeyShuffled(TLineEntry& E, int n, const char* from) {
  char* T = E.Text;
  const char* S = from != nullptr ? from : T;
  int m = 0;
  int k = 0;
  uint32_t sum = 0;
  const __m128i blanks = _mm_set1_epi8(' ');
  // The stores never pass the sixteen bytes already loaded: m <= k.
  for (; k + 16 <= n; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S + k));
    const unsigned keep = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blanks))) & 0xFFFFu;
    if (keep == 0xFFFFu) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(T + m), v);
      sum += KeyShare(v, m, false);
      m += 16;
    } else if (keep != 0) {
      // Shuffle indexes with the high bit set give zero bytes: the lower
      // eight bytes of each shuffle hold its kept bytes and zeros.
      const unsigned lo = keep & 0xFFu, hi = keep >> 8;
      const __m128i first = _mm_shuffle_epi8(
          v, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeepShuffles.index[lo])));
      const __m128i second = _mm_shuffle_epi8(
          _mm_srli_si128(v, 8), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeepShuffles.index[hi])));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(T + m), first);
      sum += KeyShare(first, m, true);
      m += __builtin_popcount(lo);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(T + m), second);
      sum += KeyShare(second, m, true);
      m += __builtin_popcount(hi);
    }
  }
  for (; k < n; ++k) {
    const unsigned char c = static_cast<unsigned char>(S[k]);
    if (c == ' ') continue;
    T[m] = static_cast<char>(c);
    sum += static_cast<uint32_t>(c) << ((m & 1) * 8);
    ++m;
  }
  SetKey(E, PadSqueezed(T, m), sum);
}

namespace {
// Asked of the C library, which has read the processor's features already
// for its own string functions: __builtin_cpu_supports would bring in a
// start-up routine that asks the processor again, and each such question is
// slow on a virtual machine (tens of microseconds in all, a tenth of a
// compare of empty files).
bool CanShuffle() {
#if defined(LINTROVA_CPU_FEATURES_FROM_LIBC)
  return CPU_FEATURE_ACTIVE(SSSE3) && CPU_FEATURE_ACTIVE(POPCNT);
#else
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
#endif
}
}  // namespace

void SqueezeAndKey(TLineEntry& E, int n, const char* from) {
  static const bool shuffles = CanShuffle();
  if (shuffles)
    SqueezeAndKeyShuffled(E, n, from);
  else
    SqueezeAndKeyPlain(E, n, from);
}
#else
void SqueezeAndKey(TLineEntry& E, int n, const char* from) { SqueezeAndKeyPlain(E, n, from); }
#endif

namespace {

// The processing step's progress at line k of one file (callers check
// that progress is shown).
void ProcessProgress(CompareRun& run, bool isNew, int32_t k) {
  run.host->InvertImages();
  if (isNew)
    run.Status("Procesing New File Line = %d up to Line = %d", k, run.Set.NewAt.StoredCount);
  else
    run.Status("Procesing Old File Lines %d", k);
  run.host->ProcessEvents();
}

void ProcessTable(CompareRun& run, TInputFile& F, std::vector<TLineEntry>& table,
                  std::vector<TDpScanState>& before, bool isNew) {
  TCompareOptions& o = run.Opt;
  // Without a Don't-process option the scan state never leaves its start,
  // so there is nothing to remember per line.
  const bool keepState = o.AnyDpOption();
  const int32_t count = run.At(F).LineCount;
  if (keepState && before.size() < static_cast<std::size_t>(count) + 2)
    before.resize(static_cast<std::size_t>(count) + 2);
  for (int32_t k = 1; k <= count; ++k) {
    if (k % 100 == 0 && run.host->ProgressEnabled()) ProcessProgress(run, isNew, k);
    TLineEntry& E = table[static_cast<std::size_t>(k)];
    if (keepState) before[static_cast<std::size_t>(k)] = F.Dp;
    if (o.DpActive && (!o.CcolActive || !E.DpLine)) DpDispatch(run, F, E);
    if (E.DpLine) continue;
    const int n = o.CcolActive ? E.CompLength : E.Length;
    if (o.Icas) LowerBytes(E.Text, static_cast<std::size_t>(n));
    SqueezeAndKey(E, n);
  }
}

}  // namespace

namespace {

// Case folding, blank removal and the key of lines k in [from, to): without
// Don't-process filtering a line's normalisation reads and writes that line
// alone, so stretches of lines can be done side by side.
void NormaliseLines(const TCompareOptions& o, std::vector<TLineEntry>& table, int32_t from, int32_t to) {
  for (int32_t k = from; k < to; ++k) {
    TLineEntry& E = table[static_cast<std::size_t>(k)];
    if (E.DpLine) continue;
    const int n = o.CcolActive ? E.CompLength : E.Length;
    if (o.Icas) LowerBytes(E.Text, static_cast<std::size_t>(n));
    SqueezeAndKey(E, n);
  }
}

constexpr int32_t kNormaliseChunk = 4096;

bool NormaliseInParallel(CompareRun& run) {
  const TCompareOptions& o = run.Opt;
  if (o.DpActive || o.AnyDpOption()) return false;
  const int32_t lines = run.Set.NewAt.LineCount + run.Set.OldAt.LineCount;
  // The count of processors is read from a file each time: only asked for
  // a set large enough to share out.
  if (lines < 4 * kNormaliseChunk) return false;
  const unsigned cores = std::thread::hardware_concurrency();
  const int32_t workers = static_cast<int32_t>(std::min<unsigned>(cores == 0 ? 1 : cores, 4)) - 1;
  if (workers < 1) return false;

  struct Chunk {
    std::vector<TLineEntry>* table;
    int32_t from, to;
    bool isNew;
  };
  std::vector<Chunk> chunks;
  for (auto [table, count, isNew] : {std::tuple{&run.Set.NewLineTable, run.Set.NewAt.LineCount, true},
                                     std::tuple{&run.Set.OldLineTable, run.Set.OldAt.LineCount, false}})
    for (int32_t k = 1; k <= count; k += kNormaliseChunk)
      chunks.push_back({table, k, std::min(count + 1, k + kNormaliseChunk), isNew});
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t c; (c = next.fetch_add(1)) < chunks.size();)
      NormaliseLines(o, *chunks[c].table, chunks[c].from, chunks[c].to);
  };
  std::vector<std::thread> pool;
  try {
    for (int32_t w = 0; w < workers; ++w) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // No thread to be had: the calling thread does every chunk.
  }
  // The progress shows from this thread only, as the window expects.
  for (std::size_t c; (c = next.fetch_add(1)) < chunks.size();) {
    NormaliseLines(o, *chunks[c].table, chunks[c].from, chunks[c].to);
    if (run.host->ProgressEnabled()) ProcessProgress(run, chunks[c].isNew, chunks[c].to - 1);
  }
  for (std::thread& t : pool) t.join();
  return true;
}

}  // namespace

void ProcessLines(CompareRun& run) {
  if (run.Set.LinesPrepared) {
    // The feed has done the work; what the window shows stays the same.
    if (!run.host->ProgressEnabled()) return;
    for (auto [count, isNew] : {std::pair{run.Set.NewAt.LineCount, true}, std::pair{run.Set.OldAt.LineCount, false}})
      for (int32_t k = 100; k <= count; k += 100) ProcessProgress(run, isNew, k);
    return;
  }
  if (NormaliseInParallel(run)) return;
  ProcessTable(run, run.NewFile, run.Set.NewLineTable, run.Set.NewDpBefore, true);
  ProcessTable(run, run.OldFile, run.Set.OldLineTable, run.Set.OldDpBefore, false);
}

}  // namespace lintrova
