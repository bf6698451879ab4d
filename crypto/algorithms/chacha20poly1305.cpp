/*
 * Seals and opens messages by pairing the ChaCha20 key stream with a Poly1305 tag. Both directions
 * feed the same MAC helper, which takes the additional data when it is built, then the cipher
 * text, then yields the tag. Sealing encrypts before it authenticates, while opening authenticates
 * before it decrypts, so the MAC sees cipher text either way. Key stream block 0 is spent on the
 * MAC key, and message bytes start at block 1.
 */
#include "crypto/algorithms/chacha20poly1305.h"

#include <cstring>

#include "crypto/algorithms/poly1305.h"
#include "crypto/consttime.h"
#include "crypto/wipe.h"

namespace {

const std::uint8_t kZeros[16] = {};

// The MAC of RFC 8439 2.8: Poly1305 under the one-time key of key stream block 0, over
// the additional data and the cipher text, each padded to 16 bytes, then their lengths.
class AeadMac {
 public:
  // Building the argument for mac_ fills oneTimeKey_ as a side effect, so oneTimeKey_ must stay
  // declared ahead of mac_.
  AeadMac(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 12> nonce,
          std::span<const std::uint8_t> aad) noexcept
      : mac_(OneTimeKey(key, nonce, oneTimeKey_)), aadSize_(aad.size()) {
    SecureWipe(oneTimeKey_, sizeof oneTimeKey_);
    mac_.Update(aad.data(), aad.size());
    // The outer % 16 turns a pad of 16 into none: 12 bytes of additional data get 4 zeros, while
    // 16 or 0 bytes get 0.
    mac_.Update(kZeros, (16 - aad.size() % 16) % 16);
  }

  // May be called repeatedly: pieces are joined without padding, and only their total counts in
  // Final.
  void Update(const std::uint8_t* cipher, std::size_t size) noexcept {
    mac_.Update(cipher, size);
    cipherSize_ += size;
  }

  void Final(std::span<std::uint8_t, 16> tag) noexcept {
    mac_.Update(kZeros, (16 - cipherSize_ % 16) % 16);
    std::uint8_t lengths[16];
    // Both lengths are in bytes, as 64-bit little-endian numbers: 114 becomes 72 hex followed by
    // seven zero bytes.
    for (int i = 0; i < 8; ++i) {
      lengths[i] = static_cast<std::uint8_t>(aadSize_ >> (8 * i));
      lengths[8 + i] = static_cast<std::uint8_t>(cipherSize_ >> (8 * i));
    }
    mac_.Update(lengths, 16);
    mac_.Final(tag);
  }

 private:
  static std::span<const std::uint8_t, 32> OneTimeKey(std::span<const std::uint8_t, 32> key,
                                                      std::span<const std::uint8_t, 12> nonce,
                                                      std::uint8_t (&out)[32]) noexcept {
    std::uint8_t zeros[32] = {};
    // XOR with zeros leaves the bare key stream, whose first 32 bytes are the one-time key.
    ChaCha20Xor(key, nonce, 0, zeros, out, sizeof out);
    return out;
  }

  std::uint8_t oneTimeKey_[32];
  Poly1305 mac_;
  std::uint64_t aadSize_;
  std::uint64_t cipherSize_ = 0;
};

}  // namespace

void ChaCha20Poly1305Seal(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 12> nonce,
                          std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plain,
                          std::uint8_t* out) noexcept {
  const std::size_t size = plain.size();
  ChaCha20Xor(key, nonce, 1, plain.data(), out, size);
  AeadMac mac(key, nonce, aad);
  mac.Update(out, size);
  mac.Final(std::span<std::uint8_t, 16>(out + size, 16));
}

bool ChaCha20Poly1305Open(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 12> nonce,
                          std::span<const std::uint8_t> aad, std::span<const std::uint8_t> sealed,
                          std::uint8_t* out) noexcept {
  // Must precede the subtraction below, which would wrap round for a shorter input.
  if (sealed.size() < kChaCha20Poly1305TagSize) return false;
  const std::size_t size = sealed.size() - kChaCha20Poly1305TagSize;
  // The tag is checked before anything is decrypted, so a forgery never puts plain text
  // in out, not even for a moment.
  std::uint8_t tag[16];
  AeadMac mac(key, nonce, aad);
  mac.Update(sealed.data(), size);
  mac.Final(tag);
  const bool authentic = EqualInConstantTime(tag, sealed.data() + size, sizeof tag);
  SecureWipe(tag, sizeof tag);
  if (!authentic) {
    // When out equals sealed.data(), this erases the cipher text too, so a failed open in place
    // cannot be retried from that buffer.
    SecureWipe(out, size);
    return false;
  }
  // Has to follow the MAC, since decrypting in place overwrites the cipher text that the MAC
  // reads.
  ChaCha20Xor(key, nonce, 1, sealed.data(), out, size);
  return true;
}

bool ChaCha20Poly1305SelfTest() {
  // RFC 8439 section 2.8.2: key 80..9f, nonce 07000000 40..47, aad 50..53 c0..c7; the
  // first 16 bytes of the plain text and of the cipher text, and the tag of the whole.
  static const char kPlain[] =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would "
      "be it.";
  static const std::uint8_t kCipherStart[16] = {
      0xD3, 0x1A, 0x8D, 0x34, 0x64, 0x8E, 0x60, 0xDB, 0x7B, 0x86, 0xAF, 0xBC, 0x53, 0xEF, 0x7E, 0xC2,
  };
  static const std::uint8_t kTag[16] = {
      0x1A, 0xE1, 0x0B, 0x59, 0x4F, 0x09, 0xE2, 0x6A, 0x7E, 0x90, 0x2E, 0xCB, 0xD0, 0x60, 0x06, 0x91,
  };
  // Leaves out the terminating NUL, giving 114 bytes; with 12 bytes of additional data, both
  // paddings are exercised (14 and 4 zeros).
  constexpr std::size_t kSize = sizeof kPlain - 1;
  std::uint8_t key[32], nonce[12] = {0x07, 0, 0, 0, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47};
  std::uint8_t aad[12] = {0x50, 0x51, 0x52, 0x53, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7};
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(0x80 + i);
  std::uint8_t sealed[kSize + 16], opened[kSize];
  ChaCha20Poly1305Seal(key, nonce, aad, {reinterpret_cast<const std::uint8_t*>(kPlain), kSize}, sealed);
  const bool sealedRight =
      std::memcmp(sealed, kCipherStart, 16) == 0 && std::memcmp(sealed + kSize, kTag, 16) == 0;
  const bool openedRight = ChaCha20Poly1305Open(key, nonce, aad, sealed, opened) &&
                           std::memcmp(opened, kPlain, kSize) == 0;
  return sealedRight && openedRight;
}
