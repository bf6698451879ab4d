#include "crypto/algorithms/mcrijndael_bitsliced.h"

#include <bit>
#include <cstring>

#include "crypto/wipe.h"

namespace bitsliced {
namespace {

// The state of four blocks is eight words, word b holding bit b of all 64 bytes. Byte
// (row, col) of block k sits at bit 16 * row + 4 * col + k: a row is a 16-bit field,
// so ShiftRows turns each field and MixColumns turns the whole word by whole rows.
using State = std::uint64_t[8];

// The S-box as a circuit of 113 gates (Boyar and Peralta): u[0] is the most
// significant bit of each byte, and so is s[0]. W is any unsigned type; each of its
// bits is one byte.
template <class W>
void SBoxCircuit(const W u[8], W s[8]) noexcept {
  const W t1 = u[0] ^ u[3], t2 = u[0] ^ u[5], t3 = u[0] ^ u[6], t4 = u[3] ^ u[5], t5 = u[4] ^ u[6];
  const W t6 = t1 ^ t5, t7 = u[1] ^ u[2], t8 = u[7] ^ t6, t9 = u[7] ^ t7, t10 = t6 ^ t7;
  const W t11 = u[1] ^ u[5], t12 = u[2] ^ u[5], t13 = t3 ^ t4, t14 = t6 ^ t11, t15 = t5 ^ t11;
  const W t16 = t5 ^ t12, t17 = t9 ^ t16, t18 = u[3] ^ u[7], t19 = t7 ^ t18, t20 = t1 ^ t19;
  const W t21 = u[6] ^ u[7], t22 = t7 ^ t21, t23 = t2 ^ t22, t24 = t2 ^ t10, t25 = t20 ^ t17;
  const W t26 = t3 ^ t16, t27 = t1 ^ t12, d = u[7];

  const W m1 = t13 & t6, m2 = t23 & t8, m3 = t14 ^ m1, m4 = t19 & d, m5 = m4 ^ m1;
  const W m6 = t3 & t16, m7 = t22 & t9, m8 = t26 ^ m6, m9 = t20 & t17, m10 = m9 ^ m6;
  const W m11 = t1 & t15, m12 = t4 & t27, m13 = m12 ^ m11, m14 = t2 & t10, m15 = m14 ^ m11;
  const W m16 = m3 ^ m2, m17 = m5 ^ t24, m18 = m8 ^ m7, m19 = m10 ^ m15, m20 = m16 ^ m13;
  const W m21 = m17 ^ m15, m22 = m18 ^ m13, m23 = m19 ^ t25, m24 = m22 ^ m23, m25 = m22 & m20;
  const W m26 = m21 ^ m25, m27 = m20 ^ m21, m28 = m23 ^ m25, m29 = m28 & m27, m30 = m26 & m24;
  const W m31 = m20 & m23, m32 = m27 & m31, m33 = m27 ^ m25, m34 = m21 & m22, m35 = m24 & m34;
  const W m36 = m24 ^ m25, m37 = m21 ^ m29, m38 = m32 ^ m33, m39 = m23 ^ m30, m40 = m35 ^ m36;
  const W m41 = m38 ^ m40, m42 = m37 ^ m39, m43 = m37 ^ m38, m44 = m39 ^ m40, m45 = m42 ^ m41;
  const W m46 = m44 & t6, m47 = m40 & t8, m48 = m39 & d, m49 = m43 & t16, m50 = m38 & t9;
  const W m51 = m37 & t17, m52 = m42 & t15, m53 = m45 & t27, m54 = m41 & t10, m55 = m44 & t13;
  const W m56 = m40 & t23, m57 = m39 & t19, m58 = m43 & t3, m59 = m38 & t22, m60 = m37 & t20;
  const W m61 = m42 & t1, m62 = m45 & t4, m63 = m41 & t2;

  const W l0 = m61 ^ m62, l1 = m50 ^ m56, l2 = m46 ^ m48, l3 = m47 ^ m55, l4 = m54 ^ m58;
  const W l5 = m49 ^ m61, l6 = m62 ^ l5, l7 = m46 ^ l3, l8 = m51 ^ m59, l9 = m52 ^ m53;
  const W l10 = m53 ^ l4, l11 = m60 ^ l2, l12 = m48 ^ m51, l13 = m50 ^ l0, l14 = m52 ^ m61;
  const W l15 = m55 ^ l1, l16 = m56 ^ l0, l17 = m57 ^ l1, l18 = m58 ^ l8, l19 = m63 ^ l4;
  const W l20 = l0 ^ l1, l21 = l1 ^ l7, l22 = l3 ^ l12, l23 = l18 ^ l2, l24 = l15 ^ l9;
  const W l25 = l6 ^ l10, l26 = l7 ^ l9, l27 = l8 ^ l10, l28 = l11 ^ l14, l29 = l11 ^ l17;
  s[0] = l6 ^ l24;
  s[1] = ~(l16 ^ l26);
  s[2] = ~(l19 ^ l28);
  s[3] = l6 ^ l21;
  s[4] = l20 ^ l22;
  s[5] = l25 ^ l29;
  s[6] = ~(l13 ^ l27);
  s[7] = ~(l6 ^ l23);
}

// Planes indexed by bit number (q[0] the least significant) through the circuit.
template <class W>
void SubBytes(W q[8]) noexcept {
  const W u[8] = {q[7], q[6], q[5], q[4], q[3], q[2], q[1], q[0]};
  W s[8];
  SBoxCircuit(u, s);
  for (int b = 0; b < 8; ++b) q[b] = s[7 - b];
}

// The inverse S-box is B(S(B(x))) with B the inverse of the S-box's affine map:
// B(x) = A^-1(x) ^ 0x05, bit i of A^-1(x) being bits i + 2, i + 5 and i + 7 of x.
template <class W>
void InvAffine(W q[8]) noexcept {
  W r[8];
  for (int i = 0; i < 8; ++i) r[i] = q[(i + 2) % 8] ^ q[(i + 5) % 8] ^ q[(i + 7) % 8];
  for (int i = 0; i < 8; ++i) q[i] = (i == 0 || i == 2) ? ~r[i] : r[i];
}

template <class W>
void InvSubBytes(W q[8]) noexcept {
  InvAffine(q);
  SubBytes(q);
  InvAffine(q);
}

// Row r of each field turns r columns towards column 0 (ShiftRows) or away from it.
inline std::uint64_t ShiftRow(std::uint64_t x) noexcept {
  return (x & 0x000000000000FFFF) | ((x >> 4) & 0x000000000FFF0000) | ((x << 12) & 0x00000000F0000000) |
         ((x >> 8) & 0x000000FF00000000) | ((x << 8) & 0x0000FF0000000000) | ((x >> 12) & 0x000F000000000000) |
         ((x << 4) & 0xFFF0000000000000);
}

inline std::uint64_t InvShiftRow(std::uint64_t x) noexcept {
  return (x & 0x000000000000FFFF) | ((x << 4) & 0x00000000FFF00000) | ((x >> 12) & 0x00000000000F0000) |
         ((x >> 8) & 0x000000FF00000000) | ((x << 8) & 0x0000FF0000000000) | ((x << 12) & 0xF000000000000000) |
         ((x >> 4) & 0x0FFF000000000000);
}

// Multiplication by x in GF(2^8), plane by plane: the top bit folds back as 0x1B.
inline void Times2(const std::uint64_t a[8], std::uint64_t r[8]) noexcept {
  r[0] = a[7];
  r[1] = a[0] ^ a[7];
  r[2] = a[1];
  r[3] = a[2] ^ a[7];
  r[4] = a[3] ^ a[7];
  r[5] = a[4];
  r[6] = a[5];
  r[7] = a[6];
}

// Row r gets 2 a[r] + 3 a[r+1] + a[r+2] + a[r+3] = 2 t[r] + a[r+1] + t[r+2] with
// t[r] = a[r] + a[r+1]; turning a word right by 16 bits brings row r + 1 to row r.
void MixColumns(std::uint64_t q[8]) noexcept {
  std::uint64_t t[8], t2[8];
  for (int b = 0; b < 8; ++b) t[b] = q[b] ^ std::rotr(q[b], 16);
  Times2(t, t2);
  for (int b = 0; b < 8; ++b) q[b] = t2[b] ^ std::rotr(q[b], 16) ^ std::rotr(t[b], 32);
}

// InvMixColumns is MixColumns after the column map a[r] + 4 (a[r] + a[r+2]), since
// the polynomial 0E 0B 0D 09 is 02 03 01 01 times 05 00 04 00.
void InvMixColumns(std::uint64_t q[8]) noexcept {
  std::uint64_t t[8], t2[8], t4[8];
  for (int b = 0; b < 8; ++b) t[b] = q[b] ^ std::rotr(q[b], 32);
  Times2(t, t2);
  Times2(t2, t4);
  for (int b = 0; b < 8; ++b) q[b] ^= t4[b];
  MixColumns(q);
}

// Swaps the bits of a under mask << n with those of b under mask.
inline void SwapMove(std::uint64_t& a, std::uint64_t& b, std::uint64_t mask, int n) noexcept {
  const std::uint64_t t = ((a >> n) ^ b) & mask;
  b ^= t;
  a ^= t << n;
}

// Transposes the eight 8x8 bit matrices formed by byte m of w[0..7]: bit j of byte m
// of w[k] trades places with bit k of byte m of w[j]. Its own inverse.
void Transpose(std::uint64_t w[8]) noexcept {
  for (int k : {0, 2, 4, 6}) SwapMove(w[k], w[k + 1], 0x5555555555555555, 1);
  for (int k : {0, 1, 4, 5}) SwapMove(w[k], w[k + 2], 0x3333333333333333, 2);
  for (int k : {0, 1, 2, 3}) SwapMove(w[k], w[k + 4], 0x0F0F0F0F0F0F0F0F, 4);
}

// Byte m of gather word k is the byte at bit position 8 m + k of the state: block
// k % 4, column 2 (m % 2) + k / 4, row m / 2. Its offset in the 64 bytes of four blocks:
constexpr unsigned Offset(unsigned k, unsigned m) { return 16 * (k % 4) + 4 * (2 * (m % 2) + k / 4) + m / 2; }

// Blocks past the count given read as zero and are not written.
void Pack(const std::uint8_t* in, std::size_t blocks, State q) noexcept {
  for (unsigned k = 0; k < 8; ++k) {
    std::uint64_t w = 0;
    if (k % 4 < blocks)
      for (unsigned m = 0; m < 8; ++m) w |= std::uint64_t{in[Offset(k, m)]} << (8 * m);
    q[k] = w;
  }
  Transpose(q);
}

void Unpack(State q, std::uint8_t* out, std::size_t blocks) noexcept {
  Transpose(q);
  for (unsigned k = 0; k < 8; ++k)
    if (k % 4 < blocks)
      for (unsigned m = 0; m < 8; ++m) out[Offset(k, m)] = static_cast<std::uint8_t>(q[k] >> (8 * m));
}

// The round keys, each spread over the four blocks' bits.
struct Schedule {
  std::uint64_t k[15][8];
  // Each key packed as block 0, its bits then copied to the three blocks beside them.
  Schedule(RoundKeys rk, unsigned rounds) noexcept {
    std::uint8_t key[16];
    for (unsigned r = 0; r <= rounds; ++r) {
      for (unsigned c = 0; c < 4; ++c)
        for (unsigned row = 0; row < 4; ++row) key[4 * c + row] = static_cast<std::uint8_t>(rk[r][c] >> (8 * row));
      Pack(key, 1, k[r]);
      for (std::uint64_t& q : k[r]) {
        q |= q << 1;
        q |= q << 2;
      }
    }
    SecureWipe(key, sizeof key);
  }
  ~Schedule() { SecureWipe(k, sizeof k); }
};

inline void AddRoundKey(State q, const std::uint64_t k[8]) noexcept {
  for (int b = 0; b < 8; ++b) q[b] ^= k[b];
}

void EncryptState(const Schedule& s, unsigned rounds, State q) noexcept {
  AddRoundKey(q, s.k[0]);
  for (unsigned r = 1; r <= rounds; ++r) {
    SubBytes(q);
    for (int b = 0; b < 8; ++b) q[b] = ShiftRow(q[b]);
    if (r != rounds) MixColumns(q);
    AddRoundKey(q, s.k[r]);
  }
}

// The equivalent inverse cipher, the decryption round keys from the last to the first.
void DecryptState(const Schedule& s, unsigned rounds, State q) noexcept {
  AddRoundKey(q, s.k[rounds]);
  for (unsigned r = rounds; r-- > 0;) {
    InvSubBytes(q);
    for (int b = 0; b < 8; ++b) q[b] = InvShiftRow(q[b]);
    if (r != 0) InvMixColumns(q);
    AddRoundKey(q, s.k[r]);
  }
}

}  // namespace

std::uint32_t SubWord(std::uint32_t w) noexcept {
  // Plane b holds bit b of the four bytes in its low four bits.
  std::uint32_t q[8];
  for (int b = 0; b < 8; ++b) {
    q[b] = 0;
    for (int i = 0; i < 4; ++i) q[b] |= (w >> (8 * i + b) & 1) << i;
  }
  SubBytes(q);
  std::uint32_t out = 0;
  for (int b = 0; b < 8; ++b)
    for (int i = 0; i < 4; ++i) out |= (q[b] >> i & 1) << (8 * i + b);
  SecureWipe(q, sizeof q);
  return out;
}

void Encrypt(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) noexcept {
  const Schedule s(rk, rounds);
  State q;
  Pack(in, blocks, q);
  EncryptState(s, rounds, q);
  Unpack(q, out, blocks);
  SecureWipe(q, sizeof q);
}

void Decrypt(RoundKeys dk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) noexcept {
  const Schedule s(dk, rounds);
  State q;
  Pack(in, blocks, q);
  DecryptState(s, rounds, q);
  Unpack(q, out, blocks);
  SecureWipe(q, sizeof q);
}

// Each block waits for the one before: one block per step, in the first of the four slots.
void EncryptCBC(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t chain[16]) noexcept {
  const Schedule s(rk, rounds);
  State q;
  std::uint8_t x[16];
  for (std::size_t i = 0; i < blocks; ++i) {
    for (int j = 0; j < 16; ++j) x[j] = in[16 * i + j] ^ chain[j];
    Pack(x, 1, q);
    EncryptState(s, rounds, q);
    Unpack(q, chain, 1);
    std::memcpy(out + 16 * i, chain, 16);
  }
  SecureWipe(q, sizeof q);
  SecureWipe(x, sizeof x);
}

// Four blocks per step, each needing only its own cipher block and the one before; all
// four are copied before any is written, so in may equal out.
void DecryptCBC(RoundKeys dk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t chain[16]) noexcept {
  const Schedule s(dk, rounds);
  State q;
  std::uint8_t c[80], x[64];
  std::memcpy(c, chain, 16);
  for (std::size_t i = 0; i < blocks; i += 4) {
    const std::size_t n = blocks - i < 4 ? blocks - i : 4;
    std::memcpy(c + 16, in + 16 * i, 16 * n);
    Pack(c + 16, n, q);
    DecryptState(s, rounds, q);
    Unpack(q, x, n);
    for (std::size_t j = 0; j < 16 * n; ++j) out[16 * i + j] = x[j] ^ c[j];
    std::memcpy(c, c + 16 * n, 16);
  }
  std::memcpy(chain, c, 16);
  SecureWipe(q, sizeof q);
  SecureWipe(x, sizeof x);
  SecureWipe(c, sizeof c);
}

void CTR(RoundKeys rk, unsigned rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
         std::uint8_t counter[16]) noexcept {
  const Schedule s(rk, rounds);
  State q;
  std::uint8_t ctr[64], x[64];
  for (std::size_t i = 0; i < blocks; i += 4) {
    const std::size_t n = blocks - i < 4 ? blocks - i : 4;
    for (std::size_t j = 0; j < n; ++j) {
      std::memcpy(ctr + 16 * j, counter, 16);
      // The counter may come from the key (the encrypted zero block): its carry runs
      // through all 16 bytes without a branch.
      unsigned carry = 1;
      for (int b = 15; b >= 0; --b) {
        carry += counter[b];
        counter[b] = static_cast<std::uint8_t>(carry);
        carry >>= 8;
      }
    }
    Pack(ctr, n, q);
    EncryptState(s, rounds, q);
    Unpack(q, x, n);
    for (std::size_t j = 0; j < 16 * n; ++j) out[16 * i + j] = in[16 * i + j] ^ x[j];
  }
  SecureWipe(q, sizeof q);
  SecureWipe(x, sizeof x);
  SecureWipe(ctr, sizeof ctr);
}

}  // namespace bitsliced
