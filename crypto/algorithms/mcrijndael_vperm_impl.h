// AES by vector permutes, written once over a vector type and included by the files
// that build it for one instruction set (see mcrijndael_vpermute.h). Every table is 16
// bytes and sits in a register, and a byte shuffle (SSSE3's PSHUFB, wasm SIMD's
// i8x16.swizzle) looks up all 16 bytes of a block in it at once, so no memory address
// depends on the key or the text.
//
// The S-box inverts in GF(2^8) written as GF(2^4)[t] / (t^2 + t + alpha), where a byte
// is i t + j t' over the normal basis {t, t' = t + 1} (t t' = alpha, t + t' = 1). With
// k = i + j and c = 1 / alpha, the inverse follows from nibble inverses and sums alone:
//   v = 1 / (1 / i + c / k) + j,   w = 1 / (1 / j + c / k) + i,
// and 1 / v, 1 / w are GF(2^4)-linear in the two coordinates of the inverse, so one
// output table per coordinate gives the S-box (or twice it, or 9, 11, 13 or 14 times
// the inverse) as the XOR of two lookups. A zero nibble's inverse is stored as 0x80:
// both shuffles return 0 for such an index, and 0x80 XOR a nibble keeps the top bit, so
// 1 / 0 behaves as infinity and 1 / infinity as 0, which is what the formulas need.
//
// The including file defines VPERM_TARGET (its per-function target attribute, or
// nothing) and a type V with the vector operations:
//   Reg; Load(p); Store(p, x); Const(const Nibbles&); Shuffle(table, index); Xor; And;
//   High(x) (each byte's high nibble, shifted down); and kTurningOrder (see tables::Phases).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/wipe.h"

namespace vperm {

using Nibbles = std::array<std::uint8_t, 16>;
using RoundKeys = const std::uint32_t (*)[8];

// ---- The tables, computed at compile time from the field arithmetic ----
namespace tables {

// GF(2^4) modulo z^4 + z + 1.
constexpr std::uint8_t Mul16(std::uint8_t a, std::uint8_t b) {
  std::uint8_t p = 0;
  for (int n = 0; n < 4; ++n, b >>= 1) {
    if (b & 1) p ^= a;
    a = static_cast<std::uint8_t>(((a << 1) ^ ((a & 8) ? 0x13 : 0)) & 15);
  }
  return p;
}

constexpr std::uint8_t Inv16(std::uint8_t a) {
  for (std::uint8_t x = 1; x < 16; ++x)
    if (Mul16(a, x) == 1) return x;
  return 0;
}

// The first alpha with t^2 + t + alpha irreducible: y^2 + y takes every other value.
constexpr std::uint8_t FindAlpha() {
  for (std::uint8_t a = 1; a < 16; ++a) {
    bool root = false;
    for (std::uint8_t y = 0; y < 16; ++y) root = root || (Mul16(y, y) ^ y) == a;
    if (!root) return a;
  }
  return 0;
}
constexpr std::uint8_t kAlpha = FindAlpha();
constexpr std::uint8_t kC = Inv16(kAlpha);

// A tower element a1 t + a0 packs as a1 << 4 | a0; t^2 = t + alpha.
constexpr std::uint8_t TowerMul(std::uint8_t x, std::uint8_t y) {
  const std::uint8_t a1 = x >> 4, a0 = x & 15, b1 = y >> 4, b0 = y & 15;
  const std::uint8_t hi = Mul16(a1, b1) ^ Mul16(a1, b0) ^ Mul16(a0, b1);
  const std::uint8_t lo = Mul16(a0, b0) ^ Mul16(kAlpha, Mul16(a1, b1));
  return static_cast<std::uint8_t>(hi << 4 | lo);
}

// A root of the AES polynomial x^8 + x^4 + x^3 + x + 1 in the tower: sending x to it
// is a field isomorphism, linear over GF(2).
constexpr std::uint8_t FindBeta() {
  for (unsigned b = 2; b < 256; ++b) {
    std::uint8_t p[9] = {1};
    for (int n = 1; n < 9; ++n) p[n] = TowerMul(p[n - 1], static_cast<std::uint8_t>(b));
    if ((p[8] ^ p[4] ^ p[3] ^ p[1] ^ p[0]) == 0) return static_cast<std::uint8_t>(b);
  }
  return 0;
}
constexpr std::uint8_t kBeta = FindBeta();

constexpr std::array<std::uint8_t, 8> BetaPowers() {
  std::array<std::uint8_t, 8> p{};
  p[0] = 1;
  for (int n = 1; n < 8; ++n) p[n] = TowerMul(p[n - 1], kBeta);
  return p;
}
constexpr std::array<std::uint8_t, 8> kBetaPowers = BetaPowers();

constexpr std::uint8_t ToTower(std::uint8_t b) {
  std::uint8_t out = 0;
  for (int n = 0; n < 8; ++n)
    if (b >> n & 1) out ^= kBetaPowers[n];
  return out;
}

constexpr std::array<std::uint8_t, 256> FromTowerTable() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[ToTower(static_cast<std::uint8_t>(b))] = static_cast<std::uint8_t>(b);
  return t;
}
constexpr std::array<std::uint8_t, 256> kFromTower = FromTowerTable();
constexpr std::uint8_t FromTower(std::uint8_t t) { return kFromTower[t]; }

// Tower coordinates (a1, a0) to the normal basis: i t + j t' = (i + j) t + j.
constexpr std::uint8_t ToNormal(std::uint8_t t) {
  const std::uint8_t a1 = t >> 4, a0 = t & 15;
  return static_cast<std::uint8_t>((a1 ^ a0) << 4 | a0);
}

// GF(2^8) of AES, modulo x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t p = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1) p ^= a;
    a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
  }
  return p;
}

