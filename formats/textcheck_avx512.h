// The text check's bulk work on AVX-512 (F, BW). Call only when Cpu().avx512 is set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/textcheck_vector.h"

namespace avx512 {

// What avx2::Utf8Run gives, 64 bytes a step: the run is whole 64-byte blocks less a
// character cut at its end.
TextRunResult Utf8Run(const unsigned char* p, std::size_t size, std::uint64_t* lines) noexcept;

}  // namespace avx512
