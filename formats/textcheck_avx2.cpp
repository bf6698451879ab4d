// The only file where AVX2 is enabled for the text check, per function, so the program
// still runs on processors without it.
//
// UTF-8 is validated by nibble lookups: every malformation of a pair of bytes shows in
// the high nibble of the first byte, its low nibble and the high nibble of the second,
// so three table lookups ANDed together flag each faulty pair, one bit per kind of
// fault. The third and fourth bytes of a character are checked by counting: a
// continuation byte after a continuation byte is right exactly where a three- or
// four-byte lead stands two or three bytes back.
#include "formats/textcheck_avx2.h"

#include <array>

#include "crypto/cpu.h"

#if MEMOCRYPT_X86

#include <immintrin.h>

namespace avx2 {
namespace {

// The faults of a byte pair, one bit each, as the sets of nibbles that make them: the
// first byte's high nibble, its low nibble, the second byte's high nibble.
struct PairFault {
  std::uint16_t high1, low1, high2;  // bit n: nibble n is in the set
};
constexpr std::uint16_t Nibbles(unsigned from, unsigned to) {
  std::uint16_t set = 0;
  for (unsigned n = from; n <= to; ++n) set |= static_cast<std::uint16_t>(1u << n);
  return set;
}
constexpr std::uint16_t kAll = 0xFFFF;
constexpr std::uint16_t kContinuation = Nibbles(0x8, 0xB);
constexpr unsigned kTwoContinuations = 7;  // not a fault alone: see the counting above
constexpr PairFault kPairFaults[8] = {
    {Nibbles(0xC, 0xF), kAll, static_cast<std::uint16_t>(~kContinuation)},  // a lead without a continuation
    {Nibbles(0x0, 0x7), kAll, kContinuation},                               // ASCII, then a continuation
    {Nibbles(0xE, 0xE), Nibbles(0x0, 0x0), Nibbles(0x8, 0x9)},              // E0 80-9F: overlong
    {Nibbles(0xF, 0xF), Nibbles(0x4, 0xF), Nibbles(0x9, 0xB)},              // F4 90-BF, F5-FF 90-BF: past U+10FFFF
    {Nibbles(0xE, 0xE), Nibbles(0xD, 0xD), Nibbles(0xA, 0xB)},              // ED A0-BF: a surrogate
    {Nibbles(0xC, 0xC), Nibbles(0x0, 0x1), kContinuation},                  // C0, C1: overlong
    {Nibbles(0xF, 0xF), Nibbles(0x0, 0x0) | Nibbles(0x5, 0xF), Nibbles(0x8, 0x8)},  // F0 80-8F overlong, F5-FF 80-8F
    {kContinuation, kAll, kContinuation},                                   // two continuations
};

// The table for one nibble of the pair: entry n holds the faults whose set has n.
template <std::uint16_t PairFault::*Set>
constexpr std::array<std::uint8_t, 16> PairTable() {
  std::array<std::uint8_t, 16> table{};
  for (unsigned n = 0; n < 16; ++n)
    for (unsigned bit = 0; bit < 8; ++bit)
      if (kPairFaults[bit].*Set & (1u << n)) table[n] |= static_cast<std::uint8_t>(1u << bit);
  return table;
}
constexpr auto kHigh1 = PairTable<&PairFault::high1>();
constexpr auto kLow1 = PairTable<&PairFault::low1>();
constexpr auto kHigh2 = PairTable<&PairFault::high2>();

// C0 controls that stop the run, as a nibble pair: bit 0 for 00-0F, bit 1 for 10-1F.
// Texts hold BEL BS tab VT FF CR (07-0D) and ^Z ESC (1A, 1B); a LF stops the run only
// in one line.
constexpr std::array<std::uint8_t, 16> ControlLow(bool lineFeedStops) {
  std::array<std::uint8_t, 16> table{};
  for (unsigned n = 0; n < 16; ++n) {
    const bool held = (n >= 0x7 && n <= 0xD && (n != 0xA || !lineFeedStops));
    table[n] = static_cast<std::uint8_t>((held ? 0 : 1) | (n == 0xA || n == 0xB ? 0 : 2));
  }
  return table;
}
constexpr auto kControlLowLines = ControlLow(false), kControlLowOneLine = ControlLow(true);
constexpr std::array<std::uint8_t, 16> kControlHigh = {1, 2};

__attribute__((target("avx2"))) __m256i Table(const std::array<std::uint8_t, 16>& t) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data())));
}