constexpr std::uint8_t Rotl(std::uint8_t b, int n) { return static_cast<std::uint8_t>(b << n | b >> (8 - n)); }
// The S-box's affine map without its constant 0x63, and the inverse of that.
constexpr std::uint8_t Affine(std::uint8_t b) { return b ^ Rotl(b, 1) ^ Rotl(b, 2) ^ Rotl(b, 3) ^ Rotl(b, 4); }
constexpr std::uint8_t InvAffine(std::uint8_t b) { return Rotl(b, 1) ^ Rotl(b, 3) ^ Rotl(b, 6); }

// A linear map on bytes as two lookups, one per nibble; the constant goes in the low one.
template <class F>
constexpr Nibbles Low(F f) {
  Nibbles t{};
  for (std::uint8_t n = 0; n < 16; ++n) t[n] = f(n);
  return t;
}
template <class F>
constexpr Nibbles High(F f) {
  Nibbles t{};
  for (std::uint8_t n = 0; n < 16; ++n) t[n] = f(static_cast<std::uint8_t>(n << 4));
  return t;
}

constexpr Nibbles Inverses() {
  Nibbles t{};
  for (std::uint8_t n = 0; n < 16; ++n) t[n] = n ? Inv16(n) : 0x80;
  return t;
}
constexpr Nibbles Quotients() {
  Nibbles t{};
  for (std::uint8_t n = 0; n < 16; ++n) t[n] = n ? Mul16(kC, Inv16(n)) : 0x80;
  return t;
}

// Output tables: a linear map of the inverse's share from 1 / v (v = 0 never comes
// from a nonzero byte) or from 1 / w. In the tower, 1 / v = P gives P t + (1 + alpha) P
// and 1 / w = Q gives Q t + alpha Q; the two shares add up to the inverse.
template <class F>
constexpr Nibbles Output(bool fromV, F map) {
  Nibbles t{};
  for (std::uint8_t n = 1; n < 16; ++n) {
    const std::uint8_t p = Inv16(n);
    const std::uint8_t tower = static_cast<std::uint8_t>(p << 4 | Mul16(fromV ? kAlpha ^ 1 : kAlpha, p));
    t[n] = map(FromTower(tower));
  }
  return t;
}

