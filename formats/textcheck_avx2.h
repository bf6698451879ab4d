// The text check's bulk work on AVX2. Call only when Cpu().avx2 is set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace avx2 {

// The length of the leading run of whole 32-byte pieces that hold only printable
// ASCII, tabs, CRs and, when lines is not null, LFs (counted there); a multiple of 32.
std::size_t TextRun(const unsigned char* p, std::size_t size, std::uint64_t* lines) noexcept;

}  // namespace avx2
