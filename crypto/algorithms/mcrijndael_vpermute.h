// AES by vector permutes (mcrijndael_vperm_impl.h) for TMC_rijndael, over the round keys its
// schedule lays out (see mcrijndael_aesni.h): constant time without AES-NI. Built by
// mcrijndael_ssse3.cpp on x86, where it may be called only when Cpu().ssse3 is set, and
// by mcrijndael_wasm.cpp for the page where the compiler targets wasm SIMD
// (MEMOCRYPT_WASM_SIMD); elsewhere it does not exist.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/cpu.h"

namespace vpermute {

using RoundKeys = const std::uint32_t (*)[8];

void EncryptBlock(RoundKeys rk, unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]) noexcept;
void DecryptBlock(RoundKeys dk, unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]) noexcept;
// CBC over whole blocks; chain holds the previous cipher block in and out.
void EncryptCBC(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t chain[16]) noexcept;
void DecryptCBC(RoundKeys dk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t chain[16]) noexcept;
// CTR over whole blocks with a 128-bit big-endian counter that advances after each block.
void CTR(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
         std::uint8_t counter[16]) noexcept;

}  // namespace vpermute