// Between rounds the state stays in the tower's normal basis, so a round starts at the
// inversion: encryption keeps T(x), decryption T(A^-1(x)), T being the basis change.
// The round outputs: m times the S-box without its constant, or A^-1 of m times the
// inverse S-box, in the tower; the last rounds' in bytes.
constexpr std::uint8_t T(std::uint8_t b) { return ToNormal(ToTower(b)); }
template <std::uint8_t m>
constexpr std::uint8_t EncRound(std::uint8_t share) { return T(Mul(m, Affine(share))); }
template <std::uint8_t m>
constexpr std::uint8_t DecRound(std::uint8_t share) { return T(InvAffine(Mul(m, share))); }
constexpr std::uint8_t EncLast(std::uint8_t share) { return Affine(share); }
constexpr std::uint8_t DecLast(std::uint8_t share) { return share; }

// Byte permutations of a block (byte 4 c + r is row r of column c): row r + n of the
// column after ShiftRows (direction 1) or its inverse (-1), brought to row r.
constexpr Nibbles ShiftAndTurn(int direction, int n) {
  Nibbles t{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      const int row = (r + n) % 4;
      t[4 * c + r] = static_cast<std::uint8_t>(4 * ((c + direction * row + 4) % 4) + row);
    }
  return t;
}

// The rounds leave their state in a turning byte order instead of moving it back
// with ShiftRows (or its inverse) each time: after step t, register byte p holds state
// byte order_t[p], order_t = P0^-t with P0 the permutation of the plain MixColumns
// term. Step t then reads term n at order_(t-1)^-1 . Pn . order_t, which is the
// identity for n = 0, its round key is permuted by order_t, and the last step puts
// the bytes back in place. The order repeats every four steps.
// Phase 4 keeps the plain order instead, ShiftRows in every term, for a V that runs
// shuffles by constant indices faster than by loaded ones: in wasm SIMD the turning
// order made the page's CBC decryption 12 % slower, not faster.
struct Phases {
  Nibbles mix[5][4];  // [t % 4][n], or [4][n]
  Nibbles last[5];    // [t % 4], or [4]
  Nibbles key[5];     // [t % 4], or [4]
};

// As shuffle indices: byte p of Compose(a, b) is a[b[p]].
constexpr Nibbles Compose(const Nibbles& a, const Nibbles& b) {
  Nibbles c{};
  for (int p = 0; p < 16; ++p) c[p] = a[b[p]];
  return c;
}
constexpr Nibbles Inverse(const Nibbles& a) {
  Nibbles c{};
  for (int p = 0; p < 16; ++p) c[a[p]] = static_cast<std::uint8_t>(p);
  return c;
}

constexpr Phases MakePhases(int direction) {
  Phases ph{};
  Nibbles turn[4], order[5];
  for (int n = 0; n < 4; ++n) turn[n] = ShiftAndTurn(direction, n);
  for (int p = 0; p < 16; ++p) order[0][p] = static_cast<std::uint8_t>(p);
  for (int t = 1; t <= 4; ++t) order[t] = Compose(Inverse(turn[0]), order[t - 1]);
  for (int t = 1; t <= 4; ++t) {
    const Nibbles before = Inverse(order[t - 1]);
    for (int n = 0; n < 4; ++n) ph.mix[t % 4][n] = Compose(before, Compose(turn[n], order[t]));
    ph.last[t % 4] = Compose(before, turn[0]);
    ph.key[t % 4] = order[t];
  }
  for (int n = 0; n < 4; ++n) ph.mix[4][n] = turn[n];
  ph.last[4] = turn[0];
  ph.key[4] = order[0];
  return ph;
}

}  // namespace tables

