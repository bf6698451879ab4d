// The byte stream the framework's stream helpers read from and write to.
#pragma once

#include <cstdint>

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to count bytes into buffer and returns how many it read (0 at the end).
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  // Writes count bytes from buffer and returns how many it wrote.
  virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
};
