// The small key derivations of an age text, in one place: the HKDF labels, the header's
// MAC and the one AEAD call with a zero nonce that wraps a file key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::size_t kAgeFileKeySize = 16;
inline constexpr std::size_t kAgeNonceSize = 16;  // the payload's
inline constexpr std::size_t kAgeKeySize = 32;    // every derived key
inline constexpr std::size_t kAgeTagSize = 16;

using AgeFileKey = std::span<const std::uint8_t, kAgeFileKeySize>;

// The payload's key: HKDF-SHA-256 of the file key, salted with the payload's nonce,
// under "payload".
void AgePayloadKey(AgeFileKey fileKey, std::span<const std::uint8_t, kAgeNonceSize> nonce,
                   std::span<std::uint8_t, kAgeKeySize> key);

// HMAC-SHA-256 under HKDF(file key, no salt, "header") over the header up to and
// including "---".
void AgeHeaderMac(AgeFileKey fileKey, std::string_view macInput, std::span<std::uint8_t, 32> mac);
// Whether a MAC read from a header equals the one computed, in constant time.
[[nodiscard]] bool AgeMacsEqual(std::span<const std::uint8_t, 32> a, std::span<const std::uint8_t, 32> b) noexcept;

// ChaCha20-Poly1305 with the zero nonce and no associated data, for a key used once:
// sealed gets plain.size() + 16 bytes. Open returns false when the tag fails.
void AgeSealOnce(std::span<const std::uint8_t, kAgeKeySize> key, std::span<const std::uint8_t> plain,
                 std::uint8_t* sealed) noexcept;
[[nodiscard]] bool AgeOpenOnce(std::span<const std::uint8_t, kAgeKeySize> key, std::span<const std::uint8_t> sealed,
                               std::uint8_t* plain) noexcept;