struct Tables {
  // Into the tower's normal basis: for encryption the byte itself, for decryption the
  // inverse of the S-box's affine map with its constant.
  Nibbles encInLo, encInHi, decInLo, decInHi;
  Nibbles inverse, quotient;
  // Encryption rounds: 1, 2 and 3 times the S-box without its constant, in the tower,
  // from v and from w; the last round's S-box in bytes.
  Nibbles enc1V, enc1W, enc2V, enc2W, enc3V, enc3W, encLastV, encLastW;
  // Decryption rounds: 14, 11, 13 and 9 times the inverse S-box, then A^-1, in the
  // tower; the last round's inverse S-box in bytes.
  Nibbles dec14V, dec14W, dec11V, dec11W, dec13V, dec13W, dec9V, dec9W, decLastV, decLastW;
  // ShiftRows (or its inverse) and MixColumns' turns by 0 to 3 rows, per step.
  tables::Phases enc, dec;
  Nibbles nibbleMask, sboxConstant;
};

constexpr Tables MakeTables() {
  using namespace tables;
  Tables t{};
  t.encInLo = Low(T);
  t.encInHi = High(T);
  t.decInLo = Low([](std::uint8_t b) { return T(InvAffine(b) ^ 0x05); });
  t.decInHi = High([](std::uint8_t b) { return T(InvAffine(b)); });
  t.inverse = Inverses();
  t.quotient = Quotients();
  t.enc1V = Output(true, EncRound<1>), t.enc1W = Output(false, EncRound<1>);
  t.enc2V = Output(true, EncRound<2>), t.enc2W = Output(false, EncRound<2>);
  t.enc3V = Output(true, EncRound<3>), t.enc3W = Output(false, EncRound<3>);
  t.encLastV = Output(true, EncLast), t.encLastW = Output(false, EncLast);
  t.dec14V = Output(true, DecRound<14>), t.dec14W = Output(false, DecRound<14>);
  t.dec11V = Output(true, DecRound<11>), t.dec11W = Output(false, DecRound<11>);
  t.dec13V = Output(true, DecRound<13>), t.dec13W = Output(false, DecRound<13>);
  t.dec9V = Output(true, DecRound<9>), t.dec9W = Output(false, DecRound<9>);
  t.decLastV = Output(true, DecLast), t.decLastW = Output(false, DecLast);
  t.enc = MakePhases(1), t.dec = MakePhases(-1);
  for (auto& b : t.nibbleMask) b = 0x0F;
  for (auto& b : t.sboxConstant) b = 0x63;
  return t;
}

inline constexpr Tables kTables = MakeTables();

// The byte path through the tables as the shuffles take it, checked against the field
// arithmetic for all 256 bytes when this header compiles.
namespace tables {
constexpr std::uint8_t Look(const Nibbles& t, std::uint8_t index) { return index & 0x80 ? 0 : t[index & 15]; }
constexpr std::uint8_t Invert(std::uint8_t y, const Nibbles& outV, const Nibbles& outW) {
  const Tables& t = kTables;
  const std::uint8_t i = y >> 4, j = y & 15, q = Look(t.quotient, i ^ j);
  const std::uint8_t v = Look(t.inverse, Look(t.inverse, i) ^ q) ^ j;
  const std::uint8_t w = Look(t.inverse, Look(t.inverse, j) ^ q) ^ i;
  return Look(outV, v) ^ Look(outW, w);
}
// x^254, by squaring: 254 = 11111110 in binary.
constexpr std::uint8_t AesInverse(std::uint8_t x) {
  std::uint8_t r = 1;
  for (int bit = 7; bit >= 0; --bit) {
    r = Mul(r, r);
    if (254 >> bit & 1) r = Mul(r, x);
  }
  return r;
}
constexpr bool Check() {
  const Tables& t = kTables;
  for (unsigned x = 0; x < 256; ++x) {
    const auto b = static_cast<std::uint8_t>(x);
    const std::uint8_t enc = Look(t.encInLo, b & 15) ^ Look(t.encInHi, b >> 4);
    const std::uint8_t dec = Look(t.decInLo, b & 15) ^ Look(t.decInHi, b >> 4);
    const std::uint8_t s = Affine(AesInverse(b)), si = AesInverse(InvAffine(b) ^ 0x05);
    if (Invert(enc, t.encLastV, t.encLastW) != s || Invert(enc, t.enc1V, t.enc1W) != T(s) ||
        Invert(enc, t.enc2V, t.enc2W) != T(Mul(2, s)) || Invert(enc, t.enc3V, t.enc3W) != T(Mul(3, s)))
      return false;
    if (Invert(dec, t.decLastV, t.decLastW) != si || Invert(dec, t.dec9V, t.dec9W) != T(InvAffine(Mul(9, si))) ||
        Invert(dec, t.dec11V, t.dec11W) != T(InvAffine(Mul(11, si))) ||
        Invert(dec, t.dec13V, t.dec13W) != T(InvAffine(Mul(13, si))) ||
        Invert(dec, t.dec14V, t.dec14W) != T(InvAffine(Mul(14, si))))
      return false;
  }
  return true;
}
static_assert(Check(), "the vector-permute tables do not give the S-box");
constexpr bool PlainTermsStayInPlace() {
  for (int ph = 0; ph < 4; ++ph)
    for (int p = 0; p < 16; ++p)
      if (kTables.enc.mix[ph][0][p] != p || kTables.dec.mix[ph][0][p] != p) return false;
  return true;
}
static_assert(PlainTermsStayInPlace());
}  // namespace tables

