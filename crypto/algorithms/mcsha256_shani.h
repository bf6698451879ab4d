// SHA-256 compression on the SHA extensions. Call only when Cpu().shani is set.
#pragma once

#include <cstdint>

namespace shani {

// k: the 64 round constants of SHA-256.
void CompressSha256(std::uint32_t state[8], const std::uint8_t block[64], const std::uint32_t k[64]) noexcept;

}  // namespace shani
