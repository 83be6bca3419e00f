/*
 * Hands out line-text space once an arena's current block is full, rewinds an arena for reuse, and
 * formats progress text for the host.
 */
#include "engine/run_context.h"

#include "engine/huge_pages.h"

#include <cstdarg>
#include <cstdlib>
#include <new>
#include <cstdio>

namespace lintrova {

char* TextArena::AllocateSlow(std::size_t n) {
  // Walks on through blocks kept from earlier sets before allocating; the unused tail of a block
  // passed over stays unused until Reset.
  while (block_ < blocks_.size() && used_ + n > sizes_[block_]) {
    ++block_;
    used_ = 0;
  }
  if (block_ == blocks_.size()) {
    // Past a few blocks the set is large: larger blocks on huge pages.
    const bool large = blocks_.size() >= 4;
    const std::size_t unit = large ? kLargeBlockSize : kBlockSize;
    // Rounded up to whole units: n = 1,500,000 with the 1 MiB unit gives one block of 2,097,152
    // bytes.
    const std::size_t size = (n + unit - 1) / unit * unit;
    char* block = large ? static_cast<char*>(std::aligned_alloc(kHugePage, size)) : static_cast<char*>(std::malloc(size));
    if (block == nullptr) throw std::bad_alloc();
    if (large) AdviseHugePages(block, size);
    blocks_.emplace_back(block);
    sizes_.push_back(size);
    used_ = 0;
  }
  char* p = blocks_[block_].get() + used_;
  used_ += n;
  return p;
}

void TextArena::Reset() {
  block_ = 0;
  used_ = 0;
}

void CompareRun::Status(const char* format, ...) {
  if (!host->ShowsStatus()) return;
  // Longer text is cut to 255 characters.
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  host->SetStatus(buffer);
}

}  // namespace lintrova
