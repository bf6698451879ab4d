// The text check's bulk work on wasm SIMD, for the page's core. Exists only where
// MEMOCRYPT_WASM_SIMD is set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/textcheck_vector.h"

namespace simd128 {

// As avx2::Utf8Run, 16 bytes a block: the length of the leading run of well-formed UTF-8
// that holds no byte the check must look at one by one, less a character cut at its end.
TextRunResult Utf8Run(const unsigned char* p, std::size_t size, std::uint64_t* lines) noexcept;

}  // namespace simd128
