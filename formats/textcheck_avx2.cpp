// The only file where AVX2 is enabled for the text check, per function, so the program
// still runs on processors without it. The method is in formats/textcheck_vector.h.
#include "formats/textcheck_avx2.h"

#include "crypto/cpu.h"
#include "formats/textcheck_vector.h"

#if MEMOCRYPT_X86

#include <immintrin.h>

namespace avx2 {
namespace {

using namespace textcheck_vector;

__attribute__((target("avx2"))) __m256i Table(const NibbleTable& t) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data())));
}

// The block shifted right by n bytes, the last n bytes of the block before coming in.
template <int N>
__attribute__((target("avx2"))) __m256i Before(__m256i block, __m256i previous) {
  return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(previous, block, 0x21), 16 - N);
}

// The tables of one run, in registers.
struct Tables {
  __m256i high1, low1, high2, controlLow, controlHigh;
};

// What a block holds that ends the run: a control that stops it, a malformed byte pair,
// a third or fourth byte where none is due or none where one is, C2 80-9F. Zero when
// the block is text with nothing to look at, given previous, the block before it.
__attribute__((target("avx2"))) inline __m256i Look(const Tables& t, __m256i x, __m256i previous) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i xHigh = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
  const __m256i control = _mm256_and_si256(_mm256_shuffle_epi8(t.controlLow, _mm256_and_si256(x, nibble)),
                                           _mm256_shuffle_epi8(t.controlHigh, xHigh));
  const __m256i prev1 = Before<1>(x, previous);
  const __m256i pair = _mm256_and_si256(
      _mm256_and_si256(_mm256_shuffle_epi8(t.high1, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                       _mm256_shuffle_epi8(t.low1, _mm256_and_si256(prev1, nibble))),
      _mm256_shuffle_epi8(t.high2, xHigh));
  // A third or fourth byte is due where E0-FF stands two back or F0-FF three back.
  const __m256i due = _mm256_or_si256(_mm256_subs_epu8(Before<2>(x, previous), _mm256_set1_epi8(char(0xDF))),
                                      _mm256_subs_epu8(Before<3>(x, previous), _mm256_set1_epi8(char(0xEF))));
  const __m256i dueBit = _mm256_and_si256(_mm256_cmpgt_epi8(due, _mm256_setzero_si256()),
                                          _mm256_set1_epi8(char(1u << kTwoContinuations)));
  // A C1 control or NEL: C2 80-9F (signed, 80-9F are the bytes below A0).
  const __m256i c1 = _mm256_and_si256(_mm256_cmpeq_epi8(prev1, _mm256_set1_epi8(char(0xC2))),
                                      _mm256_cmpgt_epi8(_mm256_set1_epi8(char(0xA0)), x));
  return _mm256_or_si256(control, _mm256_or_si256(_mm256_xor_si256(pair, dueBit), c1));
}

// The bytes from lo to hi, as a mask of the block.
__attribute__((target("avx2"))) inline unsigned InRange(__m256i x, unsigned char lo, unsigned char hi) {
  const __m256i above =
      _mm256_subs_epu8(_mm256_sub_epi8(x, _mm256_set1_epi8(char(lo))), _mm256_set1_epi8(char(hi - lo)));
  return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(above, _mm256_setzero_si256())));
}

// The text leaves the registers as zeros, or the dynamic linker's lazy binding or a
// signal's delivery would save it onto the stack.
__attribute__((target("avx2"))) inline void WipeRegisters() {
  __asm__ __volatile__("vzeroall"
                       :
                       :
                       : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
                         "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "memory");
}

}  // namespace

