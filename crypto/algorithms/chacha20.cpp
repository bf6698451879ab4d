#include "crypto/algorithms/chacha20.h"

#include <bit>
#include <cstring>

#include "crypto/algorithms/chacha20_avx2.h"
#include "crypto/algorithms/chacha20_avx512.h"
#include "crypto/algorithms/chacha20_state.h"
#include "crypto/cpu.h"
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
  for (int round = 0; round < 10; ++round) {
    QUARTER(x[0], x[4], x[8], x[12]);
    QUARTER(x[1], x[5], x[9], x[13]);
    QUARTER(x[2], x[6], x[10], x[14]);
    QUARTER(x[3], x[7], x[11], x[15]);
    QUARTER(x[0], x[5], x[10], x[15]);
    QUARTER(x[1], x[6], x[11], x[12]);
    QUARTER(x[2], x[7], x[8], x[13]);
    QUARTER(x[3], x[4], x[9], x[14]);
  }
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t w = x[i] + state[i];
    out[4 * i] = static_cast<std::uint8_t>(w);
    out[4 * i + 1] = static_cast<std::uint8_t>(w >> 8);
    out[4 * i + 2] = static_cast<std::uint8_t>(w >> 16);
    out[4 * i + 3] = static_cast<std::uint8_t>(w >> 24);
  }
  SecureWipe(x, sizeof x);
}

#undef QUARTER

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
  std::uint8_t stream[64];
  for (std::size_t at = 0; at < size; at += 64) {
    chacha20::Block(state, stream);
    ++state[12];
    const std::size_t n = size - at < 64 ? size - at : 64;
    for (std::size_t i = 0; i < n; ++i) out[at + i] = static_cast<std::uint8_t>(in[at + i] ^ stream[i]);
  }
  SecureWipe(stream, sizeof stream);
  SecureWipe(state, sizeof state);
}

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
