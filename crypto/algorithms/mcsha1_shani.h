// SHA-1 compression on the SHA extensions. Call only when Cpu().shani is set.
#pragma once

#include <cstdint>

namespace shani {

void CompressSha1(std::uint32_t state[5], const std::uint8_t block[64]) noexcept;

}  // namespace shani
