// Base64 on AVX2 for the codec's bulk work. Call only when Cpu().avx2 is set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace avx2 {

// Encodes whole 24-byte pieces while at least 28 input bytes remain (each load reads 4
// bytes ahead). Returns the number of input bytes consumed, a multiple of 24; the
// output is 4/3 of that.
std::size_t Base64Encode(const std::uint8_t* in, std::size_t size, std::uint8_t* out) noexcept;

// Decodes 32-character pieces that hold only alphabet characters, 24 bytes each, and
// stops at the first piece holding anything else ("=", a line break, ...), which the
// caller decodes by the lenient group rules. Returns the characters consumed, a
// multiple of 32; the output is 3/4 of that.
std::size_t Base64Decode(const std::uint8_t* in, std::size_t size, std::uint8_t* out) noexcept;

// The alphabet characters at in, 32 at a time: the length of the leading run of whole
// 32-character pieces that hold nothing else, a multiple of 32.
std::size_t Base64AlphabetRun(const std::uint8_t* in, std::size_t size) noexcept;

}  // namespace avx2
