// AES by vector permutes: every table is 16 bytes and sits in a register, and a byte
// shuffle (SSSE3's PSHUFB, wasm SIMD's i8x16.swizzle) looks up all 16 bytes of a block
// in it at once, so no memory address depends on the key or the text.
//
// The S-box inverts in GF(2^8) written as GF(2^4)[t] / (t^2 + t + alpha), where a byte
// is i t + j t' over the normal basis {t, t' = t + 1} (t t' = alpha, t + t' = 1). With
// k = i + j and c = 1 / alpha, the inverse follows from nibble inverses and sums alone:
//   v = 1 / (1 / i + c / k) + j,   w = 1 / (1 / j + c / k) + i,
// and 1 / v, 1 / w are GF(2^4)-linear in the two coordinates of the inverse, so one
// output table per coordinate gives the S-box (or twice it, or 9, 11, 13 or 14 times
// the inverse) as the XOR of two lookups. A zero nibble's inverse is stored as 0x80:
// both shuffles return 0 for such an index, and 0x80 XOR a nibble is still one, so
// 1 / 0 behaves as infinity and 1 / infinity as 0, which is what the formulas need.
//
// The including file defines VPERM_TARGET (its per-function target attribute, or
// nothing) and a type V with the vector operations:
//   Reg; Load(p); Store(p, x); Const(const Nibbles&); Shuffle(table, index); Xor; And;
//   High(x) (each byte shifted right by 4).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

constexpr std::uint8_t ToTower(std::uint8_t b) {
  std::uint8_t out = 0, power = 1;
  for (int n = 0; n < 8; ++n, power = TowerMul(power, kBeta))
    if (b >> n & 1) out ^= power;
  return out;
}

constexpr std::uint8_t FromTower(std::uint8_t t) {
  for (unsigned b = 0; b < 256; ++b)
    if (ToTower(static_cast<std::uint8_t>(b)) == t) return static_cast<std::uint8_t>(b);
  return 0;
}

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

// Output tables: m times the inverse's share from 1 / v (v = 0 never comes from a
// nonzero byte) or from 1 / w, then the affine map's linear part for the S-box.
// In the tower, 1 / v = P gives P t + (1 + alpha) P and 1 / w = Q gives Q t + alpha Q.
constexpr Nibbles Output(bool fromV, std::uint8_t m, bool affine) {
  Nibbles t{};
  for (std::uint8_t n = 1; n < 16; ++n) {
    const std::uint8_t p = Inv16(n);
    const std::uint8_t tower = static_cast<std::uint8_t>(p << 4 | Mul16(fromV ? kAlpha ^ 1 : kAlpha, p));
    const std::uint8_t share = FromTower(tower);
    t[n] = Mul(m, affine ? Affine(share) : share);
  }
  return t;
}

// Byte permutations of a block (byte 4 c + r is row r of column c): ShiftRows and its
// inverse, and the column turn that brings row r + n to row r.
constexpr Nibbles ShiftRows(int direction) {
  Nibbles t{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) t[4 * c + r] = static_cast<std::uint8_t>(4 * ((c + direction * r + 4) % 4) + r);
  return t;
}
constexpr Nibbles TurnColumns(int n) {
  Nibbles t{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) t[4 * c + r] = static_cast<std::uint8_t>(4 * c + (r + n) % 4);
  return t;
}

}  // namespace tables

struct Tables {
  // Into the tower's normal basis: for encryption the byte itself, for decryption the
  // inverse of the S-box's affine map first.
  Nibbles encInLo, encInHi, decInLo, decInHi;
  Nibbles inverse, quotient;
  // The S-box without its constant, and twice it, from v and from w.
  Nibbles sboxV, sboxW, sbox2V, sbox2W;
  // The inverse times 1, 9, 11, 13 and 14, from v and from w.
  Nibbles inv1V, inv1W, inv9V, inv9W, inv11V, inv11W, inv13V, inv13W, inv14V, inv14W;
  Nibbles shiftRows, invShiftRows, turn1, turn2, turn3;
  Nibbles nibbleMask, sboxConstant;
};

