// AES in plain C++ without a table lookup or a branch that depends on the key or the
// text: four blocks at once, bitsliced on 64-bit words. The round keys are those of
// TMC_rijndael's schedule (see mcrijndael_aesni.h). This is the path for processors
// with neither AES-NI nor SSSE3, and for builds without wasm SIMD.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bitsliced {

using RoundKeys = const std::uint32_t (*)[8];

// The S-box on each of the four bytes of a word, for the key schedule.
std::uint32_t SubWord(std::uint32_t w) noexcept;

// ECB over up to four blocks; in may equal out.
void Encrypt(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) noexcept;
void Decrypt(RoundKeys dk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) noexcept;
// CBC encryption over whole blocks; chain holds the previous cipher block in and out.
void EncryptCBC(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t chain[16]) noexcept;
// CBC decryption over whole blocks, four at a time; chain holds the previous cipher block in and out.
void DecryptCBC(RoundKeys dk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t chain[16]) noexcept;
// CTR over whole blocks with a 128-bit big-endian counter, four blocks at a time.
void CTR(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
         std::uint8_t counter[16]) noexcept;

}  // namespace bitsliced
