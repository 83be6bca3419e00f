#include "engine/run_context.h"

#include <cstdarg>
#include <cstdio>

namespace lintrova {

char* TextArena::AllocateSlow(std::size_t n) {
  while (block_ < blocks_.size() && used_ + n > sizes_[block_]) {
    ++block_;
    used_ = 0;
  }
  if (block_ == blocks_.size()) {
    std::size_t size = n > kBlockSize ? n : kBlockSize;
    blocks_.emplace_back(new char[size]);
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
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  host->SetStatus(buffer);
}

}  // namespace lintrova
