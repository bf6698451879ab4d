// The only file where SSSE3 is enabled for AES, per function, so the program still
// runs on processors without it.
#include "crypto/algorithms/mcrijndael_vpermute.h"

#include "crypto/cpu.h"
#include "crypto/wipe.h"

#if MEMOCRYPT_X86

#include <tmmintrin.h>

#define VPERM_TARGET __attribute__((target("ssse3")))
#include "crypto/algorithms/mcrijndael_vperm_impl.h"

namespace vpermute {
namespace {

struct Sse {
  static constexpr bool kTurningOrder = true;
  using Reg = __m128i;
  VPERM_TARGET static Reg Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  VPERM_TARGET static void Store(std::uint8_t* p, Reg x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); }
  VPERM_TARGET static Reg Const(const vperm::Nibbles& t) { return Load(t.data()); }
  VPERM_TARGET static Reg Shuffle(Reg table, Reg index) { return _mm_shuffle_epi8(table, index); }
  VPERM_TARGET static Reg Xor(Reg a, Reg b) { return _mm_xor_si128(a, b); }
  VPERM_TARGET static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
  // The shift is by 16-bit words: the bits it brings in from the byte above go.
  VPERM_TARGET static Reg High(Reg x) { return _mm_and_si128(_mm_srli_epi16(x, 4), _mm_set1_epi8(0x0F)); }
};

}  // namespace

// The tables, the state and the round keys pass through the vector registers, which
// are wiped before each call returns.
void EncryptBlock(RoundKeys rk, unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]) noexcept {
  vperm::EncryptBlock<Sse>(rk, rounds, in, out);
  WipeVectorRegisters();
}

void DecryptBlock(RoundKeys dk, unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]) noexcept {
  vperm::DecryptBlock<Sse>(dk, rounds, in, out);
  WipeVectorRegisters();
}

void EncryptCBC(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t chain[16]) noexcept {
  vperm::EncryptCBC<Sse>(rk, rounds, in, out, blocks, chain);
  WipeVectorRegisters();
}

void DecryptCBC(RoundKeys dk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t chain[16]) noexcept {
  vperm::DecryptCBC<Sse>(dk, rounds, in, out, blocks, chain);
  WipeVectorRegisters();
}

void CTR(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
         std::uint8_t counter[16]) noexcept {
  vperm::CTR<Sse>(rk, rounds, in, out, blocks, counter);
  WipeVectorRegisters();
}

}  // namespace vpermute

#endif
