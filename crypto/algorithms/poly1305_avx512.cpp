// The only file where AVX-512 is enabled for Poly1305, per function, so the program
// still runs on processors without it.
#include "crypto/algorithms/poly1305_avx512.h"

#include "crypto/cpu.h"
#include "crypto/wipe.h"

#if MEMOCRYPT_X86

#include <immintrin.h>

// GCC 12's AVX-512 headers start some intrinsics from an undefined register and then
// warn about it; the values are fully written before use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

// The helpers must be inlined for their vectors to stay in registers.
#define LANES_INLINE __attribute__((target("avx2,avx512f"), always_inline)) inline

namespace poly1305_avx512 {
namespace {

using Vec = __m512i;
constexpr int kLanes = 8;
// Deal's unpacking puts blocks 0, 4, 1, 5, 2, 6, 3, 7 of a group in lanes 0 to 7.
constexpr int kLaneBlock[kLanes] = {0, 4, 1, 5, 2, 6, 3, 7};

LANES_INLINE Vec Add(Vec a, Vec b) { return _mm512_add_epi64(a, b); }
LANES_INLINE Vec Mul(Vec a, Vec b) { return _mm512_mul_epu32(a, b); }
LANES_INLINE Vec And(Vec a, Vec b) { return _mm512_and_si512(a, b); }
LANES_INLINE Vec Or(Vec a, Vec b) { return _mm512_or_si512(a, b); }
LANES_INLINE Vec Shr(Vec a, int n) { return _mm512_srli_epi64(a, static_cast<unsigned>(n)); }
LANES_INLINE Vec Shl(Vec a, int n) { return _mm512_slli_epi64(a, static_cast<unsigned>(n)); }
LANES_INLINE Vec Set1(std::uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }
LANES_INLINE Vec Lane0(std::uint64_t x) { return _mm512_maskz_set1_epi64(1, static_cast<long long>(x)); }
LANES_INLINE Vec LoadLanes(const std::uint64_t* p) { return _mm512_loadu_si512(p); }
LANES_INLINE void Deal(const std::uint8_t* m, Vec& lo, Vec& hi) {
  const Vec a = _mm512_loadu_si512(m), b = _mm512_loadu_si512(m + 64);
  lo = _mm512_unpacklo_epi64(a, b);
  hi = _mm512_unpackhi_epi64(a, b);
}
LANES_INLINE std::uint64_t Sum(Vec v) { return static_cast<std::uint64_t>(_mm512_reduce_add_epi64(v)); }

#include "crypto/algorithms/poly1305_lanes.inc"

}  // namespace

__attribute__((target("avx2,avx512f"))) std::size_t Blocks(std::uint64_t h[3], const std::uint32_t powers[][5],
                                                           const std::uint8_t* m, std::size_t count) noexcept {
  const std::size_t done = AddBlocks(h, powers, m, count);
  WipeWideVectorRegisters();
  return done;
}

}  // namespace poly1305_avx512

#endif
