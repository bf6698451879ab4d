#include "crypto/mcbase64.h"

#include <algorithm>

#include "crypto/cpu.h"
#include "crypto/mcbase64_avx2.h"
#include "crypto/mcbase64_wasm.h"

namespace {

constexpr std::uint8_t kPad = 255;

constexpr const char* kAlphabet = kBase64Alphabet;

// Value of each character. "=" is the pad marker 255 and takes part in the arithmetic
// like any other value. A character outside the alphabet counts as 0 (like "A"): it
// keeps its place in its group and never acts as a pad. The encoder never writes one.
constexpr auto kDecodeTable = [] {
  struct Table { std::uint8_t v[256]; } t{};
  for (int i = 0; i < 64; ++i) t.v[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  t.v[static_cast<std::uint8_t>('=')] = kPad;
  return t;
}();

// 1 for every character outside the alphabet, "=" included.
constexpr auto kOutsideAlphabet = [] {
  struct Table { std::uint8_t v[256]; } t{};
  for (int c = 0; c < 256; ++c) t.v[c] = kBase64Classes[c] != Base64Class::Alphabet;
  return t;
}();

// The group rules, for any text: four characters give one to three bytes.
std::uint8_t* DecodeGroups(const std::uint8_t* v, const std::uint8_t* in, std::size_t groups, std::uint8_t* o) noexcept {
  for (std::size_t g = 0; g < groups; ++g, in += 4) {
    const std::uint32_t s0 = v[in[0]], s1 = v[in[1]], s2 = v[in[2]], s3 = v[in[3]];
    *o++ = static_cast<std::uint8_t>((s0 << 2) | (s1 >> 4));
    if (s2 == kPad) continue;  // one byte; the fourth character does not matter
    *o++ = static_cast<std::uint8_t>((s1 << 4) | (s2 >> 2));
    if (s3 == kPad) continue;  // two bytes
    *o++ = static_cast<std::uint8_t>((s2 << 6) | s3);
  }
  return o;
}

}  // namespace

const char* Base64Provider() noexcept {
#if MEMOCRYPT_X86
  if (Cpu().avx2) return "AVX2";
#elif MEMOCRYPT_WASM_SIMD
  return "wasm SIMD";
#endif
  return "portable";
}

std::size_t Base64EncodeBuffer(const std::uint8_t* in, std::uint8_t* out, std::size_t size) noexcept {
  std::uint8_t* o = out;
  std::size_t done = 0;
#if MEMOCRYPT_X86
  if (Cpu().avx2) done = avx2::Base64Encode(in, size, o);
#elif MEMOCRYPT_WASM_SIMD
  done = simd128::Base64Encode(in, size, o);
#endif
  in += done;
  o += done / 3 * 4;
  size -= done;
  std::size_t whole = size / 3;
  for (std::size_t g = 0; g < whole; ++g, in += 3, o += 4) {
    const std::uint32_t b0 = in[0], b1 = in[1], b2 = in[2];
    o[0] = kAlphabet[b0 >> 2];
    o[1] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    o[2] = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
    o[3] = kAlphabet[b2 & 63];
  }
  switch (size % 3) {
    case 1:
      o[0] = kAlphabet[in[0] >> 2];
      o[1] = kAlphabet[(in[0] & 3) << 4];
      o[2] = o[3] = '=';
      o += 4;
      break;
    case 2:
      o[0] = kAlphabet[in[0] >> 2];
      o[1] = kAlphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
      o[2] = kAlphabet[(in[1] & 15) << 2];
      o[3] = '=';
      o += 4;
      break;
  }
  return static_cast<std::size_t>(o - out);
}

std::size_t Base64DecodeBuffer(const std::uint8_t* in, std::uint8_t* out, std::size_t size) noexcept {
  const std::uint8_t* v = kDecodeTable.v;
  std::uint8_t* o = out;
  std::size_t groups = size / 4;
  const bool bulk = (MEMOCRYPT_X86 && Cpu().avx2) || MEMOCRYPT_WASM_SIMD;
  while (groups > 0) {
    // Runs of plain alphabet characters go in bulk; a piece with anything else goes
    // through the group rules below, then the bulk path is tried again.
    if (bulk) {
      std::size_t done = 0;
#if MEMOCRYPT_X86
      done = avx2::Base64Decode(in, groups * 4, o);
#elif MEMOCRYPT_WASM_SIMD
      done = simd128::Base64Decode(in, groups * 4, o);
#endif
      in += done;
      o += done / 4 * 3;
      groups -= done / 4;
    }
    const std::size_t slow = bulk ? std::min<std::size_t>(groups, 8) : groups;
    o = DecodeGroups(v, in, slow, o);
    in += 4 * slow;
    groups -= slow;
  }
  return static_cast<std::size_t>(o - out);
}

std::size_t Base64AlphabetRun(const std::uint8_t* in, std::size_t size) noexcept {
  std::size_t i = 0;
#if MEMOCRYPT_X86
  if (Cpu().avx2) i = avx2::Base64AlphabetRun(in, size);
#elif MEMOCRYPT_WASM_SIMD
  i = simd128::Base64AlphabetRun(in, size);
#endif
  // Eight at a time: one test per eight characters while they are all in the alphabet.
  const std::uint8_t* outside = kOutsideAlphabet.v;
  for (; size - i >= 8; i += 8) {
    const std::uint8_t* q = in + i;
    if ((outside[q[0]] | outside[q[1]] | outside[q[2]] | outside[q[3]] | outside[q[4]] | outside[q[5]] |
         outside[q[6]] | outside[q[7]]) != 0)
      break;
  }
  while (i < size && outside[in[i]] == 0) ++i;
  return i;
}

std::int32_t Base64Encode(const void* input, void* output, std::int32_t size) {
  if (size <= 0) return 0;
  return static_cast<std::int32_t>(Base64EncodeBuffer(static_cast<const std::uint8_t*>(input),
                                                      static_cast<std::uint8_t*>(output),
                                                      static_cast<std::size_t>(size)));
}

std::int32_t Base64Decode(const void* input, void* output, std::int32_t size) {
  if (size <= 0) return 0;
  return static_cast<std::int32_t>(Base64DecodeBuffer(static_cast<const std::uint8_t*>(input),
                                                      static_cast<std::uint8_t*>(output),
                                                      static_cast<std::size_t>(size)));
}

std::string Base64EncodeStr(const std::string& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  Base64EncodeBuffer(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                     reinterpret_cast<std::uint8_t*>(text.data()), bytes.size());
  return text;
}

std::string Base64DecodeStr(const std::string& text) {
  std::string bytes(3 * (text.size() / 4), '\0');
  bytes.resize(Base64DecodeBuffer(reinterpret_cast<const std::uint8_t*>(text.data()),
                                  reinterpret_cast<std::uint8_t*>(bytes.data()), text.size()));
  return bytes;
}
