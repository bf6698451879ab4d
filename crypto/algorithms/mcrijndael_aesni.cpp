// The only file where AES-NI and VAES instructions are enabled, per function, so the
// program still runs on processors without them.
#include "crypto/algorithms/mcrijndael_aesni.h"

#include "crypto/cpu.h"
#include "crypto/wipe.h"

#if MEMOCRYPT_X86

#include <immintrin.h>

// GCC 12's AVX-512 headers start some intrinsics from an undefined register and then
// warn about it; the values are fully written before use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define AESNI_TARGET __attribute__((target("aes,sse4.1")))
#define VAES_TARGET __attribute__((target("aes,sse4.1,avx2,avx512f,avx512bw,vaes")))

namespace aesni {
namespace {

AESNI_TARGET inline __m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
AESNI_TARGET inline void Store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

AESNI_TARGET inline __m128i Key(RoundKeys rk, unsigned r) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rk[r]));
}

AESNI_TARGET inline void LoadKeys(RoundKeys rk, unsigned rounds, __m128i k[15]) {
  for (unsigned r = 0; r <= rounds; ++r) k[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rk[r]));
}

AESNI_TARGET inline __m128i Encrypt(__m128i x, const __m128i k[15], unsigned rounds) {
  x = _mm_xor_si128(x, k[0]);
  for (unsigned r = 1; r < rounds; ++r) x = _mm_aesenc_si128(x, k[r]);
  return _mm_aesenclast_si128(x, k[rounds]);
}

// The equivalent inverse cipher takes the decryption round keys from the last to the first.
AESNI_TARGET inline __m128i Decrypt(__m128i x, const __m128i k[15], unsigned rounds) {
  x = _mm_xor_si128(x, k[rounds]);
  for (unsigned r = rounds - 1; r > 0; --r) x = _mm_aesdec_si128(x, k[r]);
  return _mm_aesdeclast_si128(x, k[0]);
}

// Returns the counter block and advances count, the counter read as a little-endian number.
AESNI_TARGET inline __m128i NextCounter(__m128i& count, __m128i reverse, __m128i one) {
  const __m128i block = _mm_shuffle_epi8(count, reverse);
  count = _mm_add_epi64(count, one);
  count = _mm_sub_epi64(count, _mm_slli_si128(_mm_cmpeq_epi64(count, _mm_setzero_si128()), 8));
  return block;
}

// The round keys copied to the stack are wiped before the frame is given up.
inline void WipeKeys(__m128i (&k)[15]) noexcept { SecureWipe(k, sizeof k); }

}  // namespace

// Single blocks read the round keys straight from the schedule: a copy would only be
// one more place to wipe.
AESNI_TARGET void EncryptBlock(RoundKeys rk, unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]) noexcept {
  __m128i x = _mm_xor_si128(Load(in), Key(rk, 0));
  for (unsigned r = 1; r < rounds; ++r) x = _mm_aesenc_si128(x, Key(rk, r));
  Store(out, _mm_aesenclast_si128(x, Key(rk, rounds)));
  WipeVectorRegisters();
}

AESNI_TARGET void DecryptBlock(RoundKeys dk, unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]) noexcept {
  __m128i x = _mm_xor_si128(Load(in), Key(dk, rounds));
  for (unsigned r = rounds - 1; r > 0; --r) x = _mm_aesdec_si128(x, Key(dk, r));
  Store(out, _mm_aesdeclast_si128(x, Key(dk, 0)));
  WipeVectorRegisters();
}

// Each block waits for the one before, so encryption runs one block at a time; what
// can be done off that chain is. The last round of one block also adds the next
// block's text and first round key (AESENCLAST adds its key last), so the chain has
// nothing but AES rounds in it.
template <unsigned R>
AESNI_TARGET void EncryptCBCRounds(const __m128i k[15], const std::uint8_t* in, std::uint8_t* out,
                                   std::size_t blocks, std::uint8_t chain[16]) noexcept {
  if (blocks == 0) return;
  __m128i x = _mm_xor_si128(_mm_xor_si128(Load(in), k[0]), Load(chain));
  for (std::size_t i = 0;; ++i) {
#pragma GCC unroll 14
    for (unsigned r = 1; r < R; ++r) x = _mm_aesenc_si128(x, k[r]);
    const __m128i c = _mm_aesenclast_si128(x, k[R]);
    Store(out + 16 * i, c);
    if (i + 1 == blocks) return Store(chain, c);
    x = _mm_aesenclast_si128(x, _mm_xor_si128(_mm_xor_si128(k[R], k[0]), Load(in + 16 * (i + 1))));
  }
}

AESNI_TARGET void EncryptCBC(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                             std::size_t blocks, std::uint8_t chain[16]) noexcept {
  __m128i k[15];
  LoadKeys(rk, rounds, k);
  switch (rounds) {
    case 10: EncryptCBCRounds<10>(k, in, out, blocks, chain); break;
    case 12: EncryptCBCRounds<12>(k, in, out, blocks, chain); break;
    default: EncryptCBCRounds<14>(k, in, out, blocks, chain); break;
  }
  WipeKeys(k);
  WipeVectorRegisters();
}

