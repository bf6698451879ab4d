// The only file where wasm SIMD is used for the text check; outside the page's core it is
// empty. The method is in formats/textcheck_vector.h, the steps those of the AVX2 path.
#include "formats/textcheck_wasm.h"

#include "crypto/cpu.h"

#if MEMOCRYPT_WASM_SIMD

#include <bit>

#include <wasm_simd128.h>

namespace simd128 {
namespace {

using namespace textcheck_vector;

v128_t Table(const NibbleTable& t) { return wasm_v128_load(t.data()); }

// The block shifted right by n bytes, the last n bytes of the block before coming in.
template <int N>
v128_t Before(v128_t block, v128_t previous) {
  return wasm_i8x16_shuffle(previous, block, 16 - N, 17 - N, 18 - N, 19 - N, 20 - N, 21 - N, 22 - N, 23 - N, 24 - N,
                            25 - N, 26 - N, 27 - N, 28 - N, 29 - N, 30 - N, 31 - N);
}

// The tables of one run, in registers.
struct Tables {
  v128_t high1, low1, high2, controlLow, controlHigh;
};

// What a block holds that ends the run (see avx2's Look): zero when the block is text
// with nothing to look at, given previous, the block before it.
inline v128_t Look(const Tables& t, v128_t x, v128_t previous) {
  const v128_t nibble = wasm_i8x16_splat(0x0F);
  const v128_t xHigh = wasm_u8x16_shr(x, 4);
  const v128_t control = wasm_v128_and(wasm_i8x16_swizzle(t.controlLow, wasm_v128_and(x, nibble)),
                                       wasm_i8x16_swizzle(t.controlHigh, xHigh));
  const v128_t prev1 = Before<1>(x, previous);
  const v128_t pair = wasm_v128_and(wasm_v128_and(wasm_i8x16_swizzle(t.high1, wasm_u8x16_shr(prev1, 4)),
                                                  wasm_i8x16_swizzle(t.low1, wasm_v128_and(prev1, nibble))),
                                    wasm_i8x16_swizzle(t.high2, xHigh));
  // A third or fourth byte is due where E0-FF stands two back or F0-FF three back.
  const v128_t due = wasm_v128_or(wasm_u8x16_sub_sat(Before<2>(x, previous), wasm_u8x16_splat(0xDF)),
                                  wasm_u8x16_sub_sat(Before<3>(x, previous), wasm_u8x16_splat(0xEF)));
  const v128_t dueBit = wasm_v128_and(wasm_u8x16_gt(due, wasm_i8x16_splat(0)),
                                      wasm_u8x16_splat(static_cast<std::uint8_t>(1u << kTwoContinuations)));
  // A C1 control or NEL: C2 80-9F.
  const v128_t c1 =
      wasm_v128_and(wasm_i8x16_eq(prev1, wasm_u8x16_splat(0xC2)), wasm_u8x16_lt(x, wasm_u8x16_splat(0xA0)));
  return wasm_v128_or(control, wasm_v128_or(wasm_v128_xor(pair, dueBit), c1));
}

unsigned LineFeeds(v128_t x) {
  return static_cast<unsigned>(std::popcount(wasm_i8x16_bitmask(wasm_i8x16_eq(x, wasm_i8x16_splat('\n')))));
}

}  // namespace

TextRunResult Utf8Run(const unsigned char* p, std::size_t size, std::uint64_t* lines) noexcept {
  const Tables t = {Table(kHigh1), Table(kLow1), Table(kHigh2), Table(lines ? kControlLowLines : kControlLowOneLine),
                    Table(kControlHigh)};
  TextRunResult run;
  v128_t previous = wasm_i8x16_splat(0);
  unsigned cut = 0;  // the bytes of a character cut at the end of the last block
  std::size_t done = 0;
  // Whole chunks first, their faults gathered and looked at once; a chunk with a fault
  // is gone through again block by block below, which stops at the block.
  constexpr std::size_t kChunk = 16 * 16;
  while (size - done >= kChunk) {
    v128_t fault = wasm_i8x16_splat(0), high = wasm_i8x16_splat(0);
    v128_t before = previous;
    unsigned feeds = 0;
    for (std::size_t at = done; at < done + kChunk; at += 16) {
      const v128_t x = wasm_v128_load(p + at);
      fault = wasm_v128_or(fault, Look(t, x, before));
      high = wasm_v128_or(high, x);
      if (lines != nullptr) feeds += LineFeeds(x);
      before = x;
    }
    if (wasm_v128_any_true(fault)) break;
    const unsigned chunkCut = CutBytes(p + done + kChunk - 16, 16);
    // Any byte from 80 up but those of a character cut at the end belongs to a
    // character that ends in the chunk.
    if (!run.nonAscii && wasm_i8x16_bitmask(high) != 0) {
      for (std::size_t at = done; at < done + kChunk; at += 16) {
        unsigned mask = static_cast<unsigned>(wasm_i8x16_bitmask(wasm_v128_load(p + at)));
        if (at + 16 == done + kChunk) mask &= 0xFFFFu >> chunkCut;
        if (mask != 0) run.nonAscii = true;
      }
    }
    if (lines != nullptr) *lines += feeds;
    previous = before;
    cut = chunkCut;
    done += kChunk;
  }
  // The rest, and a chunk with a fault, block by block.
  for (; size - done >= 16; done += 16) {
    const v128_t x = wasm_v128_load(p + done);
    if (wasm_v128_any_true(Look(t, x, previous))) break;
    const unsigned blockCut = CutBytes(p + done, 16);
    if ((static_cast<unsigned>(wasm_i8x16_bitmask(x)) & (0xFFFFu >> blockCut)) != 0) run.nonAscii = true;
    if (lines != nullptr) *lines += LineFeeds(x);
    previous = x;
    cut = blockCut;
  }
  run.size = done - cut;
  return run;
}

}  // namespace simd128

#endif
