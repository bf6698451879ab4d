#include "outputbuffer.h"

#include <algorithm>

#include "output.h"
#include "wipe.h"

OutputBuffer::~OutputBuffer() {
  // Only what was ever written: wiping the untouched rest would fault in its pages.
  for (Block& b : blocks_) SecureWipe(b.data.get(), b.used);
}

void OutputBuffer::Append(const char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t index = size_ / kBlock, offset = size_ % kBlock;
    // Not zeroed: its pages are touched only as far as the output goes.
    if (index == blocks_.size()) blocks_.push_back({std::make_unique_for_overwrite<char[]>(kBlock), 0});
    Block& b = blocks_[index];
    const std::size_t n = std::min(size, kBlock - offset);
    std::copy_n(data, n, b.data.get() + offset);
    b.used = std::max(b.used, offset + n);
    size_ += n;
    data += n;
    size -= n;
  }
}

void OutputBuffer::WriteTo(int fd, const std::string& name) {
  for (std::size_t i = 0; i * kBlock < size_; ++i)
    WriteAll(fd, blocks_[i].data.get(), std::min(kBlock, size_ - i * kBlock), name);
  size_ = 0;
}

void OutputBuffer::Shrink() {
  while (blocks_.size() > 1) {
    SecureWipe(blocks_.back().data.get(), blocks_.back().used);
    blocks_.pop_back();
  }
}
