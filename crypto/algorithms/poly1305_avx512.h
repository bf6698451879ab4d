// Poly1305 eight blocks at a time on AVX-512, for the Poly1305 class. Call only when
// Cpu().avx512 is set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace poly1305_avx512 {

// Fewer blocks than this are left to the scalar code: the set-up would not pay.
inline constexpr std::size_t kMinimumBlocks = 16;

// Adds count (>= kMinimumBlocks) full 16-byte blocks to the accumulator h (three limbs
// of 44 bits, as the Poly1305 class keeps it), all but the last count % 8 of them;
// returns how many it took. powers[i]: r^(i + 1) in five limbs of 26 bits, i < 16.
std::size_t Blocks(std::uint64_t h[3], const std::uint32_t powers[][5], const std::uint8_t* m,
                   std::size_t count) noexcept;

}  // namespace poly1305_avx512
