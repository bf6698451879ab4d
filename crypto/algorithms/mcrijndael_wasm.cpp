#include "crypto/algorithms/mcrijndael_vpermute.h"

#if MEMOCRYPT_WASM_SIMD

#include <wasm_simd128.h>

#define VPERM_TARGET
#include "crypto/algorithms/mcrijndael_vperm_impl.h"

namespace vpermute {
namespace {

struct Simd128 {
  static constexpr bool kTurningOrder = false;
  using Reg = v128_t;
  static Reg Load(const std::uint8_t* p) { return wasm_v128_load(p); }
  static void Store(std::uint8_t* p, Reg x) { wasm_v128_store(p, x); }
  static Reg Const(const vperm::Nibbles& t) { return wasm_v128_load(t.data()); }
  // An index of 16 or more gives 0, as 0x80 and up do for PSHUFB.
  static Reg Shuffle(Reg table, Reg index) { return wasm_i8x16_swizzle(table, index); }
  static Reg Xor(Reg a, Reg b) { return wasm_v128_xor(a, b); }
  static Reg And(Reg a, Reg b) { return wasm_v128_and(a, b); }
  static Reg High(Reg x) { return wasm_u8x16_shr(x, 4); }
};

}  // namespace

// Wasm has no registers outside the engine's own frames: the schedules on the stack
// are wiped by the operations themselves.
void EncryptBlock(RoundKeys rk, unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]) noexcept {
  vperm::EncryptBlock<Simd128>(rk, rounds, in, out);
}

void DecryptBlock(RoundKeys dk, unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]) noexcept {
  vperm::DecryptBlock<Simd128>(dk, rounds, in, out);
}

void EncryptCBC(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t chain[16]) noexcept {
  vperm::EncryptCBC<Simd128>(rk, rounds, in, out, blocks, chain);
}

void DecryptCBC(RoundKeys dk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t chain[16]) noexcept {
  vperm::DecryptCBC<Simd128>(dk, rounds, in, out, blocks, chain);
}

void CTR(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
         std::uint8_t counter[16]) noexcept {
  vperm::CTR<Simd128>(rk, rounds, in, out, blocks, counter);
}

}  // namespace vpermute

#endif
