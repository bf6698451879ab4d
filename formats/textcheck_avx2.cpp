// The only file where AVX2 is enabled for the text check, per function, so the program
// still runs on processors without it.
#include "formats/textcheck_avx2.h"

#include "crypto/cpu.h"

#if MEMOCRYPT_X86

#include <immintrin.h>

namespace avx2 {

__attribute__((target("avx2,popcnt"))) std::size_t TextRun(const unsigned char* p, std::size_t size,
                                                            std::uint64_t* lines) noexcept {
  std::size_t done = 0;
  for (; size - done >= 32; done += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + done));
    // Signed, so bytes from 0x80 up count as below 0x20 too: every one of them needs
    // the byte-wise check.
    const __m256i low = _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), x);
    const __m256i lineFeed = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\n'));
    __m256i allowed = _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('\t')),
                                      _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\r')));
    if (lines != nullptr) allowed = _mm256_or_si256(allowed, lineFeed);
    const __m256i odd = _mm256_or_si256(_mm256_andnot_si256(allowed, low),
                                        _mm256_cmpeq_epi8(x, _mm256_set1_epi8(0x7F)));
    if (!_mm256_testz_si256(odd, odd)) break;
    if (lines != nullptr)
      *lines += static_cast<unsigned>(__builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(lineFeed))));
  }
  return done;
}

}  // namespace avx2

#endif
