/*
 * XORs data with the ChaCha20 key stream, so the same call encrypts and decrypts. ChaCha20Xor
 * builds one state and, on x86, hands the whole job to the AVX-512 or AVX2 code if the processor
 * has it; otherwise it works down from groups of four blocks through single blocks to a partial
 * one. Word 12 of the state is the block counter: Block and FourBlocks only read it, and their
 * caller advances it.
 */
#include "crypto/algorithms/chacha20.h"

#include <bit>
#include <cstring>

#include "crypto/algorithms/chacha20_avx2.h"
#include "crypto/algorithms/chacha20_avx512.h"
#include "crypto/algorithms/chacha20_state.h"
#include "crypto/cpu.h"
#include "crypto/littleendian.h"
#include "crypto/wipe.h"

namespace chacha20 {

#define QUARTER(a, b, c, d)       \
  a += b, d = std::rotl(d ^ a, 16); \
  c += d, b = std::rotl(b ^ c, 12); \
  a += b, d = std::rotl(d ^ a, 8);  \
  c += d, b = std::rotl(b ^ c, 7)

void Block(const std::uint32_t state[16], std::uint8_t out[64]) noexcept {
  std::uint32_t x[16];
  std::memcpy(x, state, sizeof x);
  CHACHA20_ROUNDS(QUARTER, x)
  for (int i = 0; i < 16; ++i) {
    // Adding the input state keeps the block from being undone: the rounds alone can be run
    // backwards to the key.
    StoreLittle32(out + 4 * i, x[i] + state[i]);
  }
  SecureWipe(x, sizeof x);
}

#undef QUARTER

namespace {

// Four blocks side by side, one word of each block per lane, in the compilers' generic
// vectors: vector code wherever the target has vectors, scalar code elsewhere.
using Lanes = std::uint32_t __attribute__((vector_size(16)));

// n must lie in 1..31, since a shift by the full 32 bits is undefined.
inline Lanes Rotl(Lanes v, int n) noexcept { return (v << n) | (v >> (32 - n)); }

inline void Quarter4(Lanes& a, Lanes& b, Lanes& c, Lanes& d) noexcept {
  a += b, d = Rotl(d ^ a, 16);
  c += d, b = Rotl(b ^ c, 12);
  a += b, d = Rotl(d ^ a, 8);
  c += d, b = Rotl(b ^ c, 7);
}

}  // namespace

// in ^ the key stream of four blocks from state[12] on, to out.
void FourBlocks(const std::uint32_t state[16], const std::uint8_t* in, std::uint8_t* out) noexcept {
  const Lanes counters = {0, 1, 2, 3};
  Lanes x[16];
  // Adding a scalar to a zero vector copies it to every lane. Only the counter then differs:
  // state[12] = 5 gives blocks 5, 6, 7 and 8.
  for (int i = 0; i < 16; ++i) x[i] = Lanes{} + state[i];
  x[12] += counters;
  CHACHA20_ROUNDS(Quarter4, x)
  for (int i = 0; i < 16; ++i) x[i] += Lanes{} + state[i];
  // The per-lane offsets are part of the input state, so they are added again here; without them
  // blocks 1 to 3 would be wrong.
  x[12] += counters;
  for (int l = 0; l < 4; ++l)
    for (int i = 0; i < 16; ++i) {
      // Word 2 of block 3 lies at byte 64 * 3 + 4 * 2 = 200. Each word is read before its place is
      // written, so out may equal in.
      std::uint32_t m;
      std::memcpy(&m, in + 64 * l + 4 * i, 4);
      m ^= LittleEndian32(x[i][l]);
      std::memcpy(out + 64 * l + 4 * i, &m, 4);
    }
  SecureWipe(x, sizeof x);
}

}  // namespace chacha20

void ChaCha20Xor(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 12> nonce,
                 std::uint32_t counter, const std::uint8_t* in, std::uint8_t* out, std::size_t size) noexcept {
  std::uint32_t state[16];
  chacha20::InitState(state, key, nonce, counter);
#if MEMOCRYPT_X86
  if (Cpu().avx512) {
    chacha20_avx512::Xor(state, in, out, size);
    return SecureWipe(state, sizeof state);
  }
  if (Cpu().avx2) {
    chacha20_avx2::Xor(state, in, out, size);
    return SecureWipe(state, sizeof state);
  }
#endif
  // 400 bytes take one group of 256 here, two single blocks below, and 16 bytes of a last one.
  for (; size >= 256; size -= 256, in += 256, out += 256, state[12] += 4) chacha20::FourBlocks(state, in, out);
  std::uint8_t stream[64];
  for (; size >= 64; size -= 64, in += 64, out += 64) {
    chacha20::Block(state, stream);
    ++state[12];
    // Eight bytes at a time: the compiler turns these copies into plain loads and stores.
    for (int i = 0; i < 64; i += 8) {
      std::uint64_t m, k;
      std::memcpy(&m, in + i, 8);
      std::memcpy(&k, stream + i, 8);
      m ^= k;
      std::memcpy(out + i, &m, 8);
    }
  }
  // The rest of this block's key stream is dropped, so a caller that splits its data must cut at
  // multiples of 64 bytes and advance the counter itself.
  if (size > 0) {
    chacha20::Block(state, stream);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(in[i] ^ stream[i]);
  }
  SecureWipe(stream, sizeof stream);
  SecureWipe(state, sizeof state);
}

// Tests in the same order as ChaCha20Xor; the two must change together, or the name would not
// match the code that runs.
const char* ChaCha20Provider() noexcept {
#if MEMOCRYPT_X86
  if (Cpu().avx512) return "AVX-512";
  if (Cpu().avx2) return "AVX2";
#endif
  return "portable";
}

bool ChaCha20SelfTest() {
  // RFC 8439 section 2.4.2: key 00..1f, nonce 00:00:00:00:00:00:00:4a:00:00:00:00,
  // counter 1; the first 64 bytes of the 114-byte cipher text.
  static const std::uint8_t kExpected[64] = {
      0x6E, 0x2E, 0x35, 0x9A, 0x25, 0x68, 0xF9, 0x80, 0x41, 0xBA, 0x07, 0x28, 0xDD, 0x0D, 0x69, 0x81,
      0xE9, 0x7E, 0x7A, 0xEC, 0x1D, 0x43, 0x60, 0xC2, 0x0A, 0x27, 0xAF, 0xCC, 0xFD, 0x9F, 0xAE, 0x0B,
      0xF9, 0x1B, 0x65, 0xC5, 0x52, 0x47, 0x33, 0xAB, 0x8F, 0x59, 0x3D, 0xAB, 0xCD, 0x62, 0xB3, 0x57,
      0x16, 0x39, 0xD6, 0x24, 0xE6, 0x51, 0x52, 0xAB, 0x8F, 0x53, 0x0C, 0x35, 0x9F, 0x08, 0x61, 0xD8,
  };
  static const char kPlain[] = "Ladies and Gentlemen of the class of '99: If I could offer you o";
  std::uint8_t key[32], nonce[12] = {0, 0, 0, 0, 0, 0, 0, 0x4A, 0, 0, 0, 0};
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i);
  std::uint8_t out[64];
  ChaCha20Xor(key, nonce, 1, reinterpret_cast<const std::uint8_t*>(kPlain), out, 64);
  return std::memcmp(out, kExpected, 64) == 0;
}
