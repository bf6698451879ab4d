// The ChaCha20 stream cipher of RFC 8439: a 256-bit key, a 96-bit nonce and a 32-bit
// block counter. The AEAD in chacha20poly1305.h is built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// XORs size bytes of in with the key stream that starts at block `counter`, into out
// (out may equal in). The counter must not wrap within the call: 2^32 blocks (256 GiB)
// is the most one key and nonce may encrypt.
void ChaCha20Xor(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 12> nonce,
                 std::uint32_t counter, const std::uint8_t* in, std::uint8_t* out, std::size_t size) noexcept;

// The code that runs on this machine: "AVX-512", "AVX2" or "portable".
const char* ChaCha20Provider() noexcept;

// The first block of RFC 8439 section 2.4.2's example, on the path this machine takes.
bool ChaCha20SelfTest();
