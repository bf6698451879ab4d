// PBKDF2 with HMAC-SHA-256 (RFC 8018 5.2), the outer layer of scrypt.
#pragma once

#include <cstdint>
#include <span>

// iterations >= 1 and out.size() <= (2^32 - 1) * 32, else throws Exception.
void Pbkdf2HmacSha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                      std::uint64_t iterations, std::span<std::uint8_t> out);
