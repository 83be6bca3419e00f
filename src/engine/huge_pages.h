// Large buffers of a run backed by huge pages where the system allows it on
// request: filling a set of a million lines otherwise spends a third of its
// time in page faults.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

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
