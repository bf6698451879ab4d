// SHA-1 compression of consecutive 64-byte blocks on the SHA extensions. Call only
// when Cpu().shani is set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace shani {

void CompressSha1(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count) noexcept;

}  // namespace shani
