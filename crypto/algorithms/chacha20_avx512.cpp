// The only file where AVX-512 is enabled for ChaCha20, per function, so the program
// still runs on processors without it.
#include "crypto/algorithms/chacha20_avx512.h"

#include "crypto/algorithms/chacha20_avx2.h"
#include "crypto/algorithms/chacha20_state.h"
#include "crypto/cpu.h"
#include "crypto/wipe.h"

#if MEMOCRYPT_X86

#include <immintrin.h>

// GCC 12's AVX-512 headers start some intrinsics from an undefined register and then
// warn about it; the values are fully written before use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define AVX512_TARGET __attribute__((target("avx2,avx512f")))
// The helpers must be inlined for their vectors to stay in registers.
#define AVX512_INLINE __attribute__((target("avx2,avx512f"), always_inline)) inline

namespace chacha20_avx512 {
namespace {

#define QUARTER(a, b, c, d)                                                 \
  a = _mm512_add_epi32(a, b), d = _mm512_rol_epi32(_mm512_xor_si512(d, a), 16); \
  c = _mm512_add_epi32(c, d), b = _mm512_rol_epi32(_mm512_xor_si512(b, c), 12); \
  a = _mm512_add_epi32(a, b), d = _mm512_rol_epi32(_mm512_xor_si512(d, a), 8);  \
  c = _mm512_add_epi32(c, d), b = _mm512_rol_epi32(_mm512_xor_si512(b, c), 7)

// Four rows of sixteen blocks (one word of every block per register) become, in each
// register, those rows of blocks k, k + 4, k + 8 and k + 12, one block per 128-bit lane.
AVX512_INLINE void TransposeWords(__m512i& a, __m512i& b, __m512i& c, __m512i& d) {
  const __m512i t0 = _mm512_unpacklo_epi32(a, b), t1 = _mm512_unpackhi_epi32(a, b);
  const __m512i t2 = _mm512_unpacklo_epi32(c, d), t3 = _mm512_unpackhi_epi32(c, d);
  a = _mm512_unpacklo_epi64(t0, t2);
  b = _mm512_unpackhi_epi64(t0, t2);
  c = _mm512_unpacklo_epi64(t1, t3);
  d = _mm512_unpackhi_epi64(t1, t3);
}

// Four registers holding rows 0-3, 4-7, 8-11 and 12-15 of four blocks, one per lane,
// become the four whole blocks.
AVX512_INLINE void TransposeLanes(__m512i& a, __m512i& b, __m512i& c, __m512i& d) {
  const __m512i p0 = _mm512_shuffle_i32x4(a, b, 0x44), p1 = _mm512_shuffle_i32x4(a, b, 0xEE);
  const __m512i p2 = _mm512_shuffle_i32x4(c, d, 0x44), p3 = _mm512_shuffle_i32x4(c, d, 0xEE);
  a = _mm512_shuffle_i32x4(p0, p2, 0x88);
  b = _mm512_shuffle_i32x4(p0, p2, 0xDD);
  c = _mm512_shuffle_i32x4(p1, p3, 0x88);
  d = _mm512_shuffle_i32x4(p1, p3, 0xDD);
}

// Sixteen blocks of key stream from block counter on, block j in out[j].
AVX512_INLINE void SixteenBlocks(const std::uint32_t state[16], std::uint32_t counter, __m512i out[16]) {
  // The input words are broadcast again from memory at the end rather than kept in
  // registers through the rounds, which have every register in use.
  const __m512i counters = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(counter)), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  __m512i x[16];
  for (int i = 0; i < 16; ++i) x[i] = _mm512_set1_epi32(static_cast<int>(state[i]));
  x[12] = counters;
  CHACHA20_ROUNDS(QUARTER, x)
  for (int i = 0; i < 16; ++i) x[i] = _mm512_add_epi32(x[i], i == 12 ? counters : _mm512_set1_epi32(static_cast<int>(state[i])));
  for (int g = 0; g < 16; g += 4) TransposeWords(x[g], x[g + 1], x[g + 2], x[g + 3]);
  // x[4g + k] now holds rows 4g..4g+3 of blocks k, k+4, k+8, k+12.
  for (int k = 0; k < 4; ++k) {
    TransposeLanes(x[k], x[4 + k], x[8 + k], x[12 + k]);
    out[k] = x[k];
    out[k + 4] = x[4 + k];
    out[k + 8] = x[8 + k];
    out[k + 12] = x[12 + k];
  }
}

#undef QUARTER

}  // namespace

AVX512_TARGET void Xor(const std::uint32_t state[16], const std::uint8_t* in, std::uint8_t* out,
                       std::size_t size) noexcept {
  std::uint32_t counter = state[12];
  __m512i stream[16];
  for (; size >= 1024; size -= 1024, in += 1024, out += 1024, counter += 16) {
    SixteenBlocks(state, counter, stream);
    for (int i = 0; i < 16; ++i) {
      const __m512i m = _mm512_loadu_si512(in + 64 * i);
      _mm512_storeu_si512(out + 64 * i, _mm512_xor_si512(m, stream[i]));
    }
  }
  SecureWipe(stream, sizeof stream);
  WipeWideVectorRegisters();
  // Eight blocks or fewer are left to the 8-block path, which also takes the last
  // partial group.
  if (size > 0) {
    std::uint32_t rest[16];
    for (int i = 0; i < 16; ++i) rest[i] = state[i];
    rest[12] = counter;
    chacha20_avx2::Xor(rest, in, out, size);
    SecureWipe(rest, sizeof rest);
  }
}

}  // namespace chacha20_avx512

#endif
