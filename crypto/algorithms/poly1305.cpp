#include "crypto/algorithms/poly1305.h"

#include <cstring>

#include "crypto/algorithms/poly1305_avx2.h"
#include "crypto/algorithms/poly1305_avx512.h"
#include "crypto/cpu.h"
#include "crypto/wipe.h"

namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t kMask44 = (std::uint64_t{1} << 44) - 1;
constexpr std::uint64_t kMask42 = (std::uint64_t{1} << 42) - 1;

std::uint64_t Load64(const std::uint8_t* p) noexcept {
  std::uint64_t x = 0;
  for (int i = 7; i >= 0; --i) x = x << 8 | p[i];
  return x;
}

void Store64(std::uint8_t* p, std::uint64_t x) noexcept {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// h * r mod 2^130 - 5 as products, before their carries. The limbs stay below 2^46
// going in, so each product sum fits 128 bits (two such sums too); multiplying the top
// limbs by 20 = 4 * 5 folds what lies above 2^130 back in.
struct Products {
  u128 d0, d1, d2;
};

inline Products Multiply(const std::uint64_t h[3], const std::uint64_t r[3]) noexcept {
  const std::uint64_t s1 = r[1] * 20, s2 = r[2] * 20;
  return {u128{h[0]} * r[0] + u128{h[1]} * s2 + u128{h[2]} * s1,
          u128{h[0]} * r[1] + u128{h[1]} * r[0] + u128{h[2]} * s2,
          u128{h[0]} * r[2] + u128{h[1]} * r[1] + u128{h[2]} * r[0]};
}

// h from products, carried back to limbs below 2^44, 2^44 (plus a little) and 2^42.
inline void Carry(const Products& d, std::uint64_t h[3]) noexcept {
  h[0] = static_cast<std::uint64_t>(d.d0) & kMask44;
  const u128 d1 = d.d1 + static_cast<std::uint64_t>(d.d0 >> 44);
  h[1] = static_cast<std::uint64_t>(d1) & kMask44;
  const u128 d2 = d.d2 + static_cast<std::uint64_t>(d1 >> 44);
  h[2] = static_cast<std::uint64_t>(d2) & kMask42;
  h[0] += static_cast<std::uint64_t>(d2 >> 42) * 5;
  h[1] += h[0] >> 44;
  h[0] &= kMask44;
}

// The 16-byte block at m in limbs, with the 2^128 bit given.
inline void Limbs(const std::uint8_t* m, std::uint64_t hibit, std::uint64_t x[3]) noexcept {
  const std::uint64_t t0 = Load64(m), t1 = Load64(m + 8);
  x[0] = t0 & kMask44;
  x[1] = ((t0 >> 44) | (t1 << 20)) & kMask44;
  x[2] = ((t1 >> 24) & kMask42) | hibit;
}

// h = h * r mod 2^130 - 5, partly reduced.
inline void MultiplyMod(std::uint64_t h[3], const std::uint64_t r[3]) noexcept { Carry(Multiply(h, r), h); }

}  // namespace

Poly1305::Poly1305(std::span<const std::uint8_t, 32> key) noexcept {
  // r is clamped as RFC 8439 2.5 says: the top four bits of every fourth byte and the
  // bottom two bits of the bytes after them cleared.
  const std::uint64_t t0 = Load64(key.data()), t1 = Load64(key.data() + 8);
  r_[0] = t0 & 0xFFC0FFFFFFFull;
  r_[1] = ((t0 >> 44) | (t1 << 20)) & 0xFFFFFC0FFFFull;
  r_[2] = (t1 >> 24) & 0x00FFFFFFC0Full;
  s_[0] = Load64(key.data() + 16);
  s_[1] = Load64(key.data() + 24);
  std::memcpy(r2_, r_, sizeof r2_);
  MultiplyMod(r2_, r_);
}

Poly1305::~Poly1305() { Wipe(); }

