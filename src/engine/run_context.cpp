#include "engine/run_context.h"

#include "engine/huge_pages.h"

#include <sys/mman.h>

#include <cstdarg>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <cstdio>

namespace lintrova {

TextArena& TextArena::operator=(TextArena&& other) noexcept {
  if (this == &other) return *this;
  if (preparing_.joinable()) preparing_.join();
  blocks_ = std::move(other.blocks_);
  sizes_ = std::move(other.sizes_);
  block_ = std::exchange(other.block_, 0);
  used_ = std::exchange(other.used_, 0);
  next_ = std::move(other.next_);
  preparing_ = std::move(other.preparing_);
  return *this;
}

TextArena::~TextArena() {
  if (preparing_.joinable()) preparing_.join();
}

// A large block allocated and faulted in on a thread of its own; without a
// thread, or without memory, the block is made when it is needed.
void TextArena::PrepareNext() {
  char* block = static_cast<char*>(std::aligned_alloc(kHugePage, kLargeBlockSize));
  if (block == nullptr) return;
  AdviseHugePages(block, kLargeBlockSize);
  next_.reset(block);
  try {
    preparing_ = std::thread([block] { FaultIn(block, kLargeBlockSize); });
  } catch (const std::system_error&) {
  }
}

void TextArena::TakeNext() {
  if (preparing_.joinable()) preparing_.join();
  blocks_.push_back(std::move(next_));
  sizes_.push_back(kLargeBlockSize);
}

char* TextArena::AllocateSlow(std::size_t n) {
  while (block_ < blocks_.size() && used_ + n > sizes_[block_]) {
    ++block_;
    used_ = 0;
  }
  if (block_ == blocks_.size()) {
    // Past a few blocks the set is large: larger blocks on huge pages.
    const bool large = blocks_.size() >= 4;
    const std::size_t unit = large ? kLargeBlockSize : kBlockSize;
    const std::size_t size = (n + unit - 1) / unit * unit;
    if (large && next_ && size == kLargeBlockSize) {
      TakeNext();
    } else {
      char* block = large ? static_cast<char*>(std::aligned_alloc(kHugePage, size)) : static_cast<char*>(std::malloc(size));
      if (block == nullptr) throw std::bad_alloc();
      if (large) AdviseHugePages(block, size);
      blocks_.emplace_back(block);
      sizes_.push_back(size);
    }
    if (large && !next_) PrepareNext();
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
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  host->SetStatus(buffer);
}

}  // namespace lintrova
