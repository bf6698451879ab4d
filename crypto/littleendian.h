// Words read from and written to bytes in little-endian order, whatever the machine's
// own: the order AES's columns, ChaCha20's words and scrypt's blocks are defined in.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// A word between the machine's order and little-endian; the same swap serves both ways.
constexpr std::uint32_t LittleEndian32(std::uint32_t w) noexcept {
  if constexpr (std::endian::native == std::endian::big)
    return (w >> 24) | (w >> 8 & 0xFF00u) | (w << 8 & 0xFF0000u) | (w << 24);
  else
    return w;
}

inline std::uint32_t LoadLittle32(const std::uint8_t* p) noexcept {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return LittleEndian32(w);
}

inline void StoreLittle32(std::uint8_t* p, std::uint32_t w) noexcept {
  w = LittleEndian32(w);
  std::memcpy(p, &w, 4);
}