// The block shifted right by n bytes, the last n bytes of the block before coming in.
template <int N>
__attribute__((target("avx2"))) __m256i Before(__m256i block, __m256i previous) {
  return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(previous, block, 0x21), 16 - N);
}

}  // namespace

__attribute__((target("avx2,popcnt"))) TextRunResult Utf8Run(const unsigned char* p, std::size_t size,
                                                             std::uint64_t* lines) noexcept {
  const __m256i high1 = Table(kHigh1), low1 = Table(kLow1), high2 = Table(kHigh2);
  const __m256i controlLow = Table(lines ? kControlLowLines : kControlLowOneLine), controlHigh = Table(kControlHigh);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  TextRunResult run;
  __m256i previous = _mm256_setzero_si256();
  unsigned cut = 0;  // the bytes of a character cut at the end of the last block
  std::size_t done = 0;
  for (; size - done >= 32; done += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + done));
    const __m256i xHigh = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
    __m256i look = _mm256_and_si256(_mm256_shuffle_epi8(controlLow, _mm256_and_si256(x, nibble)),
                                    _mm256_shuffle_epi8(controlHigh, xHigh));
    const unsigned nonAscii = static_cast<unsigned>(_mm256_movemask_epi8(x));
    if (nonAscii != 0 || cut != 0) {
      const __m256i prev1 = Before<1>(x, previous);
      const __m256i pair = _mm256_and_si256(
          _mm256_and_si256(_mm256_shuffle_epi8(high1, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                           _mm256_shuffle_epi8(low1, _mm256_and_si256(prev1, nibble))),
          _mm256_shuffle_epi8(high2, xHigh));
      // A third or fourth byte is due where E0-FF stands two back or F0-FF three back.
      const __m256i due = _mm256_or_si256(_mm256_subs_epu8(Before<2>(x, previous), _mm256_set1_epi8(char(0xDF))),
                                          _mm256_subs_epu8(Before<3>(x, previous), _mm256_set1_epi8(char(0xEF))));
      const __m256i dueBit = _mm256_and_si256(_mm256_cmpgt_epi8(due, _mm256_setzero_si256()),
                                              _mm256_set1_epi8(char(1u << kTwoContinuations)));
      // A C1 control or NEL: C2 80-9F (signed, 80-9F are the bytes below A0).
      const __m256i c1 = _mm256_and_si256(_mm256_cmpeq_epi8(prev1, _mm256_set1_epi8(char(0xC2))),
                                          _mm256_cmpgt_epi8(_mm256_set1_epi8(char(0xA0)), x));
      look = _mm256_or_si256(look, _mm256_or_si256(_mm256_xor_si256(pair, dueBit), c1));
    }
    if (!_mm256_testz_si256(look, look)) break;
    // The bytes of a character the block leaves cut: a lead in the last byte, a lead of
    // three or four bytes in the one before, a lead of four in the third last.
    const unsigned last = p[done + 31], second = p[done + 30], third = p[done + 29];
    const unsigned blockCut = last >= 0xC0 ? 1 : second >= 0xE0 ? 2 : third >= 0xF0 ? 3 : 0;
    // Any other byte from 80 up belongs to a character that ends in the block.
    if ((nonAscii & (0xFFFFFFFFu >> blockCut)) != 0) run.nonAscii = true;
    if (lines != nullptr) {
      const __m256i lineFeed = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\n'));
      *lines += static_cast<unsigned>(__builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(lineFeed))));
    }
    previous = x;
    cut = blockCut;
  }
  run.size = done - cut;
  return run;
}

}  // namespace avx2

#endif
