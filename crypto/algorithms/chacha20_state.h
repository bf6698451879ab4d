// The ChaCha20 input block that the portable code and its vector siblings share.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "crypto/littleendian.h"

// The ten double rounds of RFC 8439 2.3 over x[0] to x[15], column then diagonal
// quarter-rounds, with the includer's QUARTER(a, b, c, d) for its words or vectors.
#define CHACHA20_ROUNDS(QUARTER, x)         \
  for (int round = 0; round < 10; ++round) { \
    QUARTER(x[0], x[4], x[8], x[12]);       \
    QUARTER(x[1], x[5], x[9], x[13]);       \
    QUARTER(x[2], x[6], x[10], x[14]);      \
    QUARTER(x[3], x[7], x[11], x[15]);      \
    QUARTER(x[0], x[5], x[10], x[15]);      \
    QUARTER(x[1], x[6], x[11], x[12]);      \
    QUARTER(x[2], x[7], x[8], x[13]);       \
    QUARTER(x[3], x[4], x[9], x[14]);       \
  }

namespace chacha20 {

// Constants, key, counter, nonce: the sixteen little-endian words of RFC 8439 2.3.
inline void InitState(std::uint32_t state[16], std::span<const std::uint8_t, 32> key,
                      std::span<const std::uint8_t, 12> nonce, std::uint32_t counter) noexcept {
  state[0] = 0x61707865u;
  state[1] = 0x3320646Eu;
  state[2] = 0x79622D32u;
  state[3] = 0x6B206574u;
  for (int i = 0; i < 8; ++i) state[4 + i] = LoadLittle32(key.data() + 4 * i);
  state[12] = counter;
  for (int i = 0; i < 3; ++i) state[13 + i] = LoadLittle32(nonce.data() + 4 * i);
}

// Writes the 64 key stream bytes of the block state[12] names; the counter stays.
void Block(const std::uint32_t state[16], std::uint8_t out[64]) noexcept;
// XORs the key stream of the four blocks from state[12] on into 256 bytes.
void FourBlocks(const std::uint32_t state[16], const std::uint8_t* in, std::uint8_t* out) noexcept;

}  // namespace chacha20
