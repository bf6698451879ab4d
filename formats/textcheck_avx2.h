// The text check's bulk work on AVX2. Call only when Cpu().avx2 is set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/textcheck_vector.h"

namespace avx2 {

// The length of the leading run of well-formed UTF-8 that holds no byte the check must
// look at one by one: no C0 control but those texts hold (tab, CR, BEL, BS, VT, FF,
// ^Z, ESC, and LF when lines is not null, counted there), no C1 control and no NEL.
// The run is whole 32-byte blocks less a character cut at its end, so it ends where a
// character begins; the block where it stops is left to the byte-wise check, which
// names what it finds there.
TextRunResult Utf8Run(const unsigned char* p, std::size_t size, std::uint64_t* lines) noexcept;

// The same for CP949: the leading run of whole 32-byte blocks of ASCII text (the same
// controls stop it) and pairs in Cp949Bytes::HoldsVectorRanges, less a lead cut at its
// end. Call only when the table holds those ranges.
TextRunResult Cp949Run(const unsigned char* p, std::size_t size, std::uint64_t* lines) noexcept;

}  // namespace avx2
