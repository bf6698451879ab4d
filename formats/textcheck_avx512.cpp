// The only file where AVX-512 is enabled for the text check, per function, so the
// program still runs on processors without it. The method is in
// formats/textcheck_vector.h; the loop is that of textcheck_avx2.cpp on blocks twice
// as wide.
#include "formats/textcheck_avx512.h"

#include "crypto/cpu.h"
#include "crypto/wipe.h"

#if MEMOCRYPT_X86

#include <immintrin.h>

#define AVX512_TARGET __attribute__((target("avx512f,avx512bw,popcnt")))

namespace avx512 {
namespace {

using namespace textcheck_vector;

// The table in each 128-bit lane, loaded whole: the broadcasts from one lane draw a
// false warning from GCC 12.
AVX512_TARGET __m512i Table(const NibbleTable& t) {
  std::uint8_t wide[64];
  for (std::size_t i = 0; i < 64; ++i) wide[i] = t[i % 16];
  return _mm512_loadu_si512(wide);
}

// The block shifted right by n bytes, the last n bytes of the block before coming in:
// each 128-bit lane is joined to the one before it (the first to the previous block's
// last) and shifted.
template <int N>
AVX512_TARGET __m512i Before(__m512i block, __m512i previous) {
  const __m512i lanesBefore = _mm512_permutex2var_epi64(previous, _mm512_setr_epi64(6, 7, 8, 9, 10, 11, 12, 13), block);
  return _mm512_alignr_epi8(block, lanesBefore, 16 - N);
}

struct Tables {
  __m512i high1, low1, high2, controlLow, controlHigh;
};

// What a block holds that ends the run (see avx2's Look): nonzero bytes where it does.
AVX512_TARGET inline __m512i Look(const Tables& t, __m512i x, __m512i previous) {
  const __m512i nibble = _mm512_set1_epi8(0x0F);
  const __m512i xHigh = _mm512_and_si512(_mm512_srli_epi16(x, 4), nibble);
  const __m512i control = _mm512_and_si512(_mm512_shuffle_epi8(t.controlLow, _mm512_and_si512(x, nibble)),
                                           _mm512_shuffle_epi8(t.controlHigh, xHigh));
  const __m512i prev1 = Before<1>(x, previous);
  const __m512i pair = _mm512_and_si512(
      _mm512_and_si512(_mm512_shuffle_epi8(t.high1, _mm512_and_si512(_mm512_srli_epi16(prev1, 4), nibble)),
                       _mm512_shuffle_epi8(t.low1, _mm512_and_si512(prev1, nibble))),
      _mm512_shuffle_epi8(t.high2, xHigh));
  // A third or fourth byte is due where E0-FF stands two back or F0-FF three back.
  const __m512i due = _mm512_or_si512(_mm512_subs_epu8(Before<2>(x, previous), _mm512_set1_epi8(char(0xDF))),
                                      _mm512_subs_epu8(Before<3>(x, previous), _mm512_set1_epi8(char(0xEF))));
  const __m512i dueBit =
      _mm512_maskz_mov_epi8(_mm512_test_epi8_mask(due, due), _mm512_set1_epi8(char(1u << kTwoContinuations)));
  // A C1 control or NEL: C2 80-9F.
  const __mmask64 c1 = _mm512_cmpeq_epi8_mask(prev1, _mm512_set1_epi8(char(0xC2))) &
                       _mm512_cmplt_epu8_mask(x, _mm512_set1_epi8(char(0xA0)));
  return _mm512_mask_mov_epi8(_mm512_or_si512(control, _mm512_xor_si512(pair, dueBit)), c1,
                              _mm512_set1_epi8(1));
}

}  // namespace

AVX512_TARGET TextRunResult Utf8Run(const unsigned char* p, std::size_t size, std::uint64_t* lines) noexcept {
  const Tables t = {Table(kHigh1), Table(kLow1), Table(kHigh2),
                    Table(lines ? kControlLowLines : kControlLowOneLine), Table(kControlHigh)};
  const __m512i lineFeed = _mm512_set1_epi8('\n');
  TextRunResult run;
  __m512i previous = _mm512_setzero_si512();
  unsigned cut = 0;  // the bytes of a character cut at the end of the last block
  std::size_t done = 0;
  std::uint64_t lineFeeds = 0;
  // Whole chunks first, their faults gathered and looked at once; a chunk with a fault
  // is gone through again block by block below, which stops at the block.
  constexpr std::size_t kChunk = 8 * 64;
  while (size - done >= kChunk) {
    __m512i fault = _mm512_setzero_si512(), high = _mm512_setzero_si512();
    __m512i before = previous;
    std::uint64_t chunkLineFeeds = 0;
    for (std::size_t at = done; at < done + kChunk; at += 64) {
      const __m512i x = _mm512_loadu_si512(p + at);
      fault = _mm512_or_si512(fault, Look(t, x, before));
      high = _mm512_or_si512(high, x);
      chunkLineFeeds += static_cast<std::uint64_t>(__builtin_popcountll(_mm512_cmpeq_epi8_mask(x, lineFeed)));
      before = x;
    }
    if (_mm512_test_epi8_mask(fault, fault) != 0) break;
    const unsigned chunkCut = CutBytes(p + done + kChunk - 64, 64);
    // Any byte from 80 up but those of a character cut at the end belongs to a
    // character that ends in the chunk.
    if (!run.nonAscii && _mm512_movepi8_mask(high) != 0) {
      for (std::size_t at = done; at < done + kChunk; at += 64) {
        std::uint64_t mask = _mm512_movepi8_mask(_mm512_loadu_si512(p + at));
        if (at + 64 == done + kChunk) mask &= ~0ull >> chunkCut;
        if (mask != 0) run.nonAscii = true;
      }
    }
    lineFeeds += chunkLineFeeds;
    previous = before;
    cut = chunkCut;
    done += kChunk;
  }
  // The rest, and a chunk with a fault, block by block.
  for (; size - done >= 64; done += 64) {
    const __m512i x = _mm512_loadu_si512(p + done);
    const __m512i look = Look(t, x, previous);
    if (_mm512_test_epi8_mask(look, look) != 0) break;
    const unsigned blockCut = CutBytes(p + done, 64);
    if ((_mm512_movepi8_mask(x) & (~0ull >> blockCut)) != 0) run.nonAscii = true;
    lineFeeds += static_cast<std::uint64_t>(__builtin_popcountll(_mm512_cmpeq_epi8_mask(x, lineFeed)));
    previous = x;
    cut = blockCut;
  }
  if (lines != nullptr) *lines += lineFeeds;
  run.size = done - cut;
  WipeWideVectorRegisters();
  return run;
}

}  // namespace avx512

#endif
