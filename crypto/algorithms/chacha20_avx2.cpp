// The only file where AVX2 is enabled for ChaCha20, per function, so the program still
// runs on processors without it.
#include "crypto/algorithms/chacha20_avx2.h"

#include "crypto/cpu.h"
#include "crypto/wipe.h"

#if MEMOCRYPT_X86

#include <immintrin.h>

#include <cstring>

#define AVX2_TARGET __attribute__((target("avx2")))
// The helpers must be inlined for their vectors to stay in registers.
#define AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace chacha20_avx2 {
namespace {

AVX2_INLINE __m256i Rotl(__m256i x, int n) {
  return _mm256_or_si256(_mm256_slli_epi32(x, n), _mm256_srli_epi32(x, 32 - n));
}

// Rotations by whole bytes are one byte shuffle.
AVX2_INLINE __m256i Rotl16(__m256i x) {
  const __m256i k = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6, 7, 4, 5, 10,
                                     11, 8, 9, 14, 15, 12, 13);
  return _mm256_shuffle_epi8(x, k);
}
AVX2_INLINE __m256i Rotl8(__m256i x) {
  const __m256i k = _mm256_setr_epi8(3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14, 3, 0, 1, 2, 7, 4, 5, 6, 11,
                                     8, 9, 10, 15, 12, 13, 14);
  return _mm256_shuffle_epi8(x, k);
}

#define QUARTER(a, b, c, d)                                                   \
  a = _mm256_add_epi32(a, b), d = Rotl16(_mm256_xor_si256(d, a));              \
  c = _mm256_add_epi32(c, d), b = Rotl(_mm256_xor_si256(b, c), 12);            \
  a = _mm256_add_epi32(a, b), d = Rotl8(_mm256_xor_si256(d, a));               \
  c = _mm256_add_epi32(c, d), b = Rotl(_mm256_xor_si256(b, c), 7)

// Rows 0-7 of eight blocks (one word of every block per register) as the first 32
// bytes of each block: an 8 x 8 transpose of 32-bit words.
AVX2_INLINE void Transpose(__m256i x[8]) {
  const __m256i t0 = _mm256_unpacklo_epi32(x[0], x[1]), t1 = _mm256_unpackhi_epi32(x[0], x[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(x[2], x[3]), t3 = _mm256_unpackhi_epi32(x[2], x[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(x[4], x[5]), t5 = _mm256_unpackhi_epi32(x[4], x[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(x[6], x[7]), t7 = _mm256_unpackhi_epi32(x[6], x[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  x[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  x[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  x[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  x[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  x[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  x[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  x[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  x[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// Eight blocks of key stream from block counter on: out[2j] and out[2j + 1] are the
// two halves of block j.
AVX2_INLINE void EightBlocks(const std::uint32_t state[16], std::uint32_t counter, __m256i out[16]) {
  // The input words are broadcast again from memory at the end rather than kept in
  // registers through the rounds, which have every register in use.
  const __m256i counters = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(counter)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  __m256i x[16];
  for (int i = 0; i < 16; ++i) x[i] = _mm256_set1_epi32(static_cast<int>(state[i]));
  x[12] = counters;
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
  for (int i = 0; i < 16; ++i) x[i] = _mm256_add_epi32(x[i], i == 12 ? counters : _mm256_set1_epi32(static_cast<int>(state[i])));
  Transpose(x);
  Transpose(x + 8);
  for (int j = 0; j < 8; ++j) {
    out[2 * j] = x[j];
    out[2 * j + 1] = x[8 + j];
  }
}

#undef QUARTER

}  // namespace

AVX2_TARGET void Xor(const std::uint32_t state[16], const std::uint8_t* in, std::uint8_t* out,
                     std::size_t size) noexcept {
  std::uint32_t counter = state[12];
  __m256i stream[16];
  for (; size >= 512; size -= 512, in += 512, out += 512, counter += 8) {
    EightBlocks(state, counter, stream);
    for (int i = 0; i < 16; ++i) {
      const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * i));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * i), _mm256_xor_si256(m, stream[i]));
    }
  }
  if (size > 0) {
    // The last blocks go through a copy of the key stream, which is wiped.
    EightBlocks(state, counter, stream);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(in[i] ^ bytes[i]);
  }
  SecureWipe(stream, sizeof stream);
  // VZEROALL clears the whole of ymm0-ymm15, where the key and key stream were.
  _mm256_zeroall();
}

}  // namespace chacha20_avx2

#endif