void Poly1305::Wipe() noexcept {
  SecureWipe(h_, sizeof h_);
  SecureWipe(r_, sizeof r_);
  SecureWipe(r2_, sizeof r2_);
  SecureWipe(s_, sizeof s_);
  SecureWipe(buffer_, sizeof buffer_);
  SecureWipe(powers_, sizeof powers_);
  havePowers_ = false;
  fill_ = 0;
}

// h = (h + block + hibit * 2^128) * r mod 2^130 - 5 for each 16-byte block.
void Poly1305::Blocks(const std::uint8_t* m, std::size_t count, std::uint64_t hibit) noexcept {
#if MEMOCRYPT_X86
  if (hibit && Cpu().avx512 && count >= poly1305_avx512::kMinimumBlocks) {
    if (!havePowers_) Powers();
    const std::size_t done = poly1305_avx512::Blocks(h_, powers_, m, count);
    m += 16 * done;
    count -= done;
  }
  if (hibit && Cpu().avx2 && count >= poly1305_avx2::kMinimumBlocks) {
    if (!havePowers_) Powers();
    const std::size_t done = poly1305_avx2::Blocks(h_, powers_, m, count);
    m += 16 * done;
    count -= done;
  }
#endif
  // A local copy, which the message bytes cannot alias, stays in registers. Two
  // blocks at a time, h = (h + m0) r^2 + m1 r: the two products do not wait for each
  // other, which halves the chain of multiplications and carries.
  std::uint64_t h[3] = {h_[0], h_[1], h_[2]}, x[3];
  for (; count >= 2; count -= 2, m += 32) {
    Limbs(m, hibit, x);
    h[0] += x[0], h[1] += x[1], h[2] += x[2];
    Limbs(m + 16, hibit, x);
    const Products a = Multiply(h, r2_), b = Multiply(x, r_);
    Carry({a.d0 + b.d0, a.d1 + b.d1, a.d2 + b.d2}, h);
  }
  if (count > 0) {
    Limbs(m, hibit, x);
    h[0] += x[0], h[1] += x[1], h[2] += x[2];
    MultiplyMod(h, r_);
  }
  std::memcpy(h_, h, sizeof h);
  SecureWipe(h, sizeof h);
  SecureWipe(x, sizeof x);
}

// r to r^16 in five limbs of 26 bits, for the vector paths that take four or eight
// blocks at a time, on two accumulators.
void Poly1305::Powers() noexcept {
  std::uint64_t p[3] = {r_[0], r_[1], r_[2]};
  for (int k = 0; k < 16; ++k) {
    if (k > 0) MultiplyMod(p, r_);
    // Carried fully, so that each 26-bit limb is in range.
    std::uint64_t q0 = p[0], q1 = p[1], q2 = p[2];
    q2 += q1 >> 44, q1 &= kMask44;
    q0 += (q2 >> 42) * 5, q2 &= kMask42;
    q1 += q0 >> 44, q0 &= kMask44;
    q2 += q1 >> 44, q1 &= kMask44;
    powers_[k][0] = static_cast<std::uint32_t>(q0 & 0x3FFFFFF);
    powers_[k][1] = static_cast<std::uint32_t>(((q0 >> 26) | (q1 << 18)) & 0x3FFFFFF);
    powers_[k][2] = static_cast<std::uint32_t>((q1 >> 8) & 0x3FFFFFF);
    powers_[k][3] = static_cast<std::uint32_t>(((q1 >> 34) | (q2 << 10)) & 0x3FFFFFF);
    powers_[k][4] = static_cast<std::uint32_t>(q2 >> 16);
  }
  SecureWipe(p, sizeof p);
  havePowers_ = true;
}

void Poly1305::Update(const std::uint8_t* data, std::size_t size) noexcept {
  if (fill_ > 0) {
    const std::size_t take = size < 16 - fill_ ? size : 16 - fill_;
    std::memcpy(buffer_ + fill_, data, take);
    fill_ += take;
    data += take;
    size -= take;
    if (fill_ < 16) return;
    Blocks(buffer_, 1, std::uint64_t{1} << 40);
    fill_ = 0;
  }
  if (size >= 16) {
    Blocks(data, size / 16, std::uint64_t{1} << 40);
    data += size & ~std::size_t{15};
    size &= 15;
  }
  if (size > 0) {
    std::memcpy(buffer_, data, size);
    fill_ = size;
  }
}

