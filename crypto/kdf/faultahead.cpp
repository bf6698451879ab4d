#include "crypto/kdf/faultahead.h"

#include <system_error>

namespace {

// Pages are at least this large; a larger page only gets more than one touch.
constexpr std::size_t kPage = 4096;

}  // namespace

FaultAhead::FaultAhead(std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {
#if defined(__EMSCRIPTEN__)
  ready_ = size_;  // the page's build has no threads, and its memory is no kernel's
#else
  try {
    helper_ = std::thread([this] { Touch(); });
  } catch (const std::system_error&) {
    ready_ = size_;
  }
#endif
}

FaultAhead::~FaultAhead() {
  stop_ = true;
  if (helper_.joinable()) helper_.join();
}

// One byte in every page-sized step is written (with zero: the caller writes every
// byte afterwards). Any page holds one of those bytes, so when the steps up to `at`
// are done, every page of the bytes below at - kPage is mapped.
void FaultAhead::Touch() noexcept {
  volatile std::uint8_t* p = data_;
  for (std::size_t at = 0; at < size_ && !stop_.load(std::memory_order_relaxed); at += kPage) {
    p[at] = 0;
    if (at % (64 * kPage) == 0 && at >= kPage) ready_.store(at - kPage, std::memory_order_release);
  }
  ready_.store(size_, std::memory_order_release);
}

void FaultAhead::WaitFor(std::size_t end) noexcept {
  if (end > size_) end = size_;
  while (ready_.load(std::memory_order_acquire) < end) std::this_thread::yield();
}
