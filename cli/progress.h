// A one-line progress display on standard error (percent and MB/s) for long runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

class Input;

class Progress {
 public:
  // Shown only when standard error is a terminal, the input is a regular file of more
  // than 64 MiB, and not quiet: anything else is over before a display would help.
  Progress(const Input& input, bool quiet);
  ~Progress();  // clears the line, on every path
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Advance(std::size_t bytes);

 private:
  void Draw();
  void Clear();

  using Clock = std::chrono::steady_clock;
  bool shown_ = false;
  std::uint64_t total_ = 0, done_ = 0;
  Clock::time_point start_, next_;
};
