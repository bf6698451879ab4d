/*
 * Stretches one file key into separate keys for payload and header through HKDF, and seals or
 * opens small messages under a key meant for a single use. The functions share no state; callers
 * own every buffer and its lifetime.
 */
#include "formats/age/keys.h"

#include <array>

#include "crypto/algorithms/chacha20poly1305.h"
#include "crypto/consttime.h"
#include "crypto/kdf/hkdf_sha256.h"
#include "crypto/kdf/hmac_sha256.h"
#include "crypto/wipe.h"

namespace {

// Reusing a nonce under one key breaks ChaCha20-Poly1305, so a key given to AgeSealOnce must not
// seal a second message.
constexpr std::array<std::uint8_t, 12> kZeroNonce{};

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

void AgePayloadKey(AgeFileKey fileKey, std::span<const std::uint8_t, kAgeNonceSize> nonce,
                   std::span<std::uint8_t, kAgeKeySize> key) {
  HkdfSha256(fileKey, nonce, Bytes("payload"), key);
}

void AgeHeaderMac(AgeFileKey fileKey, std::string_view macInput, std::span<std::uint8_t, 32> mac) {
  std::array<std::uint8_t, kAgeKeySize> key;
  HkdfSha256(fileKey, {}, Bytes("header"), key);
  HmacSha256(key, Bytes(macInput), mac);
  // The MAC key exists only in this frame, so it is cleared here; the caller keeps just the MAC.
  SecureWipe(key.data(), key.size());
}

bool AgeMacsEqual(std::span<const std::uint8_t, 32> a, std::span<const std::uint8_t, 32> b) noexcept {
  return EqualInConstantTime(a.data(), b.data(), a.size());
}

void AgeSealOnce(std::span<const std::uint8_t, kAgeKeySize> key, std::span<const std::uint8_t> plain,
                 std::uint8_t* sealed) noexcept {
  ChaCha20Poly1305Seal(key, kZeroNonce, {}, plain, sealed);
}

bool AgeOpenOnce(std::span<const std::uint8_t, kAgeKeySize> key, std::span<const std::uint8_t> sealed,
                 std::uint8_t* plain) noexcept {
  return ChaCha20Poly1305Open(key, kZeroNonce, {}, sealed, plain);
}
