// A one-line progress display on standard error (percent and MB/s) for long runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "messages/language.h"

class Input;

class Progress {
 public:
  // Shown only when standard error is a terminal, the input is a regular file of more
  // than 64 MiB, and not quiet: anything else is over before a display would help.
  // A key derivation (Keying) is shown on a terminal once it has taken half a second.
  Progress(const Input& input, bool quiet, Language language = Language::English);
  ~Progress();  // clears the line, on every path
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Advance(std::size_t bytes);
  // A slow key derivation has done done of total steps.
  void Keying(std::uint64_t done, std::uint64_t total);

 private:
  void Draw();
  void Clear();

  using Clock = std::chrono::steady_clock;
  bool shown_ = false;
  bool quiet_ = false;
  Language language_;
  bool keying_ = false, keyingShown_ = false;
  Clock::time_point keyingNext_;
  std::uint64_t total_ = 0, done_ = 0;
  Clock::time_point start_, next_;
};
