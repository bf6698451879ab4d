// The only file where AVX2 is enabled for Base64, per function, so the program still
// runs on processors without it.
#include "crypto/mcbase64_avx2.h"

#include "crypto/cpu.h"

#if MEMOCRYPT_X86

#include <immintrin.h>

#define AVX2_TARGET __attribute__((target("avx2")))

namespace avx2 {

AVX2_TARGET std::size_t Base64Encode(const std::uint8_t* in, std::size_t size, std::uint8_t* out) noexcept {
  // Each lane takes 12 bytes and spreads every 3 over 4 bytes, then the 6-bit fields are
  // moved into place with multiplies and mapped to characters by range.
  const __m256i spread = _mm256_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1,
                                         10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
  // Offsets from a 6-bit value to its character: row 0 lower case, 1 to 10 digits,
  // 11 "+", 12 "/", 13 upper case.
  const __m256i offsets = _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                           '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,
                                           'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                           '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  std::size_t done = 0;
  for (; size - done >= 28; done += 24, out += 32) {
    __m256i x = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + done + 12),
                                    reinterpret_cast<const __m128i*>(in + done));
    x = _mm256_shuffle_epi8(x, spread);
    const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(x, _mm256_set1_epi32(0x0fc0fc00)),
                                            _mm256_set1_epi32(0x04000040));
    const __m256i low = _mm256_mullo_epi16(_mm256_and_si256(x, _mm256_set1_epi32(0x003f03f0)),
                                           _mm256_set1_epi32(0x01000010));
    const __m256i values = _mm256_or_si256(high, low);
    __m256i row = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
    row = _mm256_or_si256(row, _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), values),
                                                _mm256_set1_epi8(13)));
    const __m256i chars = _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, row));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), chars);
  }
  return done;
}

namespace {

// A character is in the alphabet when the bits its low and high nibble pick from these
// two tables have nothing in common.
AVX2_TARGET inline bool AllAlphabet(__m256i chars) {
  const __m256i lowClass = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                            0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                            0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i highClass = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(chars, 4), _mm256_set1_epi8(0x0f));
  const __m256i low = _mm256_and_si256(chars, _mm256_set1_epi8(0x0f));
  return _mm256_testz_si256(_mm256_shuffle_epi8(lowClass, low), _mm256_shuffle_epi8(highClass, high));
}

}  // namespace

AVX2_TARGET std::size_t Base64AlphabetRun(const std::uint8_t* in, std::size_t size) noexcept {
  std::size_t done = 0;
  // Two pieces per step: the common case is a long line with nothing else in it.
  for (; size - done >= 64; done += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done + 32));
    if (!AllAlphabet(a)) return done;
    if (!AllAlphabet(b)) return done + 32;
  }
  if (size - done >= 32 && AllAlphabet(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done)))) done += 32;
  return done;
}

AVX2_TARGET std::size_t Base64Decode(const std::uint8_t* in, std::size_t size, std::uint8_t* out) noexcept {
  // What to add to a character to get its value, by high nibble ("/" moved to row 1).
  const __m256i shift = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                        2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  std::size_t done = 0;
  for (; size - done >= 32; done += 32, out += 24) {
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
    if (!AllAlphabet(chars)) break;
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(chars, 4), _mm256_set1_epi8(0x0f));
    const __m256i slash = _mm256_cmpeq_epi8(chars, _mm256_set1_epi8('/'));
    const __m256i values = _mm256_add_epi8(chars, _mm256_shuffle_epi8(shift, _mm256_add_epi8(slash, high)));
    // Four 6-bit values to one 24-bit number per 32-bit word, then three bytes each.
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, pack), join);
    // Exactly 24 bytes: the caller's buffer ends at 3 bytes per group.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
  }
  return done;
}

}  // namespace avx2

#endif