void Poly1305::Final(std::span<std::uint8_t, 16> tag) noexcept {
  // A last partial block gets its 1 byte after the message instead of at 2^128.
  if (fill_ > 0) {
    buffer_[fill_] = 1;
    std::memset(buffer_ + fill_ + 1, 0, 15 - fill_);
    Blocks(buffer_, 1, 0);
  }
  std::uint64_t h0 = h_[0], h1 = h_[1], h2 = h_[2];
  // Carry fully, so that h < 2^130.
  h2 += h1 >> 44, h1 &= kMask44;
  h0 += (h2 >> 42) * 5, h2 &= kMask42;
  h1 += h0 >> 44, h0 &= kMask44;
  h2 += h1 >> 44, h1 &= kMask44;
  h0 += (h2 >> 42) * 5, h2 &= kMask42;
  h1 += h0 >> 44, h0 &= kMask44;

  // g = h + 5 - 2^130; when that does not borrow, h >= p and g is h mod p. The choice
  // is made with a mask, not a branch.
  std::uint64_t g0 = h0 + 5;
  std::uint64_t g1 = h1 + (g0 >> 44);
  g0 &= kMask44;
  std::uint64_t g2 = h2 + (g1 >> 44) - (std::uint64_t{1} << 42);
  g1 &= kMask44;
  const std::uint64_t useG = (g2 >> 63) - 1;
  h0 = (h0 & ~useG) | (g0 & useG);
  h1 = (h1 & ~useG) | (g1 & useG);
  h2 = (h2 & ~useG) | (g2 & useG & kMask42);

  // tag = (h + s) mod 2^128.
  const std::uint64_t s0 = s_[0], s1 = s_[1];
  h0 += s0 & kMask44;
  h1 += (((s0 >> 44) | (s1 << 20)) & kMask44) + (h0 >> 44);
  h0 &= kMask44;
  h2 += ((s1 >> 24) & kMask42) + (h1 >> 44);
  h1 &= kMask44;
  Store64(tag.data(), h0 | (h1 << 44));
  Store64(tag.data() + 8, (h1 >> 20) | (h2 << 24));
  Wipe();
}

const char* Poly1305::Provider() noexcept {
#if MEMOCRYPT_X86
  if (Cpu().avx512) return "AVX-512";
  if (Cpu().avx2) return "AVX2";
#endif
  return "portable";
}

bool Poly1305::SelfTest() {
  // RFC 8439 section 2.5.2.
  static const std::uint8_t kKey[32] = {
      0x85, 0xD6, 0xBE, 0x78, 0x57, 0x55, 0x6D, 0x33, 0x7F, 0x44, 0x52, 0xFE, 0x42, 0xD5, 0x06, 0xA8,
      0x01, 0x03, 0x80, 0x8A, 0xFB, 0x0D, 0xB2, 0xFD, 0x4A, 0xBF, 0xF6, 0xAF, 0x41, 0x49, 0xF5, 0x1B,
  };
  static const std::uint8_t kTag[16] = {
      0xA8, 0x06, 0x1D, 0xC1, 0x30, 0x51, 0x36, 0xC6, 0xC2, 0x2B, 0x8B, 0xAF, 0x0C, 0x01, 0x27, 0xA9,
  };
  static const char kMessage[] = "Cryptographic Forum Research Group";
  std::uint8_t tag[16];
  Poly1305Mac(kKey, {reinterpret_cast<const std::uint8_t*>(kMessage), sizeof kMessage - 1}, tag);
  return std::memcmp(tag, kTag, 16) == 0;
}

void Poly1305Mac(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t> message,
                 std::span<std::uint8_t, 16> tag) noexcept {
  Poly1305 mac(key);
  mac.Update(message.data(), message.size());
  mac.Final(tag);
}