constexpr Tables MakeTables() {
  using namespace tables;
  Tables t{};
  t.encInLo = Low([](std::uint8_t b) { return ToNormal(ToTower(b)); });
  t.encInHi = High([](std::uint8_t b) { return ToNormal(ToTower(b)); });
  t.decInLo = Low([](std::uint8_t b) { return ToNormal(ToTower(InvAffine(b) ^ 0x05)); });
  t.decInHi = High([](std::uint8_t b) { return ToNormal(ToTower(InvAffine(b))); });
  t.inverse = Inverses();
  t.quotient = Quotients();
  t.sboxV = Output(true, 1, true), t.sboxW = Output(false, 1, true);
  t.sbox2V = Output(true, 2, true), t.sbox2W = Output(false, 2, true);
  t.inv1V = Output(true, 1, false), t.inv1W = Output(false, 1, false);
  t.inv9V = Output(true, 9, false), t.inv9W = Output(false, 9, false);
  t.inv11V = Output(true, 11, false), t.inv11W = Output(false, 11, false);
  t.inv13V = Output(true, 13, false), t.inv13W = Output(false, 13, false);
  t.inv14V = Output(true, 14, false), t.inv14W = Output(false, 14, false);
  t.shiftRows = ShiftRows(1), t.invShiftRows = ShiftRows(-1);
  t.turn1 = TurnColumns(1), t.turn2 = TurnColumns(2), t.turn3 = TurnColumns(3);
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
constexpr std::uint8_t AesInverse(std::uint8_t x) {
  std::uint8_t r = 1;
  for (int n = 0; n < 254; ++n) r = Mul(r, x);
  return r;
}
constexpr bool Check() {
  const Tables& t = kTables;
  for (unsigned x = 0; x < 256; ++x) {
    const auto b = static_cast<std::uint8_t>(x);
    const std::uint8_t enc = Look(t.encInLo, b & 15) ^ Look(t.encInHi, b >> 4);
    const std::uint8_t dec = Look(t.decInLo, b & 15) ^ Look(t.decInHi, b >> 4);
    const std::uint8_t s = Affine(AesInverse(b)) ^ 0x63, si = AesInverse(InvAffine(b) ^ 0x05);
    if ((Invert(enc, t.sboxV, t.sboxW) ^ 0x63) != s || Invert(enc, t.sbox2V, t.sbox2W) != Mul(2, s ^ 0x63)) return false;
    if (Invert(dec, t.inv1V, t.inv1W) != si || Invert(dec, t.inv9V, t.inv9W) != Mul(9, si)) return false;
    if (Invert(dec, t.inv11V, t.inv11W) != Mul(11, si) || Invert(dec, t.inv13V, t.inv13W) != Mul(13, si) ||
        Invert(dec, t.inv14V, t.inv14W) != Mul(14, si))
      return false;
  }
  return true;
}
static_assert(Check(), "the vector-permute tables do not give the S-box");
}  // namespace tables

// ---- The cipher over V ----

// The inverse of each byte of the tower value y, as the two shuffle indices v and w.
template <class V>
VPERM_TARGET inline void Invert(typename V::Reg y, typename V::Reg& v, typename V::Reg& w) {
  const Tables& t = kTables;
  const auto mask = V::Const(t.nibbleMask), inverse = V::Const(t.inverse);
  const auto i = V::And(V::High(y), mask), j = V::And(y, mask);
  const auto q = V::Shuffle(V::Const(t.quotient), V::Xor(i, j));
  v = V::Xor(V::Shuffle(inverse, V::Xor(V::Shuffle(inverse, i), q)), j);
  w = V::Xor(V::Shuffle(inverse, V::Xor(V::Shuffle(inverse, j), q)), i);
}

template <class V>
VPERM_TARGET inline typename V::Reg Linear(typename V::Reg x, const Nibbles& lo, const Nibbles& hi) {
  const auto mask = V::Const(kTables.nibbleMask);
  return V::Xor(V::Shuffle(V::Const(lo), V::And(x, mask)), V::Shuffle(V::Const(hi), V::And(V::High(x), mask)));
}

template <class V>
VPERM_TARGET inline typename V::Reg Key(RoundKeys rk, unsigned r) {
  return V::Load(reinterpret_cast<const std::uint8_t*>(rk[r]));
}

// N independent blocks, interleaved so that the shuffles of one fill the others' waits.
// ShiftRows moves bytes and the S-box works on each byte alone, so ShiftRows goes first.
template <class V, int N>
VPERM_TARGET inline void EncryptBlocks(RoundKeys rk, unsigned rounds, typename V::Reg (&x)[N]) {
  const Tables& t = kTables;
  const auto k0 = Key<V>(rk, 0);
  for (int n = 0; n < N; ++n) x[n] = V::Xor(x[n], k0);
  for (unsigned r = 1; r <= rounds; ++r) {
    // The S-box's constant passes MixColumns unchanged (2 + 3 + 1 + 1 = 1): added with the key.
    const auto key = V::Xor(Key<V>(rk, r), V::Const(t.sboxConstant));
    for (int n = 0; n < N; ++n) {
      typename V::Reg v, w;
      Invert<V>(Linear<V>(V::Shuffle(x[n], V::Const(t.shiftRows)), t.encInLo, t.encInHi), v, w);
      const auto s = V::Xor(V::Shuffle(V::Const(t.sboxV), v), V::Shuffle(V::Const(t.sboxW), w));
      if (r == rounds) {
        x[n] = V::Xor(s, key);
        continue;
      }
      // Row r: 2 s[r] + 3 s[r+1] + s[r+2] + s[r+3] = 2 s[r] + (2 s + s)[r+1] + (s + s[+1])[r+2].
      const auto s2 = V::Xor(V::Shuffle(V::Const(t.sbox2V), v), V::Shuffle(V::Const(t.sbox2W), w));
      const auto turn1 = V::Const(t.turn1);
      const auto mixed = V::Xor(V::Xor(s2, V::Shuffle(V::Xor(s2, s), turn1)),
                                V::Shuffle(V::Xor(s, V::Shuffle(s, turn1)), V::Const(t.turn2)));
      x[n] = V::Xor(mixed, key);
    }
  }
}

