#include "engine/equal_start.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/compare_records.h"

namespace lintrova {

namespace {

constexpr std::size_t kBlock = 256 * 1024;
// The first block, smaller: files that differ near their start, or small
// ones, are not read (and no buffer is cleared) far past where that is
// known.
constexpr std::size_t kFirstBlock = 16 * 1024;
// Whole-vector loads may pass the last byte compared by this much.
constexpr std::size_t kPad = 64;
// What decides a line: its at most kMaxLineLength characters, a CR and
// the LF that may follow it.
constexpr int64_t kLineReach = kMaxLineLength + 2;

// The first LF, CR or end-of-file character in p[from, to), or `to`.
inline int32_t FindLineEnd(const char* p, int32_t from, int32_t to) {
  int32_t k = from;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8(10), cr = _mm_set1_epi8(13), eof = _mm_set1_epi8(static_cast<char>(kEofChar));
  for (; k < to; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, eof));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return std::min(to, k + __builtin_ctz(mask));
  }
  return to;
#else
  for (; k < to; ++k) {
    const auto c = static_cast<unsigned char>(p[k]);
    if (c == 10 || c == 13 || c == kEofChar) return k;
  }
  return to;
#endif
}

// Bit k set where p[k] is LF, CR or the end-of-file character, k < 64.
inline uint64_t LineEndMask(const char* p) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8(10), cr = _mm_set1_epi8(13), eof = _mm_set1_epi8(static_cast<char>(kEofChar));
  uint64_t mask = 0;
  for (int q = 0; q < 4; ++q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, eof));
    mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * q);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (int k = 0; k < 64; ++k) {
    const auto c = static_cast<unsigned char>(p[k]);
    if (c == 10 || c == 13 || c == kEofChar) mask |= uint64_t{1} << k;
  }
  return mask;
#endif
}

