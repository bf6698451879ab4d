// ChaCha20, Poly1305, the AEAD's sealing and tag check, and HMAC-SHA-256 run with their
// keys and texts marked undefined for valgrind's memcheck. Memcheck then reports any
// branch taken on them and any address computed from them, which is exactly what
// would make the time or the cache traces depend on a secret; run under
// `valgrind --error-exitcode=1`, such a report fails the test. Only the tag check's
// verdict is declassified, as the caller acts on it. The paths taken are those of
// MEMOCRYPT_CPU as far as valgrind runs them (it hides AVX-512 and SHA-NI).
#include <valgrind/memcheck.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "crypto/algorithms/chacha20.h"
#include "crypto/algorithms/chacha20poly1305.h"
#include "crypto/algorithms/poly1305.h"
#include "crypto/consttime.h"
#include "crypto/kdf/hmac_sha256.h"

namespace {

std::vector<std::uint8_t> Secret(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 31 * i);
  VALGRIND_MAKE_MEM_UNDEFINED(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

int main() {
  // Lengths below a block, between the scalar and the vector paths' groups, and with a
  // tail after whole groups.
  for (std::size_t size : {0u, 1u, 63u, 64u, 65u, 1000u, 4096u + 17u}) {
    const std::vector<std::uint8_t> key = Secret(32, 1), nonce = Secret(12, 2), text = Secret(size, 3),
                                    aad = Secret(size % 40, 4);
    std::vector<std::uint8_t> out(size + 16);

    ChaCha20Xor(std::span<const std::uint8_t, 32>(key), std::span<const std::uint8_t, 12>(nonce), 1, text.data(),
                out.data(), size);

    std::uint8_t tag[16];
    Poly1305Mac(std::span<const std::uint8_t, 32>(key), text, tag);

    ChaCha20Poly1305Seal(std::span<const std::uint8_t, 32>(key), std::span<const std::uint8_t, 12>(nonce), aad,
                         text, out.data());
    // The check Open makes; its verdict is public once made.
    bool equal = EqualInConstantTime(out.data() + size, tag, 16);
    VALGRIND_MAKE_MEM_DEFINED(&equal, sizeof equal);
    if (equal) std::printf("a Poly1305 tag equals the AEAD's tag\n");

    std::uint8_t mac[32];
    HmacSha256(key, text, mac);
    HmacSha256(text, key, mac);  // keys longer than the block are hashed first
  }
  return 0;
}
