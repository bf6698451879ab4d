// Base64 on wasm SIMD for the page's core. Exists only where MEMOCRYPT_WASM_SIMD is set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace simd128 {

// The alphabet characters at in, 16 at a time: the length of the leading run of whole
// 16-character pieces that hold nothing else, a multiple of 16.
std::size_t Base64AlphabetRun(const std::uint8_t* in, std::size_t size) noexcept;

}  // namespace simd128
