// The only file where AVX2 is enabled for ChaCha20, per function, so the program still
// runs on processors without it.
#include "crypto/algorithms/chacha20_avx2.h"

#include "crypto/algorithms/chacha20_state.h"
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

// Rotations by whole bytes are one byte shuffle. Its masks stay in memory, where the
// shuffle reads them: the rounds need all sixteen registers for the state, and masks
// the compiler kept in two of them pushed state words out to the stack. The empty asm
// hides the address, so that the loads are not hoisted out of the rounds.
alignas(32) const std::uint8_t kRotl16[32] = {2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13,
                                              2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13};
alignas(32) const std::uint8_t kRotl8[32] = {3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14,
                                             3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14};

AVX2_INLINE __m256i Shuffle(__m256i x, const std::uint8_t* mask) {
  __asm__ __volatile__("" : "+r"(mask));
  return _mm256_shuffle_epi8(x, _mm256_load_si256(reinterpret_cast<const __m256i*>(mask)));
}
AVX2_INLINE __m256i Rotl16(__m256i x) { return Shuffle(x, kRotl16); }
AVX2_INLINE __m256i Rotl8(__m256i x) { return Shuffle(x, kRotl8); }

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

// in ^ eight blocks of key stream from block counter on, to out (512 bytes). Each
// half of the transposed state goes out as soon as it is ready, before the other is
// transposed, so that the sixteen results never have to wait on the stack.
AVX2_INLINE void EightBlocks(const std::uint32_t state[16], std::uint32_t counter, const std::uint8_t* in,
                             std::uint8_t* out) {
  // The input words are broadcast again from memory at the end rather than kept in
  // registers through the rounds, which have every register in use.
  const __m256i counters =
      _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(counter)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  __m256i x[16];
  for (int i = 0; i < 16; ++i) x[i] = _mm256_set1_epi32(static_cast<int>(state[i]));
  x[12] = counters;
  CHACHA20_ROUNDS(QUARTER, x)
  for (int i = 0; i < 16; ++i)
    x[i] = _mm256_add_epi32(x[i], i == 12 ? counters : _mm256_set1_epi32(static_cast<int>(state[i])));
  for (int half = 0; half < 2; ++half) {
    Transpose(x + 8 * half);
    for (int j = 0; j < 8; ++j) {
      const auto* src = reinterpret_cast<const __m256i*>(in + 64 * j + 32 * half);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64 * j + 32 * half),
                          _mm256_xor_si256(_mm256_loadu_si256(src), x[8 * half + j]));
    }
  }
}

#undef QUARTER

}  // namespace

AVX2_TARGET void Xor(const std::uint32_t state[16], const std::uint8_t* in, std::uint8_t* out,
                     std::size_t size) noexcept {
  std::uint32_t counter = state[12];
  for (; size >= 512; size -= 512, in += 512, out += 512, counter += 8) EightBlocks(state, counter, in, out);
  if (size > 0) {
    // The last blocks go through a copy, which is wiped.
    std::uint8_t buffer[512];
    std::memcpy(buffer, in, size);
    EightBlocks(state, counter, buffer, buffer);
    std::memcpy(out, buffer, size);
    SecureWipe(buffer, sizeof buffer);
  }
  // VZEROALL clears the whole of ymm0-ymm15, where the key and key stream were.
  _mm256_zeroall();
}

}  // namespace chacha20_avx2

#endif