// The equivalent inverse cipher, over the decryption round keys from the last to the first.
template <class V, int N>
VPERM_TARGET inline void DecryptBlocks(RoundKeys dk, unsigned rounds, typename V::Reg (&x)[N]) {
  const Tables& t = kTables;
  const auto last = Key<V>(dk, rounds);
  for (int n = 0; n < N; ++n) x[n] = V::Xor(x[n], last);
  for (unsigned r = rounds; r-- > 0;) {
    const auto key = Key<V>(dk, r);
    for (int n = 0; n < N; ++n) {
      typename V::Reg v, w;
      Invert<V>(Linear<V>(V::Shuffle(x[n], V::Const(t.invShiftRows)), t.decInLo, t.decInHi), v, w);
      if (r == 0) {
        x[n] = V::Xor(V::Xor(V::Shuffle(V::Const(t.inv1V), v), V::Shuffle(V::Const(t.inv1W), w)), key);
        continue;
      }
      // Row r: 14 m[r] + 11 m[r+1] + 13 m[r+2] + 9 m[r+3].
      const auto m14 = V::Xor(V::Shuffle(V::Const(t.inv14V), v), V::Shuffle(V::Const(t.inv14W), w));
      const auto m11 = V::Xor(V::Shuffle(V::Const(t.inv11V), v), V::Shuffle(V::Const(t.inv11W), w));
      const auto m13 = V::Xor(V::Shuffle(V::Const(t.inv13V), v), V::Shuffle(V::Const(t.inv13W), w));
      const auto m9 = V::Xor(V::Shuffle(V::Const(t.inv9V), v), V::Shuffle(V::Const(t.inv9W), w));
      const auto mixed = V::Xor(V::Xor(m14, V::Shuffle(m11, V::Const(t.turn1))),
                                V::Xor(V::Shuffle(m13, V::Const(t.turn2)), V::Shuffle(m9, V::Const(t.turn3))));
      x[n] = V::Xor(mixed, key);
    }
  }
}

// ---- Whole operations ----

template <class V>
VPERM_TARGET void EncryptBlock(RoundKeys rk, unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]) {
  typename V::Reg x[1] = {V::Load(in)};
  EncryptBlocks<V, 1>(rk, rounds, x);
  V::Store(out, x[0]);
}

template <class V>
VPERM_TARGET void DecryptBlock(RoundKeys dk, unsigned rounds, const std::uint8_t in[16], std::uint8_t out[16]) {
  typename V::Reg x[1] = {V::Load(in)};
  DecryptBlocks<V, 1>(dk, rounds, x);
  V::Store(out, x[0]);
}

// Each block waits for the one before, so encryption goes one block at a time.
template <class V>
VPERM_TARGET void EncryptCBC(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                             std::size_t blocks, std::uint8_t chain[16]) {
  typename V::Reg x[1] = {V::Load(chain)};
  for (std::size_t i = 0; i < blocks; ++i) {
    x[0] = V::Xor(x[0], V::Load(in + 16 * i));
    EncryptBlocks<V, 1>(rk, rounds, x);
    V::Store(out + 16 * i, x[0]);
  }
  V::Store(chain, x[0]);
}

// Decryption runs four blocks at once: each needs only its own cipher block and the
// one before. All four are loaded before any is stored, so in may equal out.
template <class V>
VPERM_TARGET void DecryptCBC(RoundKeys dk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out,
                             std::size_t blocks, std::uint8_t chain[16]) {
  auto prev = V::Load(chain);
  std::size_t i = 0;
  for (; i + 4 <= blocks; i += 4) {
    typename V::Reg c[4], x[4];
    for (int n = 0; n < 4; ++n) x[n] = c[n] = V::Load(in + 16 * (i + n));
    DecryptBlocks<V, 4>(dk, rounds, x);
    for (int n = 0; n < 4; ++n) V::Store(out + 16 * (i + n), V::Xor(x[n], n == 0 ? prev : c[n - 1]));
    prev = c[3];
  }
  for (; i < blocks; ++i) {
    const auto c = V::Load(in + 16 * i);
    typename V::Reg x[1] = {c};
    DecryptBlocks<V, 1>(dk, rounds, x);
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
  std::size_t i = 0;
  for (; i + 4 <= blocks; i += 4) {
    typename V::Reg x[4];
    for (int n = 0; n < 4; ++n) x[n] = V::Load(counter), NextCounter(counter);
    EncryptBlocks<V, 4>(rk, rounds, x);
    for (int n = 0; n < 4; ++n) V::Store(out + 16 * (i + n), V::Xor(x[n], V::Load(in + 16 * (i + n))));
  }
  for (; i < blocks; ++i) {
    typename V::Reg x[1] = {V::Load(counter)};
    NextCounter(counter);
    EncryptBlocks<V, 1>(rk, rounds, x);
    V::Store(out + 16 * i, V::Xor(x[0], V::Load(in + 16 * i)));
  }
}

}  // namespace vperm
