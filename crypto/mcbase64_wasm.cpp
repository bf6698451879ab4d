// The only file where wasm SIMD is used for Base64; outside the page's core it is empty.
#include "crypto/mcbase64_wasm.h"

#include "crypto/cpu.h"

#if MEMOCRYPT_WASM_SIMD

#include <wasm_simd128.h>

namespace simd128 {
namespace {

// A character is in the alphabet when the bits its low and high nibble pick from these
// two tables have nothing in common (the tables of the AVX2 path).
inline bool AllAlphabet(v128_t chars) {
  const v128_t lowClass = wasm_i8x16_const(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                           0x1B, 0x1B, 0x1B, 0x1A);
  const v128_t highClass = wasm_i8x16_const(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                            0x10, 0x10, 0x10, 0x10);
  const v128_t high = wasm_u8x16_shr(chars, 4);
  const v128_t low = wasm_v128_and(chars, wasm_i8x16_splat(0x0f));
  return !wasm_v128_any_true(wasm_v128_and(wasm_i8x16_swizzle(lowClass, low), wasm_i8x16_swizzle(highClass, high)));
}

}  // namespace

std::size_t Base64AlphabetRun(const std::uint8_t* in, std::size_t size) noexcept {
  std::size_t done = 0;
  // Two pieces per step: the common case is a long line with nothing else in it.
  for (; size - done >= 32; done += 32) {
    if (!AllAlphabet(wasm_v128_load(in + done))) return done;
    if (!AllAlphabet(wasm_v128_load(in + done + 16))) return done + 16;
  }
  if (size - done >= 16 && AllAlphabet(wasm_v128_load(in + done))) done += 16;
  return done;
}

}  // namespace simd128

#endif
