// The only file where wasm SIMD is used for Base64; outside the page's core it is empty.
#include "crypto/mcbase64_wasm.h"

#include "crypto/cpu.h"

#if MEMOCRYPT_WASM_SIMD

#include <cstring>

#include <wasm_simd128.h>

namespace simd128 {

std::size_t Base64Encode(const std::uint8_t* in, std::size_t size, std::uint8_t* out) noexcept {
  // Every 3 bytes b0 b1 b2 spread over one 32-bit word as b1 b0 b2 b1, from which the
  // four 6-bit fields are shifted into a byte each, then mapped to characters by range.
  const v128_t spread = wasm_i8x16_const(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  // Offsets from a 6-bit value to its character: row 0 lower case, 1 to 10 digits,
  // 11 "+", 12 "/", 13 upper case.
  const v128_t offsets = wasm_i8x16_const('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                          '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  std::size_t done = 0;
  for (; size - done >= 16; done += 12, out += 16) {
    const v128_t x = wasm_i8x16_swizzle(wasm_v128_load(in + done), spread);
    const v128_t first = wasm_u32x4_shr(wasm_v128_and(x, wasm_i32x4_splat(0x0000fc00)), 10);
    const v128_t second = wasm_i32x4_shl(wasm_v128_and(x, wasm_i32x4_splat(0x000003f0)), 4);
    const v128_t third = wasm_u32x4_shr(wasm_v128_and(x, wasm_i32x4_splat(0x0fc00000)), 6);
    const v128_t fourth = wasm_i32x4_shl(wasm_v128_and(x, wasm_i32x4_splat(0x003f0000)), 8);
    const v128_t values = wasm_v128_or(wasm_v128_or(first, second), wasm_v128_or(third, fourth));
    v128_t row = wasm_u8x16_sub_sat(values, wasm_i8x16_splat(51));
    row = wasm_v128_or(row, wasm_v128_and(wasm_i8x16_gt(wasm_i8x16_splat(26), values), wasm_i8x16_splat(13)));
    wasm_v128_store(out, wasm_i8x16_add(values, wasm_i8x16_swizzle(offsets, row)));
  }
  return done;
}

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

std::size_t Base64Decode(const std::uint8_t* in, std::size_t size, std::uint8_t* out) noexcept {
  // What to add to a character to get its value, by high nibble ("/" moved to row 1).
  const v128_t shift = wasm_i8x16_const(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const v128_t pack = wasm_i8x16_const(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  std::size_t done = 0;
  for (; size - done >= 16; done += 16, out += 12) {
    const v128_t chars = wasm_v128_load(in + done);
    if (!AllAlphabet(chars)) break;
    const v128_t slash = wasm_i8x16_eq(chars, wasm_i8x16_splat('/'));
    const v128_t values =
        wasm_i8x16_add(chars, wasm_i8x16_swizzle(shift, wasm_i8x16_add(slash, wasm_u8x16_shr(chars, 4))));
    // Four 6-bit values to one 24-bit number per 32-bit word, then three bytes each.
    const v128_t pairs = wasm_v128_or(wasm_i16x8_shl(wasm_v128_and(values, wasm_i16x8_splat(0x00ff)), 6),
                                      wasm_u16x8_shr(values, 8));
    const v128_t words = wasm_i32x4_dot_i16x8(pairs, wasm_i32x4_splat(0x00011000));
    const v128_t bytes = wasm_i8x16_swizzle(words, pack);
    // Exactly 12 bytes: the caller's buffer ends at 3 bytes per group.
    const std::uint64_t head = wasm_i64x2_extract_lane(bytes, 0);
    const std::uint32_t tail = wasm_i32x4_extract_lane(bytes, 2);
    std::memcpy(out, &head, 8);
    std::memcpy(out + 8, &tail, 4);
  }
  return done;
}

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
