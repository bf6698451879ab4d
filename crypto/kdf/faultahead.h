// A fresh buffer's page faults taken on a second thread, ahead of a first pass that
// writes the buffer in order. The kernel maps and zeroes each page at its first write;
// for scrypt's 256 MiB that is a fifth of the whole derivation when one thread does
// both.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

class FaultAhead {
 public:
  // Starts the helper when a thread can be had; without one, WaitFor returns at once
  // and the writer takes the faults itself.
  FaultAhead(std::uint8_t* data, std::size_t size) noexcept;
  // Stops the helper and waits for it, however far it got.
  ~FaultAhead();
  FaultAhead(const FaultAhead&) = delete;
  FaultAhead& operator=(const FaultAhead&) = delete;

  // Returns once every page of the first `end` bytes has been written by the helper,
  // so that the caller may write them without racing it.
  void WaitFor(std::size_t end) noexcept;

 private:
  void Touch() noexcept;

  std::uint8_t* data_;
  std::size_t size_;
  std::atomic<std::size_t> ready_{0};  // bytes whose pages the helper has written
  std::atomic<bool> stop_{false};
  std::thread helper_;
};
