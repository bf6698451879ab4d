// SHA-256 compression of consecutive 64-byte blocks on the SHA extensions. Call only
// when Cpu().shani is set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace shani {

// k: the 64 round constants of SHA-256.
void CompressSha256(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count,
                    const std::uint32_t k[64]) noexcept;

}  // namespace shani
