// Base64 on wasm SIMD for the codec's bulk work in the page's core, 16 characters at a
// time, by the same steps as the AVX2 path. Exists only where MEMOCRYPT_WASM_SIMD is set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace simd128 {

// Encodes whole 12-byte pieces while at least 16 input bytes remain (each load reads 4
// bytes ahead). Returns the number of input bytes consumed, a multiple of 12; the
// output is 4/3 of that.
std::size_t Base64Encode(const std::uint8_t* in, std::size_t size, std::uint8_t* out) noexcept;

// Decodes 16-character pieces that hold only alphabet characters, 12 bytes each, and
// stops at the first piece holding anything else, which the caller decodes by the
// lenient group rules. Returns the characters consumed, a multiple of 16; the output
// is 3/4 of that.
std::size_t Base64Decode(const std::uint8_t* in, std::size_t size, std::uint8_t* out) noexcept;

// The alphabet characters at in, 16 at a time: the length of the leading run of whole
// 16-character pieces that hold nothing else, a multiple of 16.
std::size_t Base64AlphabetRun(const std::uint8_t* in, std::size_t size) noexcept;

}  // namespace simd128