// ---- The cipher over V ----

// The inverse of each byte of the tower value y, as the two shuffle indices v and w.
template <class V>
VPERM_TARGET inline void Invert(typename V::Reg y, typename V::Reg& v, typename V::Reg& w) {
  const Tables& t = kTables;
  const auto mask = V::Const(t.nibbleMask), inverse = V::Const(t.inverse);
  const auto i = V::High(y), j = V::And(y, mask);
  const auto q = V::Shuffle(V::Const(t.quotient), V::Xor(i, j));
  v = V::Xor(V::Shuffle(inverse, V::Xor(V::Shuffle(inverse, i), q)), j);
  w = V::Xor(V::Shuffle(inverse, V::Xor(V::Shuffle(inverse, j), q)), i);
}

template <class V>
VPERM_TARGET inline typename V::Reg Linear(typename V::Reg x, const Nibbles& lo, const Nibbles& hi) {
  const auto mask = V::Const(kTables.nibbleMask);
  return V::Xor(V::Shuffle(V::Const(lo), V::And(x, mask)), V::Shuffle(V::Const(hi), V::High(x)));
}

template <class V>
VPERM_TARGET inline typename V::Reg Look(const Nibbles& tv, const Nibbles& tw, typename V::Reg v, typename V::Reg w) {
  return V::Xor(V::Shuffle(V::Const(tv), v), V::Shuffle(V::Const(tw), w));
}

// The row of tables::Phases for step t: t % 4, or 4 where V keeps the plain order.
template <class V>
constexpr unsigned Phase(unsigned t) {
  return V::kTurningOrder ? t % 4 : 4;
}

// Term 0 of a round: in place in the turning order, else shifted like the others.
template <class V>
VPERM_TARGET inline typename V::Reg Plain(typename V::Reg x, const Nibbles* mix) {
  if constexpr (V::kTurningOrder)
    return x;
  else
    return V::Shuffle(x, V::Const(mix[0]));
}

// The round keys of one call as the rounds add them: the middle ones in the tower's
// basis and the step's byte order, with the S-box's constant (encryption; it passes MixColumns unchanged, as
// 2 + 3 + 1 + 1 = 1) or the inverse affine map's (decryption) folded in. Wiped when
// the call ends.
template <class V>
struct Schedule {
  typename V::Reg k[15];
  VPERM_TARGET Schedule(RoundKeys rk, unsigned rounds, bool decrypt) {
    const Tables& t = kTables;
    for (unsigned r = 0; r <= rounds; ++r) {
      k[r] = V::Load(reinterpret_cast<const std::uint8_t*>(rk[r]));
      if (r == 0 || r == rounds) continue;
      // Step r of encryption, step rounds - r of decryption.
      k[r] = decrypt ? V::Shuffle(Linear<V>(k[r], t.decInLo, t.decInHi), V::Const(t.dec.key[Phase<V>(rounds - r)]))
                     : V::Shuffle(Linear<V>(V::Xor(k[r], V::Const(t.sboxConstant)), t.encInLo, t.encInHi),
                                  V::Const(t.enc.key[Phase<V>(r)]));
    }
    if (!decrypt) k[rounds] = V::Xor(k[rounds], V::Const(t.sboxConstant));
  }
  ~Schedule() { SecureWipe(k, sizeof k); }
};

