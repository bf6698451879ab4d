// ChaCha20 sixteen blocks at a time on AVX-512. Call only when Cpu().avx512 is set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace chacha20_avx512 {

// XORs size bytes of in with the key stream from block state[12] on, into out; the
// caller's state is left as it was.
void Xor(const std::uint32_t state[16], const std::uint8_t* in, std::uint8_t* out, std::size_t size) noexcept;

}  // namespace chacha20_avx512
