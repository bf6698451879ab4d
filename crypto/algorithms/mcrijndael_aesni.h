// AES on AES-NI (and VAES) for TMC_rijndael, over the round keys its key schedule lays
// out: row r, words 0 to 3, is round key r in FIPS-197 byte order on a little-endian
// machine; the decryption rows are those of the equivalent inverse cipher, which is
// exactly what AESDEC expects. Call only when Cpu() reports the feature.
#pragma once

#include <cstddef>
#include <cstdint>

namespace aesni {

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
// CBC decryption sixteen blocks at a time on 512-bit VAES; needs Cpu().vaes.
void DecryptCBCVaes(RoundKeys dk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                    std::uint8_t chain[16]) noexcept;

}  // namespace aesni