// N independent blocks, interleaved so that the shuffles of one fill the others' waits.
// The S-box works on each byte alone, so ShiftRows moves the bytes in the same
// permutations as MixColumns' turns (see tables::Phases).
template <class V, int N>
VPERM_TARGET inline void EncryptBlocks(const Schedule<V>& s, unsigned rounds, typename V::Reg (&x)[N]) {
  const Tables& t = kTables;
  for (int n = 0; n < N; ++n) x[n] = Linear<V>(V::Xor(x[n], s.k[0]), t.encInLo, t.encInHi);
  for (unsigned r = 1; r < rounds; ++r) {
    for (int n = 0; n < N; ++n) {
      typename V::Reg v, w;
      Invert<V>(x[n], v, w);
      // Row r: 2 s[r] + 3 s[r+1] + s[r+2] + s[r+3].
      const auto s1 = Look<V>(t.enc1V, t.enc1W, v, w), s2 = Look<V>(t.enc2V, t.enc2W, v, w);
      const auto s3 = Look<V>(t.enc3V, t.enc3W, v, w);
      const Nibbles* mix = t.enc.mix[Phase<V>(r)];
      x[n] = V::Xor(V::Xor(V::Xor(Plain<V>(s2, mix), s.k[r]), V::Shuffle(s3, V::Const(mix[1]))),
                    V::Xor(V::Shuffle(s1, V::Const(mix[2])), V::Shuffle(s1, V::Const(mix[3]))));
    }
  }
  for (int n = 0; n < N; ++n) {
    typename V::Reg v, w;
    Invert<V>(x[n], v, w);
    const auto last = V::Const(t.enc.last[Phase<V>(rounds)]);
    x[n] = V::Xor(V::Shuffle(Look<V>(t.encLastV, t.encLastW, v, w), last), s.k[rounds]);
  }
}

// The equivalent inverse cipher, over the decryption round keys from the last to the first.
template <class V, int N>
VPERM_TARGET inline void DecryptBlocks(const Schedule<V>& s, unsigned rounds, typename V::Reg (&x)[N]) {
  const Tables& t = kTables;
  for (int n = 0; n < N; ++n) x[n] = Linear<V>(V::Xor(x[n], s.k[rounds]), t.decInLo, t.decInHi);
  for (unsigned r = rounds - 1; r > 0; --r) {
    for (int n = 0; n < N; ++n) {
      typename V::Reg v, w;
      Invert<V>(x[n], v, w);
      // Row r: 14 m[r] + 11 m[r+1] + 13 m[r+2] + 9 m[r+3].
      const auto m14 = Look<V>(t.dec14V, t.dec14W, v, w), m11 = Look<V>(t.dec11V, t.dec11W, v, w);
      const auto m13 = Look<V>(t.dec13V, t.dec13W, v, w), m9 = Look<V>(t.dec9V, t.dec9W, v, w);
      const Nibbles* mix = t.dec.mix[Phase<V>(rounds - r)];
      x[n] = V::Xor(V::Xor(V::Xor(Plain<V>(m14, mix), s.k[r]), V::Shuffle(m11, V::Const(mix[1]))),
                    V::Xor(V::Shuffle(m13, V::Const(mix[2])), V::Shuffle(m9, V::Const(mix[3]))));
    }
  }
  for (int n = 0; n < N; ++n) {
    typename V::Reg v, w;
    Invert<V>(x[n], v, w);
    x[n] = V::Xor(V::Shuffle(Look<V>(t.decLastV, t.decLastW, v, w), V::Const(t.dec.last[Phase<V>(rounds)])), s.k[0]);
  }
}