// Up to n bytes of the file at `offset`; fewer only where it ends (or a
// read fails, taken as its end as the reading does).
std::size_t ReadAt(int handle, char* to, std::size_t n, int64_t offset) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = pread(handle, to + got, n - got, offset + static_cast<int64_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

// How many leading bytes of a and b are the same.
std::size_t SamePrefix(const char* a, const char* b, std::size_t n) {
  constexpr std::size_t kStep = 4096;
  std::size_t k = 0;
  while (k < n) {
    const std::size_t step = std::min(kStep, n - k);
    if (std::memcmp(a + k, b + k, step) != 0) break;
    k += step;
  }
  while (k < n && a[k] == b[k]) ++k;
  return k;
}

// Size and modification time of the open file into seen[0..1].
void Look(int handle, int64_t* seen) {
  struct stat st {};
  if (fstat(handle, &st) != 0) {
    seen[0] = seen[1] = -2;  // unknown: never the same as what was seen
    return;
  }
  seen[0] = static_cast<int64_t>(st.st_size);
  seen[1] = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

EqualStart::EqualStart(int newHandle, int oldHandle, int32_t setLines, bool ieof)
    : newHandle_(newHandle), oldHandle_(oldHandle), setLines_(setLines), ieof_(ieof), block_(kFirstBlock) {}

void EqualStart::Fill(int64_t pos) {
  if (window_.size() < block_ + kPad) {
    window_.resize(block_ + kPad);
    other_.resize(block_);
  }
  Look(newHandle_, seen_);
  Look(oldHandle_, seen_ + 2);
  const auto kept = static_cast<std::size_t>(equalEnd_ - pos);
  std::memmove(window_.data(), window_.data() + (pos - base_), kept);
  base_ = pos;
  const std::size_t want = block_ - kept;
  block_ = kBlock;
  const std::size_t gotNew = ReadAt(newHandle_, window_.data() + kept, want, equalEnd_);
  const std::size_t gotOld = ReadAt(oldHandle_, other_.data(), std::min(want, gotNew), equalEnd_);
  const std::size_t same = SamePrefix(window_.data() + kept, other_.data(), gotOld);
  equalEnd_ += static_cast<int64_t>(same);
  if (same < want) closed_ = true;
}

// ReadLine's rules, for bytes both files share: a line ends at LF, CR or
// CR LF (an empty one is a blank), or after kMaxLineLength characters,
// taking a line end right behind them along; an end-of-file character with
// bytes after it is a character of the line with Ieof and ends the file
// without.
bool EqualStart::NextLine(int64_t& pos, int32_t& length, bool& premature) {
  if (!closed_ && equalEnd_ - pos < kLineReach) Fill(pos);
  const int64_t avail = equalEnd_ - pos;
  const char* p = window_.data() + (pos - base_);
  const auto reach = static_cast<int32_t>(std::min<int64_t>(avail, kMaxLineLength));
  int32_t s = FindLineEnd(p, 0, reach);
  for (;;) {
    if (s == reach) {
      if (reach < kMaxLineLength || avail <= kMaxLineLength) return false;
      int64_t next = kMaxLineLength;
      if (p[next] == 13) {
        if (avail <= next + 1) return false;
        next += p[next + 1] == 10 ? 2 : 1;
      } else if (p[next] == 10) {
        next += 1;
      }
      length = kMaxLineLength;
      pos += next;
      return true;
    }
    const auto c = static_cast<unsigned char>(p[s]);
    if (c == 10 || c == 13) {
      int64_t next = s + 1;
      if (c == 13) {
        if (avail <= next) return false;
        if (p[next] == 10) ++next;
      }
      length = s == 0 ? 1 : s;
      pos += next;
      return true;
    }
    // The end-of-file character: with nothing after it, or without Ieof,
    // the file ends here, and so does what these sets can take.
    if (!ieof_ || avail <= s + 1) return false;
    premature = true;
    s = FindLineEnd(p, s + 1, reach);
  }
}

// The lines of ordinary text (LF or CR LF at their end, shorter than
// kMaxLineLength) are taken from masks of 64 bytes at a time; any other
// line goes through NextLine.
bool EqualStart::Next(EqualSet& set) {
  if (over_ || setLines_ <= 0) return false;
  int64_t now[4];
  Look(newHandle_, now);
  Look(oldHandle_, now + 2);
  if (!std::equal(now, now + 4, seen_)) {
    base_ = equalEnd_ = from_;
    closed_ = false;
  }
  EqualSet next;
  next.start = from_;
  int64_t pos = from_;
  int32_t k = 0;
  auto take = [&](int32_t length) {
    next.longest = std::max(next.longest, length);
    next.lastLength = length;
    ++k;
  };
  while (k < setLines_) {
    if (!closed_ && equalEnd_ - pos < 4 * kLineReach) Fill(pos);
    const char* w = window_.data() - base_;  // w[offset] is the byte at offset
    // A line end before `last` has its next byte, which a CR needs, in both files.
    const int64_t last = equalEnd_ - 1;
    int64_t block = pos;
    bool plain = true;
    for (; plain && k < setLines_ && block + 64 <= last; block += 64) {
      for (uint64_t m = LineEndMask(w + block); m != 0; m &= m - 1) {
        const int64_t e = block + __builtin_ctzll(m);
        if (e < pos) continue;  // the LF of a CR LF taken before
        const int64_t length = e - pos;
        if (length >= kMaxLineLength || static_cast<unsigned char>(w[e]) == kEofChar) {
          plain = false;
          break;
        }
        take(length == 0 ? 1 : static_cast<int32_t>(length));
        pos = e + (w[e] == 13 && w[e + 1] == 10 ? 2 : 1);
        if (k == setLines_) break;
      }
      if (block + 64 - pos >= kMaxLineLength) plain = false;
    }
    if (k == setLines_) break;
    if (plain && !closed_) continue;  // the window is used up: more of it first
    int32_t length = 0;
    if (!NextLine(pos, length, next.premature)) {
      over_ = true;
      return false;
    }
    take(length);
  }
  next.end = pos;
  from_ = pos;
  set = next;
  return true;
}

}  // namespace lintrova
