// Large buffers of a run backed by huge pages where the system allows it on
// request: filling a set of a million lines otherwise spends a third of its
// time in page faults.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/run_in_parts.h"

namespace lintrova {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Asks for huge pages over the whole 2 MiB pages inside [p, p + bytes).
// Only advice: where it is refused, nothing changes.
inline void AdviseHugePages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

// Every page of [p, p + bytes) present and writable; the memory is nobody's
// yet. Faulting the pages in with writes is the way where the kernel has no
// advice for it.
inline void FaultIn(void* p, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (madvise(p, bytes, MADV_POPULATE_WRITE) == 0) return;
#endif
  auto* bytesAt = static_cast<volatile char*>(p);
  for (std::size_t k = 0; k < bytes; k += 4096) bytesAt[k] = 0;
}

// FaultIn over up to four threads at once, for a buffer about to be written
// all over in random order: the kernel's clearing of its pages is then
// shared out instead of met one page at a time. The buffer is zero after
// as before (fresh memory from the system, or cleared by calloc).
inline void FaultInApart(void* p, std::size_t bytes) {
  constexpr std::size_t kPart = std::size_t{8} << 20;
  const std::size_t parts = std::min<std::size_t>(4, bytes / kPart);
  if (parts < 2) return FaultIn(p, bytes);
  const std::size_t each = (bytes / parts + 4095) & ~std::size_t{4095};
  char* const base = static_cast<char*>(p);
  RunInParts(static_cast<int>(parts), [&](int k) {
    const std::size_t from = static_cast<std::size_t>(k) * each;
    if (from < bytes) FaultIn(base + from, std::min(each, bytes - from));
  });
}

// Faults in up to `bytes` of the heap and gives them back: the allocations
// that follow on this thread take the same pages (the program keeps freed
// heap memory rather than handing it back to the system, see main.cpp)
// without a fault each. Stops early once waited() says the wait it fills is
// over: a fault costs the same later, but then nothing waits for it.
template <class Waited>
void WarmHeap(std::size_t bytes, Waited waited) {
  void* p = std::malloc(bytes);
  if (p == nullptr) return;
  // A write per page rather than FaultIn: one MADV_POPULATE_WRITE over all
  // of it holds the process's memory map for its whole length, and the
  // readers ahead, which enlarge their heaps meanwhile, would wait for it
  // (a 10k-line run took 0.6 ms longer).
  constexpr std::size_t kAsk = 64 * 1024;  // about 20 us of faults
  auto* bytesAt = static_cast<volatile char*>(p);
  for (std::size_t k = 0; k < bytes; k += 4096) {
    if (k % kAsk == 0 && k > 0 && waited()) break;
    bytesAt[k] = 0;
  }
  std::free(p);
}

// v.resize(n) (or v.assign(n, value) with `fresh`), but a buffer of several
// huge pages is allocated and advised before its elements are written.
template <class T>
void SizeAdvised(std::vector<T>& v, std::size_t n, const T& value, bool fresh) {
  if (v.capacity() < n && n * sizeof(T) >= 2 * kHugePage) {
    std::vector<T> grown;
    grown.reserve(n);
    AdviseHugePages(grown.data(), n * sizeof(T));
    if (!fresh) grown.insert(grown.end(), v.begin(), v.end());
    v.swap(grown);
  }
  if (fresh)
    v.assign(n, value);
  else
    v.resize(n, value);
}

// v.reserve(n), advised likewise; the elements are kept.
template <class T>
void ReserveAdvised(std::vector<T>& v, std::size_t n) {
  if (v.capacity() >= n) return;
  std::vector<T> grown;
  grown.reserve(n);
  if (n * sizeof(T) >= 2 * kHugePage) AdviseHugePages(grown.data(), n * sizeof(T));
  grown.insert(grown.end(), v.begin(), v.end());
  v.swap(grown);
}

template <class T>
void ResizeAdvised(std::vector<T>& v, std::size_t n) {
  SizeAdvised(v, n, T{}, false);
}

template <class T>
void AssignAdvised(std::vector<T>& v, std::size_t n, const T& value) {
  SizeAdvised(v, n, value, true);
}

}  // namespace lintrova
