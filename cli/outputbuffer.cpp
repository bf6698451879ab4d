#include "cli/outputbuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "cli/output.h"
#include "crypto/wipe.h"

OutputBuffer::~OutputBuffer() {
  for (Block& b : blocks_) Free(b);
}

// Not zeroed: its pages are touched only as far as the output goes.
void OutputBuffer::AddBlock() {
  const bool held = !blocks_.empty();
  const std::size_t capacity = held ? kHeldBlock : kBlock;
  void* p = held ? std::aligned_alloc(kHeldBlock, capacity) : std::malloc(capacity);
  if (p == nullptr) throw std::bad_alloc();
  if (held) madvise(p, capacity, MADV_HUGEPAGE);  // a hint; without it the pages are small
  blocks_.push_back({static_cast<char*>(p), capacity});
}

void OutputBuffer::Free(Block& b) {
  // Only what was ever written: wiping the untouched rest would fault in its pages.
  SecureWipe(b.data, b.used);
  std::free(b.data);
}

void OutputBuffer::Append(const char* data, std::size_t size) {
  while (size > 0) {
    if (blocks_.empty()) AddBlock();
    if (blocks_[current_].filled == blocks_[current_].capacity) {
      if (current_ + 1 == blocks_.size()) AddBlock();
      ++current_;
    }
    Block& b = blocks_[current_];
    const std::size_t n = std::min(size, b.capacity - b.filled);
    std::copy_n(data, n, b.data + b.filled);
    b.filled += n;
    b.used = std::max(b.used, b.filled);
    size_ += n;
    data += n;
    size -= n;
  }
  WipeLibraryVectorRegisters();  // the copy leaves the end of the text in them
}

void OutputBuffer::WriteTo(int fd, const std::string& name) {
  for (std::size_t i = 0; i < blocks_.size() && i <= current_; ++i) {
    WriteAll(fd, blocks_[i].data, blocks_[i].filled, name);
    blocks_[i].filled = 0;
  }
  current_ = 0;
  size_ = 0;
}

void OutputBuffer::Shrink() {
  while (blocks_.size() > 1) {
    Free(blocks_.back());
    blocks_.pop_back();
  }
}