__attribute__((target("avx2,popcnt"))) TextRunResult Utf8Run(const unsigned char* p, std::size_t size,
                                                             std::uint64_t* lines) noexcept {
  const Tables t = {Table(kHigh1), Table(kLow1), Table(kHigh2),
                    Table(lines ? kControlLowLines : kControlLowOneLine), Table(kControlHigh)};
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  TextRunResult run;
  __m256i previous = _mm256_setzero_si256();
  unsigned cut = 0;  // the bytes of a character cut at the end of the last block
  std::size_t done = 0;
  // Whole chunks first, without a branch per block: the faults of all its blocks are
  // gathered and looked at once, the LFs counted per byte lane. A chunk with a fault
  // is gone through again block by block below, which stops at the block.
  constexpr std::size_t kChunk = 16 * 32;  // at most 255 blocks, for the per-lane counts
  while (size - done >= kChunk) {
    __m256i fault = _mm256_setzero_si256(), high = _mm256_setzero_si256(), count = _mm256_setzero_si256();
    __m256i before = previous;
    for (std::size_t at = done; at < done + kChunk; at += 32) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
      fault = _mm256_or_si256(fault, Look(t, x, before));
      high = _mm256_or_si256(high, x);
      count = _mm256_sub_epi8(count, _mm256_cmpeq_epi8(x, lineFeed));
      before = x;
    }
    if (!_mm256_testz_si256(fault, fault)) break;
    const unsigned chunkCut = CutBytes(p + done + kChunk - 32, 32);
    // Any byte from 80 up but those of a character cut at the end belongs to a
    // character that ends in the chunk.
    if (!run.nonAscii && _mm256_movemask_epi8(high) != 0) {
      for (std::size_t at = done; at < done + kChunk; at += 32) {
        unsigned mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at))));
        if (at + 32 == done + kChunk) mask &= 0xFFFFFFFFu >> chunkCut;
        if (mask != 0) run.nonAscii = true;
      }
    }
    if (lines != nullptr) {
      const __m256i sums = _mm256_sad_epu8(count, _mm256_setzero_si256());
      *lines += static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                           _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
    }
    previous = before;
    cut = chunkCut;
    done += kChunk;
  }
  // The rest, and a chunk with a fault, block by block.
  for (; size - done >= 32; done += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + done));
    const __m256i look = Look(t, x, previous);
    if (!_mm256_testz_si256(look, look)) break;
    const unsigned blockCut = CutBytes(p + done, 32);
    const unsigned nonAscii = static_cast<unsigned>(_mm256_movemask_epi8(x));
    if ((nonAscii & (0xFFFFFFFFu >> blockCut)) != 0) run.nonAscii = true;
    if (lines != nullptr)
      *lines += static_cast<unsigned>(__builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(
          _mm256_cmpeq_epi8(x, lineFeed)))));
    previous = x;
    cut = blockCut;
  }
  run.size = done - cut;
  WipeRegisters();
  return run;
}

// CP949 has no byte that marks a lead: trails take 41-5A, 61-7A and 81-FE, leads 81-FE.
// But a byte from 80 up never follows a lead as anything but its trail, and stands
// first in a pair otherwise, so in a stretch of such bytes the leads are every other
// one from its start; a lead's trail may then be ASCII. The stretches' starts at even
// and at odd places are filled to the stretch's end by one addition each.
__attribute__((target("avx2,popcnt"))) TextRunResult Cp949Run(const unsigned char* p, std::size_t size,
                                                              std::uint64_t* lines) noexcept {
  const __m256i controlLow = Table(lines ? kControlLowLines : kControlLowOneLine), controlHigh = Table(kControlHigh);
  const __m256i nibble = _mm256_set1_epi8(0x0F), lineFeed = _mm256_set1_epi8('\n');
  constexpr std::uint64_t kEven = 0x55555555u;
  TextRunResult run;
  __m256i previous = _mm256_setzero_si256();
  unsigned cut = 0;  // 1 when the last block ends with a lead
  std::size_t done = 0;
  for (; size - done >= 32; done += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + done));
    const __m256i xHigh = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
    const __m256i control = _mm256_and_si256(_mm256_shuffle_epi8(controlLow, _mm256_and_si256(x, nibble)),
                                             _mm256_shuffle_epi8(controlHigh, xHigh));
    const unsigned stops =
        ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(control, _mm256_setzero_si256())));
    // The bytes from 80 up that may lead: all but a trail of a lead that ended the block before.
    const std::uint64_t high = static_cast<unsigned>(_mm256_movemask_epi8(x)) & ~cut;
    const std::uint64_t starts = high & ~(high << 1);
    const std::uint64_t evenStretches = high & ~(high + (starts & kEven));
    const std::uint64_t leads = ((evenStretches & kEven) | (high & ~evenStretches & ~kEven)) & 0xFFFFFFFFu;
    const unsigned trails = static_cast<unsigned>((leads << 1) | cut);
    // The pairs: each trail with the byte before it.
    const __m256i prev1 = Before<1>(x, previous);
    const __m256i letterOrCase = _mm256_or_si256(x, _mm256_set1_epi8(0x20));
    const unsigned trailExtended = InRange(letterOrCase, 0x61, 0x7A) | InRange(x, 0x81, 0xA0);
    const unsigned trailFull = InRange(x, 0xA1, 0xFE);
    const unsigned leadExtended = InRange(prev1, 0x81, 0xC5);
    const unsigned leadFull = InRange(prev1, 0x81, 0xA0) | InRange(prev1, 0xB0, 0xC8);
    const unsigned pairs = (leadExtended & trailExtended) | (leadFull & trailFull);
    if (((trails & ~pairs) | stops) != 0) break;
    if (trails != 0) run.nonAscii = true;
    if (lines != nullptr)
      *lines += static_cast<unsigned>(__builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(
          _mm256_cmpeq_epi8(x, lineFeed)))));
    previous = x;
    cut = static_cast<unsigned>(leads >> 31);
  }
  run.size = done - cut;
  WipeRegisters();
  return run;
}

}  // namespace avx2

#endif
