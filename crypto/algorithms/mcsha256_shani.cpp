// The only file where the SHA extensions are enabled for SHA-256, per function, so the
// program still runs on processors without them.
#include "crypto/algorithms/mcsha256_shani.h"

#include "crypto/cpu.h"
#include "crypto/wipe.h"

#if MEMOCRYPT_X86

#include <immintrin.h>

#define SHANI_TARGET __attribute__((target("sha,sse4.1")))

namespace shani {

SHANI_TARGET void CompressSha256(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count,
                                 const std::uint32_t k[64]) noexcept {
  // Big-endian words, first word in the low lane.
  const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);

  // The instructions keep the state as ABEF and CDGH.
  const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
  __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);

  __m128i w[4];
  for (std::size_t b = 0; b < count; ++b) {
    const std::uint8_t* block = blocks + 64 * b;
    const __m128i abef0 = abef, cdgh0 = cdgh;
    for (int i = 0; i < 4; ++i)
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), swap);

    // Rounds 4g to 4g + 3, two at a time. The schedule for group g + 1 is finished here
    // (msg2) and the one for g + 3 started (msg1), overlapping the rounds.
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      __m128i& cur = w[g % 4];
      __m128i m = _mm_add_epi32(cur, _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 4 * g)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, m);
      if (g >= 3 && g <= 14) {
        __m128i& next = w[(g + 1) % 4];
        next = _mm_sha256msg2_epu32(_mm_add_epi32(next, _mm_alignr_epi8(cur, w[(g + 3) % 4], 4)), cur);
      }
      m = _mm_shuffle_epi32(m, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, m);
      if (g >= 1 && g <= 12) w[(g + 3) % 4] = _mm_sha256msg1_epu32(w[(g + 3) % 4], cur);
    }
    abef = _mm_add_epi32(abef, abef0);
    cdgh = _mm_add_epi32(cdgh, cdgh0);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
  // Whatever of the message schedule was spilled to the stack is wiped.
  SecureWipe(w, sizeof w);
  WipeVectorRegisters();  // the registers too: they would be saved to the stack later
}

}  // namespace shani

#endif
