// The Poly1305 one-time authenticator of RFC 8439, fed in pieces of any size. A key
// authenticates one message only: the AEAD derives a fresh one for every nonce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class Poly1305 {
 public:
  explicit Poly1305(std::span<const std::uint8_t, 32> key) noexcept;
  // Wipes the key and the accumulator.
  ~Poly1305();
  Poly1305(const Poly1305&) = delete;
  Poly1305& operator=(const Poly1305&) = delete;

  void Update(const std::uint8_t* data, std::size_t size) noexcept;
  // Writes the tag and wipes the state; nothing may be fed after it.
  void Final(std::span<std::uint8_t, 16> tag) noexcept;

  // The code that runs on this machine: "AVX-512", "AVX2" or "portable".
  static const char* Provider() noexcept;
  // RFC 8439 section 2.5.2 on the path this machine takes.
  static bool SelfTest();

 private:
  void Blocks(const std::uint8_t* blocks, std::size_t count, std::uint64_t hibit) noexcept;
  void Powers() noexcept;
  void Wipe() noexcept;

  // The accumulator and r in limbs of 44, 44 and 42 bits; s the key's second half.
  std::uint64_t h_[3] = {};
  std::uint64_t r_[3];
  std::uint64_t r2_[3];  // r^2, for the scalar code's two blocks at a time
  std::uint64_t s_[2];
  // Bytes waiting for a whole block, always below 16 between calls.
  std::uint8_t buffer_[16] = {};
  std::size_t fill_ = 0;
  // r to r^16 for the vector paths, made when they first run.
  std::uint32_t powers_[16][5] = {};
  bool havePowers_ = false;
};

// The tag of message under a one-time key.
void Poly1305Mac(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t> message,
                 std::span<std::uint8_t, 16> tag) noexcept;
