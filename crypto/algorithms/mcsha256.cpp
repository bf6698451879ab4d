#include "crypto/algorithms/mcsha256.h"

#include <bit>
#include <cstring>

#include "crypto/cpu.h"
#include "crypto/algorithms/mcsha256_shani.h"
#include "crypto/wipe.h"

namespace {

constexpr std::uint32_t kRoundConstants[64] = {
    0x428A2F98u, 0x71374491u, 0xB5C0FBCFu, 0xE9B5DBA5u, 0x3956C25Bu, 0x59F111F1u, 0x923F82A4u, 0xAB1C5ED5u,
    0xD807AA98u, 0x12835B01u, 0x243185BEu, 0x550C7DC3u, 0x72BE5D74u, 0x80DEB1FEu, 0x9BDC06A7u, 0xC19BF174u,
    0xE49B69C1u, 0xEFBE4786u, 0x0FC19DC6u, 0x240CA1CCu, 0x2DE92C6Fu, 0x4A7484AAu, 0x5CB0A9DCu, 0x76F988DAu,
    0x983E5152u, 0xA831C66Du, 0xB00327C8u, 0xBF597FC7u, 0xC6E00BF3u, 0xD5A79147u, 0x06CA6351u, 0x14292967u,
    0x27B70A85u, 0x2E1B2138u, 0x4D2C6DFCu, 0x53380D13u, 0x650A7354u, 0x766A0ABBu, 0x81C2C92Eu, 0x92722C85u,
    0xA2BFE8A1u, 0xA81A664Bu, 0xC24B8B70u, 0xC76C51A3u, 0xD192E819u, 0xD6990624u, 0xF40E3585u, 0x106AA070u,
    0x19A4C116u, 0x1E376C08u, 0x2748774Cu, 0x34B0BCB5u, 0x391C0CB3u, 0x4ED8AA4Au, 0x5B9CCA4Fu, 0x682E6FF3u,
    0x748F82EEu, 0x78A5636Fu, 0x84C87814u, 0x8CC70208u, 0x90BEFFFAu, 0xA4506CEBu, 0xBEF9A3F7u, 0xC67178F2u,
};

std::uint32_t BigSigma0(std::uint32_t x) noexcept { return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22); }
std::uint32_t BigSigma1(std::uint32_t x) noexcept { return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25); }
std::uint32_t SmallSigma0(std::uint32_t x) noexcept { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
std::uint32_t SmallSigma1(std::uint32_t x) noexcept { return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10); }

// One step changes only d and h. The caller names the eight working variables in
// rotated order from step to step, so nothing is moved around. Ch as g ^ (e & (f ^ g))
// and Maj as (a & b) | (c & (a | b)) save an operation each.
#define R(a, b, c, d, e, f, g, h, t)                                                             \
  do {                                                                                           \
    const std::uint32_t t1 = h + BigSigma1(e) + (g ^ (e & (f ^ g))) + kRoundConstants[t] + W[t]; \
    d += t1;                                                                                     \
    h = t1 + BigSigma0(a) + ((a & b) | (c & (a | b)));                                           \
  } while (0)

