#include "crypto/algorithms/mcsha1.h"

#include <bit>
#include <cstring>

#include "crypto/cpu.h"
#include "crypto/algorithms/mcsha1_shani.h"
#include "crypto/wipe.h"

namespace {

// One step changes only e (the new word) and b (rotated). The caller names the five
// working variables in rotated order from step to step, so nothing is moved around.
#define SHA1_STEP(a, b, c, d, e, f, k, t)                  \
  do {                                                     \
    e += std::rotl(a, 5) + (f) + (k) + W[t];               \
    b = std::rotl(b, 30);                                  \
  } while (0)
// Ch as d ^ (b & (c ^ d)) and Maj as (b & c) | (d & (b | c)) save an operation each.
#define R1(a, b, c, d, e, t) SHA1_STEP(a, b, c, d, e, d ^ (b & (c ^ d)), 0x5A827999u, t)
#define R2(a, b, c, d, e, t) SHA1_STEP(a, b, c, d, e, b ^ c ^ d, 0x6ED9EBA1u, t)
#define R3(a, b, c, d, e, t) SHA1_STEP(a, b, c, d, e, (b & c) | (d & (b | c)), 0x8F1BBCDCu, t)
#define R4(a, b, c, d, e, t) SHA1_STEP(a, b, c, d, e, b ^ c ^ d, 0xCA62C1D6u, t)

// The portable compression of one block. A hardware variant goes in front of it as a
// dispatch, with the same arguments.
void CompressPortable(std::uint32_t state[5], const std::uint8_t block[64]) noexcept {
  std::uint32_t W[80];
  for (int t = 0; t < 16; ++t) {
    std::uint32_t w;
    std::memcpy(&w, block + 4 * t, 4);
    W[t] = BigEndian32(w);
  }
  // The three newest words ride along in registers. Read back from W, W[t - 3] made the
  // compiler pack two words per load and store, each load then straddling the store
  // before it, which the CPU cannot forward: the whole hash ran at half speed.
  std::uint32_t w3 = W[13], w2 = W[14], w1 = W[15];
  for (int t = 16; t < 80; ++t) {
    const std::uint32_t w = std::rotl(w3 ^ W[t - 8] ^ W[t - 14] ^ W[t - 16], 1);
    W[t] = w;
    w3 = w2;
    w2 = w1;
    w1 = w;
  }

  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

  R1(a, b, c, d, e,  0); R1(e, a, b, c, d,  1); R1(d, e, a, b, c,  2); R1(c, d, e, a, b,  3); R1(b, c, d, e, a,  4);
  R1(a, b, c, d, e,  5); R1(e, a, b, c, d,  6); R1(d, e, a, b, c,  7); R1(c, d, e, a, b,  8); R1(b, c, d, e, a,  9);
  R1(a, b, c, d, e, 10); R1(e, a, b, c, d, 11); R1(d, e, a, b, c, 12); R1(c, d, e, a, b, 13); R1(b, c, d, e, a, 14);
  R1(a, b, c, d, e, 15); R1(e, a, b, c, d, 16); R1(d, e, a, b, c, 17); R1(c, d, e, a, b, 18); R1(b, c, d, e, a, 19);

  R2(a, b, c, d, e, 20); R2(e, a, b, c, d, 21); R2(d, e, a, b, c, 22); R2(c, d, e, a, b, 23); R2(b, c, d, e, a, 24);
  R2(a, b, c, d, e, 25); R2(e, a, b, c, d, 26); R2(d, e, a, b, c, 27); R2(c, d, e, a, b, 28); R2(b, c, d, e, a, 29);
  R2(a, b, c, d, e, 30); R2(e, a, b, c, d, 31); R2(d, e, a, b, c, 32); R2(c, d, e, a, b, 33); R2(b, c, d, e, a, 34);
  R2(a, b, c, d, e, 35); R2(e, a, b, c, d, 36); R2(d, e, a, b, c, 37); R2(c, d, e, a, b, 38); R2(b, c, d, e, a, 39);

  R3(a, b, c, d, e, 40); R3(e, a, b, c, d, 41); R3(d, e, a, b, c, 42); R3(c, d, e, a, b, 43); R3(b, c, d, e, a, 44);
  R3(a, b, c, d, e, 45); R3(e, a, b, c, d, 46); R3(d, e, a, b, c, 47); R3(c, d, e, a, b, 48); R3(b, c, d, e, a, 49);
  R3(a, b, c, d, e, 50); R3(e, a, b, c, d, 51); R3(d, e, a, b, c, 52); R3(c, d, e, a, b, 53); R3(b, c, d, e, a, 54);
  R3(a, b, c, d, e, 55); R3(e, a, b, c, d, 56); R3(d, e, a, b, c, 57); R3(c, d, e, a, b, 58); R3(b, c, d, e, a, 59);

  R4(a, b, c, d, e, 60); R4(e, a, b, c, d, 61); R4(d, e, a, b, c, 62); R4(c, d, e, a, b, 63); R4(b, c, d, e, a, 64);
  R4(a, b, c, d, e, 65); R4(e, a, b, c, d, 66); R4(d, e, a, b, c, 67); R4(c, d, e, a, b, 68); R4(b, c, d, e, a, 69);
  R4(a, b, c, d, e, 70); R4(e, a, b, c, d, 71); R4(d, e, a, b, c, 72); R4(c, d, e, a, b, 73); R4(b, c, d, e, a, 74);
  R4(a, b, c, d, e, 75); R4(e, a, b, c, d, 76); R4(d, e, a, b, c, 77); R4(c, d, e, a, b, 78); R4(b, c, d, e, a, 79);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  SecureWipe(W, sizeof W);
}

#undef R4
#undef R3
#undef R2
#undef R1
#undef SHA1_STEP

}  // namespace

const std::uint32_t TMC_sha1::kInitialState[5] = {
    0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u,
};

void TMC_sha1::CompressBlocks(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count) noexcept {
#if MEMOCRYPT_X86
  if (Cpu().shani) return shani::CompressSha1(state, blocks, count);
#endif
  for (std::size_t i = 0; i < count; ++i) CompressPortable(state, blocks + 64 * i);
}

const char* TMC_sha1::Provider() noexcept {
#if MEMOCRYPT_X86
  if (Cpu().shani) return "SHA-NI";
#endif
  return "portable";
}

bool TMC_sha1::SelfTest() {
  // FIPS 180 examples: "abc" (one block) and the 56-byte message (two blocks).
  static const std::uint8_t kOneBlock[20] = {
      0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A, 0xBA, 0x3E,
      0x25, 0x71, 0x78, 0x50, 0xC2, 0x6C, 0x9C, 0xD0, 0xD8, 0x9D,
  };
  static const std::uint8_t kTwoBlocks[20] = {
      0x84, 0x98, 0x3E, 0x44, 0x1C, 0x3B, 0xD2, 0x6E, 0xBA, 0xAE,
      0x4A, 0xA1, 0xF9, 0x51, 0x29, 0xE5, 0xE5, 0x46, 0x70, 0xF1,
  };
  return KnownAnswers(kOneBlock, kTwoBlocks);
}
