// The only file where the SHA extensions are enabled for SHA-1, per function, so the
// program still runs on processors without them.
#include "crypto/algorithms/mcsha1_shani.h"

#include "crypto/cpu.h"
#include "crypto/wipe.h"

#if MEMOCRYPT_X86

#include <immintrin.h>

#include <utility>

#define SHANI_TARGET __attribute__((target("sha,sse4.1")))

namespace shani {
namespace {

struct Sha1Lanes {
  __m128i abcd, e, saved;  // saved: abcd before the previous group, the next group's e
  __m128i w[4];            // message schedule, four words per group, round robin
};

// Rounds 4g to 4g + 3. The schedule for group g + 1 is finished here (msg2), and the
// one for later groups started (msg1, xor), overlapping the rounds.
template <int G>
SHANI_TARGET inline void Group(Sha1Lanes& s) {
  __m128i& w = s.w[G % 4];
  __m128i e = G == 0 ? _mm_add_epi32(s.e, w) : _mm_sha1nexte_epu32(s.saved, w);
  s.saved = s.abcd;
  if constexpr (G >= 3 && G <= 18) s.w[(G + 1) % 4] = _mm_sha1msg2_epu32(s.w[(G + 1) % 4], w);
  s.abcd = _mm_sha1rnds4_epu32(s.abcd, e, G / 5);
  if constexpr (G >= 1 && G <= 16) s.w[(G + 3) % 4] = _mm_sha1msg1_epu32(s.w[(G + 3) % 4], w);
  if constexpr (G >= 2 && G <= 17) s.w[(G + 2) % 4] = _mm_xor_si128(s.w[(G + 2) % 4], w);
}

template <int... G>
SHANI_TARGET inline void AllGroups(Sha1Lanes& s, std::integer_sequence<int, G...>) {
  (Group<G>(s), ...);
}

}  // namespace

SHANI_TARGET void CompressSha1(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count) noexcept {
  // Words are big-endian and the instructions want the first word in the high lane.
  const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  Sha1Lanes s;
  s.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  s.e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (std::size_t b = 0; b < count; ++b) {
    const __m128i abcd0 = s.abcd, e0 = s.e;
    for (int i = 0; i < 4; ++i)
      s.w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 64 * b + 16 * i)), reverse);
    AllGroups(s, std::make_integer_sequence<int, 20>{});
    s.e = _mm_sha1nexte_epu32(s.saved, e0);
    s.abcd = _mm_add_epi32(s.abcd, abcd0);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(s.abcd, 0x1B));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(s.e, 3));
  // Whatever of the message schedule was spilled to the stack is wiped.
  SecureWipe(&s, sizeof s);
  WipeVectorRegisters();  // the registers too: they would be saved to the stack later
}

}  // namespace shani

#endif
