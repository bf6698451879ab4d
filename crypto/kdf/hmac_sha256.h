// HMAC-SHA-256 (RFC 2104) on the framework's SHA-256.
#pragma once

#include <cstdint>
#include <span>

#include "crypto/algorithms/mcsha256.h"

// A MAC fed in pieces, for the callers that put a message together (PBKDF2's salt and
// block index, HKDF's chain). The key's pads live only inside the two hash states,
// which wipe themselves.
class HmacSha256Context {
 public:
  explicit HmacSha256Context(std::span<const std::uint8_t> key) noexcept;
  HmacSha256Context(const HmacSha256Context&) = delete;
  HmacSha256Context& operator=(const HmacSha256Context&) = delete;

  void Update(std::span<const std::uint8_t> data) noexcept;
  // Writes the MAC; the context is spent after it.
  void Final(std::span<std::uint8_t, 32> mac) noexcept;

 private:
  TMC_sha256 inner_{nullptr};
  TMC_sha256 outer_{nullptr};
};

void HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message,
                std::span<std::uint8_t, 32> mac) noexcept;

// RFC 4231 test case 2 on the path this machine's SHA-256 takes.
bool HmacSha256SelfTest();
