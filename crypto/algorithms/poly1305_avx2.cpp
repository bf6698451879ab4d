// The only file where AVX2 is enabled for Poly1305, per function, so the program still
// runs on processors without it.
#include "crypto/algorithms/poly1305_avx2.h"

#include "crypto/cpu.h"
#include "crypto/wipe.h"

#if MEMOCRYPT_X86

#include <immintrin.h>

// The helpers must be inlined for their vectors to stay in registers.
#define LANES_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace poly1305_avx2 {
namespace {

using Vec = __m256i;
constexpr int kLanes = 4;
// Deal's unpacking puts blocks 0, 2, 1, 3 of a group in lanes 0 to 3.
constexpr int kLaneBlock[kLanes] = {0, 2, 1, 3};

LANES_INLINE Vec Add(Vec a, Vec b) { return _mm256_add_epi64(a, b); }
LANES_INLINE Vec Mul(Vec a, Vec b) { return _mm256_mul_epu32(a, b); }
LANES_INLINE Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
LANES_INLINE Vec Or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
LANES_INLINE Vec Shr(Vec a, int n) { return _mm256_srli_epi64(a, n); }
LANES_INLINE Vec Shl(Vec a, int n) { return _mm256_slli_epi64(a, n); }
LANES_INLINE Vec Set1(std::uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
LANES_INLINE Vec Lane0(std::uint64_t x) { return _mm256_setr_epi64x(static_cast<long long>(x), 0, 0, 0); }
LANES_INLINE Vec LoadLanes(const std::uint64_t* p) { return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p)); }
LANES_INLINE void Deal(const std::uint8_t* m, Vec& lo, Vec& hi) {
  const Vec a = _mm256_loadu_si256(reinterpret_cast<const Vec*>(m));
  const Vec b = _mm256_loadu_si256(reinterpret_cast<const Vec*>(m + 32));
  lo = _mm256_unpacklo_epi64(a, b);
  hi = _mm256_unpackhi_epi64(a, b);
}
LANES_INLINE std::uint64_t Sum(Vec v) {
  const __m128i x = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(x)) + static_cast<std::uint64_t>(_mm_extract_epi64(x, 1));
}

#include "crypto/algorithms/poly1305_lanes.inc"

}  // namespace

__attribute__((target("avx2"))) std::size_t Blocks(std::uint64_t h[3], const std::uint32_t powers[][5],
                                                   const std::uint8_t* m, std::size_t count) noexcept {
  const std::size_t done = AddBlocks(h, powers, m, count);
  // VZEROALL clears the whole of ymm0-ymm15, where r's powers and the sums were.
  _mm256_zeroall();
  return done;
}

}  // namespace poly1305_avx2

#endif