// ---- Whole operations ----

template <class V>
VPERM_TARGET void EncryptBlock(RoundKeys rk, unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]) {
  const Schedule<V> s(rk, rounds, false);
  typename V::Reg x[1] = {V::Load(in)};
  EncryptBlocks<V, 1>(s, rounds, x);
  V::Store(out, x[0]);
}

template <class V>
VPERM_TARGET void DecryptBlock(RoundKeys dk, unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]) {
  const Schedule<V> s(dk, rounds, true);
  typename V::Reg x[1] = {V::Load(in)};
  DecryptBlocks<V, 1>(s, rounds, x);
  V::Store(out, x[0]);
}

// Each block waits for the one before, so encryption goes one block at a time.
template <class V>
VPERM_TARGET void EncryptCBC(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                             std::size_t blocks, std::uint8_t chain[16]) {
  const Schedule<V> s(rk, rounds, false);
  typename V::Reg x[1] = {V::Load(chain)};
  for (std::size_t i = 0; i < blocks; ++i) {
    x[0] = V::Xor(x[0], V::Load(in + 16 * i));
    EncryptBlocks<V, 1>(s, rounds, x);
    V::Store(out + 16 * i, x[0]);
  }
  V::Store(chain, x[0]);
}

// Decryption runs four blocks at once: each needs only its own cipher block and the
// one before. All four are loaded before any is stored, so in may equal out.
template <class V>
VPERM_TARGET void DecryptCBC(RoundKeys dk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                             std::size_t blocks, std::uint8_t chain[16]) {
  const Schedule<V> s(dk, rounds, true);
  auto prev = V::Load(chain);
  std::size_t i = 0;
  for (; i + 4 <= blocks; i += 4) {
    typename V::Reg c[4], x[4];
    for (int n = 0; n < 4; ++n) x[n] = c[n] = V::Load(in + 16 * (i + n));
    DecryptBlocks<V, 4>(s, rounds, x);
    for (int n = 0; n < 4; ++n) V::Store(out + 16 * (i + n), V::Xor(x[n], n == 0 ? prev : c[n - 1]));
    prev = c[3];
  }
  for (; i < blocks; ++i) {
    const auto c = V::Load(in + 16 * i);
    typename V::Reg x[1] = {c};
    DecryptBlocks<V, 1>(s, rounds, x);
    V::Store(out + 16 * i, V::Xor(x[0], prev));
    prev = c;
  }
  V::Store(chain, prev);
}

// The counter may come from the key (the encrypted zero block): its carry runs through
// all 16 bytes without a branch.
inline void NextCounter(std::uint8_t counter[16]) {
  unsigned carry = 1;
  for (int b = 15; b >= 0; --b) {
    carry += counter[b];
    counter[b] = static_cast<std::uint8_t>(carry);
    carry >>= 8;
  }
}

template <class V>
VPERM_TARGET void CTR(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                      std::size_t blocks, std::uint8_t counter[16]) {
  const Schedule<V> s(rk, rounds, false);
  std::size_t i = 0;
  for (; i + 4 <= blocks; i += 4) {
    typename V::Reg x[4];
    for (int n = 0; n < 4; ++n) x[n] = V::Load(counter), NextCounter(counter);
    EncryptBlocks<V, 4>(s, rounds, x);
    for (int n = 0; n < 4; ++n) V::Store(out + 16 * (i + n), V::Xor(x[n], V::Load(in + 16 * (i + n))));
  }
  for (; i < blocks; ++i) {
    typename V::Reg x[1] = {V::Load(counter)};
    NextCounter(counter);
    EncryptBlocks<V, 1>(s, rounds, x);
    V::Store(out + 16 * i, V::Xor(x[0], V::Load(in + 16 * i)));
  }
}

}  // namespace vperm