// Decryption can run eight blocks at once: each needs only its own cipher block and
// the one before. All eight are loaded before any is stored, so in may equal out.
AESNI_TARGET void DecryptCBC(RoundKeys dk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                             std::size_t blocks, std::uint8_t chain[16]) noexcept {
  __m128i k[15];
  LoadKeys(dk, rounds, k);
  __m128i prev = Load(chain);
  std::size_t i = 0;
  for (; i + 8 <= blocks; i += 8) {
    __m128i c[8], x[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
      c[j] = Load(in + 16 * (i + j));
      x[j] = _mm_xor_si128(c[j], k[rounds]);
    }
    for (unsigned r = rounds - 1; r > 0; --r) {
      const __m128i key = k[r];
#pragma GCC unroll 8
      for (int j = 0; j < 8; ++j) x[j] = _mm_aesdec_si128(x[j], key);
    }
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
      x[j] = _mm_aesdeclast_si128(x[j], k[0]);
      Store(out + 16 * (i + j), _mm_xor_si128(x[j], j == 0 ? prev : c[j - 1]));
    }
    prev = c[7];
  }
  for (; i < blocks; ++i) {
    const __m128i c = Load(in + 16 * i);
    Store(out + 16 * i, _mm_xor_si128(Decrypt(c, k, rounds), prev));
    prev = c;
  }
  Store(chain, prev);
  WipeKeys(k);
  WipeVectorRegisters();
}

AESNI_TARGET void CTR(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                      std::uint8_t counter[16]) noexcept {
  __m128i k[15];
  LoadKeys(rk, rounds, k);
  // The counter as one little-endian 128-bit number in a register, so that it may come
  // from the key (the encrypted zero block): the carry into the high half is
  // subtracted as the all-ones mask of a compare, never branched on.
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i one = _mm_set_epi64x(0, 1);
  __m128i count = _mm_shuffle_epi8(Load(counter), reverse);
  auto next = [&]() { return NextCounter(count, reverse, one); };
  std::size_t i = 0;
  for (; i + 8 <= blocks; i += 8) {
    __m128i x[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) x[j] = _mm_xor_si128(next(), k[0]);
    for (unsigned r = 1; r < rounds; ++r) {
      const __m128i key = k[r];
#pragma GCC unroll 8
      for (int j = 0; j < 8; ++j) x[j] = _mm_aesenc_si128(x[j], key);
    }
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j)
      Store(out + 16 * (i + j), _mm_xor_si128(_mm_aesenclast_si128(x[j], k[rounds]), Load(in + 16 * (i + j))));
  }
  for (; i < blocks; ++i) Store(out + 16 * i, _mm_xor_si128(Encrypt(next(), k, rounds), Load(in + 16 * i)));
  Store(counter, _mm_shuffle_epi8(count, reverse));
  WipeKeys(k);
  WipeVectorRegisters();
}

// Sixteen blocks per step in four 512-bit registers of four blocks each. The block
// before each one is the same register moved up one lane, with the last block of the
// register before it (or of the previous step) shifted in.
VAES_TARGET void DecryptCBCVaes(RoundKeys dk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                                std::size_t blocks, std::uint8_t chain[16]) noexcept {
  const std::size_t wide = blocks / 16 * 16;
  if (wide > 0) {
    __m512i k[15];
    for (unsigned r = 0; r <= rounds; ++r)
      k[r] = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dk[r])));
    __m512i prev = _mm512_inserti32x4(_mm512_setzero_si512(), Load(chain), 3);
    for (std::size_t i = 0; i < wide; i += 16) {
      __m512i c[4], x[4];
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) {
        c[j] = _mm512_loadu_si512(in + 16 * i + 64 * j);
        x[j] = _mm512_xor_si512(c[j], k[rounds]);
      }
      for (unsigned r = rounds - 1; r > 0; --r) {
        const __m512i key = k[r];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) x[j] = _mm512_aesdec_epi128(x[j], key);
      }
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) {
        x[j] = _mm512_aesdeclast_epi128(x[j], k[0]);
        const __m512i before = _mm512_alignr_epi64(c[j], j == 0 ? prev : c[j - 1], 6);
        _mm512_storeu_si512(out + 16 * i + 64 * j, _mm512_xor_si512(x[j], before));
      }
      prev = c[3];
    }
    Store(chain, _mm512_extracti32x4_epi32(prev, 3));
    SecureWipe(k, sizeof k);
    WipeWideVectorRegisters();
  }
  DecryptCBC(dk, rounds, in + 16 * wide, out + 16 * wide, blocks - wide, chain);
}

}  // namespace aesni

#endif
