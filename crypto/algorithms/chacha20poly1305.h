// The ChaCha20-Poly1305 AEAD of RFC 8439: a 256-bit key, a 96-bit nonce that must
// never repeat under one key, additional data that is authenticated but not encrypted,
// and a 16-byte tag after the cipher text.
#pragma once

#include <cstdint>
#include <span>

#include "crypto/algorithms/chacha20.h"

inline constexpr std::size_t kChaCha20Poly1305TagSize = 16;

// out gets plain.size() bytes of cipher text, then the 16-byte tag (out may equal plain.data()).
void ChaCha20Poly1305Seal(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 12> nonce,
                          std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plain,
                          std::uint8_t* out) noexcept;

// sealed is cipher text + tag (size >= 16). On a tag mismatch (or a sealed text shorter
// than a tag) returns false and zeroes out's sealed.size()-16 bytes, writing nothing of
// the plain text; the tag compare runs in constant time. out may equal sealed.data().
[[nodiscard]] bool ChaCha20Poly1305Open(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 12> nonce,
                                        std::span<const std::uint8_t> aad, std::span<const std::uint8_t> sealed,
                                        std::uint8_t* out) noexcept;

// RFC 8439 section 2.8.2's example sealed and opened on the path this machine takes.
bool ChaCha20Poly1305SelfTest();
