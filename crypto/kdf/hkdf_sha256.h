// HKDF with HMAC-SHA-256 (RFC 5869): extract a pseudorandom key from ikm and salt, then
// expand it under info to out.size() bytes.
#pragma once

#include <cstdint>
#include <span>

// out.size() <= 255 * 32, else throws Exception and writes nothing. An empty salt is
// the RFC's string of 32 zeros.
void HkdfSha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                std::span<const std::uint8_t> info, std::span<std::uint8_t> out);

// RFC 5869 test case 3 (no salt, no info).
bool HkdfSha256SelfTest();