// The portable compression of one block. A hardware variant goes in front of it as a
// dispatch, with the same arguments.
void CompressPortable(std::uint32_t state[8], const std::uint8_t block[64]) noexcept {
  std::uint32_t W[64];
  for (int t = 0; t < 16; ++t) {
    std::uint32_t w;
    std::memcpy(&w, block + 4 * t, 4);
    W[t] = BigEndian32(w);
  }
  // The two newest words ride along in registers. Read back from W, they made the
  // compiler pack two words per load and store, and loads that straddle a recent store
  // cannot be forwarded by the CPU: this loop ran twice as long.
  std::uint32_t w2 = W[14], w1 = W[15];
  for (int t = 16; t < 64; ++t) {
    const std::uint32_t w = SmallSigma1(w2) + W[t - 7] + SmallSigma0(W[t - 15]) + W[t - 16];
    W[t] = w;
    w2 = w1;
    w1 = w;
  }

  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];

  R(a, b, c, d, e, f, g, h,  0); R(h, a, b, c, d, e, f, g,  1);
  R(g, h, a, b, c, d, e, f,  2); R(f, g, h, a, b, c, d, e,  3);
  R(e, f, g, h, a, b, c, d,  4); R(d, e, f, g, h, a, b, c,  5);
  R(c, d, e, f, g, h, a, b,  6); R(b, c, d, e, f, g, h, a,  7);

  R(a, b, c, d, e, f, g, h,  8); R(h, a, b, c, d, e, f, g,  9);
  R(g, h, a, b, c, d, e, f, 10); R(f, g, h, a, b, c, d, e, 11);
  R(e, f, g, h, a, b, c, d, 12); R(d, e, f, g, h, a, b, c, 13);
  R(c, d, e, f, g, h, a, b, 14); R(b, c, d, e, f, g, h, a, 15);

  R(a, b, c, d, e, f, g, h, 16); R(h, a, b, c, d, e, f, g, 17);
  R(g, h, a, b, c, d, e, f, 18); R(f, g, h, a, b, c, d, e, 19);
  R(e, f, g, h, a, b, c, d, 20); R(d, e, f, g, h, a, b, c, 21);
  R(c, d, e, f, g, h, a, b, 22); R(b, c, d, e, f, g, h, a, 23);

  R(a, b, c, d, e, f, g, h, 24); R(h, a, b, c, d, e, f, g, 25);
  R(g, h, a, b, c, d, e, f, 26); R(f, g, h, a, b, c, d, e, 27);
  R(e, f, g, h, a, b, c, d, 28); R(d, e, f, g, h, a, b, c, 29);
  R(c, d, e, f, g, h, a, b, 30); R(b, c, d, e, f, g, h, a, 31);

  R(a, b, c, d, e, f, g, h, 32); R(h, a, b, c, d, e, f, g, 33);
  R(g, h, a, b, c, d, e, f, 34); R(f, g, h, a, b, c, d, e, 35);
  R(e, f, g, h, a, b, c, d, 36); R(d, e, f, g, h, a, b, c, 37);
  R(c, d, e, f, g, h, a, b, 38); R(b, c, d, e, f, g, h, a, 39);

  R(a, b, c, d, e, f, g, h, 40); R(h, a, b, c, d, e, f, g, 41);
  R(g, h, a, b, c, d, e, f, 42); R(f, g, h, a, b, c, d, e, 43);
  R(e, f, g, h, a, b, c, d, 44); R(d, e, f, g, h, a, b, c, 45);
  R(c, d, e, f, g, h, a, b, 46); R(b, c, d, e, f, g, h, a, 47);

  R(a, b, c, d, e, f, g, h, 48); R(h, a, b, c, d, e, f, g, 49);
  R(g, h, a, b, c, d, e, f, 50); R(f, g, h, a, b, c, d, e, 51);
  R(e, f, g, h, a, b, c, d, 52); R(d, e, f, g, h, a, b, c, 53);
  R(c, d, e, f, g, h, a, b, 54); R(b, c, d, e, f, g, h, a, 55);

  R(a, b, c, d, e, f, g, h, 56); R(h, a, b, c, d, e, f, g, 57);
  R(g, h, a, b, c, d, e, f, 58); R(f, g, h, a, b, c, d, e, 59);
  R(e, f, g, h, a, b, c, d, 60); R(d, e, f, g, h, a, b, c, 61);
  R(c, d, e, f, g, h, a, b, 62); R(b, c, d, e, f, g, h, a, 63);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
  SecureWipe(W, sizeof W);
}

#undef R

}  // namespace

const std::uint32_t TMC_sha256::kInitialState[8] = {
    0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au, 0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u,
};

void TMC_sha256::CompressBlocks(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) noexcept {
#if MEMOCRYPT_X86
  if (Cpu().shani) return shani::CompressSha256(state, blocks, count, kRoundConstants);
#endif
  for (std::size_t i = 0; i < count; ++i) CompressPortable(state, blocks + 64 * i);
}

const char* TMC_sha256::Provider() noexcept {
#if MEMOCRYPT_X86
  if (Cpu().shani) return "SHA-NI";
#endif
  return "portable";
}

bool TMC_sha256::SelfTest() {
  // FIPS 180 examples: "abc" (one block) and the 56-byte message (two blocks).
  static const std::uint8_t kOneBlock[32] = {
      0xBA, 0x78, 0x16, 0xBF, 0x8F, 0x01, 0xCF, 0xEA, 0x41, 0x41, 0x40, 0xDE, 0x5D, 0xAE, 0x22, 0x23,
      0xB0, 0x03, 0x61, 0xA3, 0x96, 0x17, 0x7A, 0x9C, 0xB4, 0x10, 0xFF, 0x61, 0xF2, 0x00, 0x15, 0xAD,
  };
  static const std::uint8_t kTwoBlocks[32] = {
      0x24, 0x8D, 0x6A, 0x61, 0xD2, 0x06, 0x38, 0xB8, 0xE5, 0xC0, 0x26, 0x93, 0x0C, 0x3E, 0x60, 0x39,
      0xA3, 0x3C, 0xE4, 0x59, 0x64, 0xFF, 0x21, 0x67, 0xF6, 0xEC, 0xED, 0xD4, 0x19, 0xDB, 0x06, 0xC1,
  };
  return KnownAnswers(kOneBlock, kTwoBlocks);
}
