#include "crypto/consttime.h"

bool EqualInConstantTime(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) noexcept {
  std::uint32_t difference = 0;
  for (std::size_t i = 0; i < size; ++i) difference |= static_cast<std::uint32_t>(a[i] ^ b[i]);
  // 1 when difference is 0, computed without a branch on it.
  return ((difference - 1) >> 8) & 1;
}
