// AES (its key schedule, CBC both ways with the tail block, single blocks, CTR),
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
#include <cstring>
#include <vector>

#include "crypto/algorithms/chacha20.h"
#include "crypto/algorithms/chacha20poly1305.h"
#include "crypto/algorithms/mcrijndael.h"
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

// Every AES operation of the path MEMOCRYPT_CPU selects, and the round trip's result.
bool AesRoundTrips(std::uint32_t bits) {
  // Nine whole blocks and a tail: the bulk paths, their one-block remainders and the tail.
  constexpr std::uint32_t kSize = 9 * 16 + 5;
  const std::vector<std::uint8_t> key = Secret(32, 5), iv = Secret(16, 6), plain = Secret(kSize, 7);
  std::vector<std::uint8_t> cipher(kSize), back(kSize);
  TMC_rijndael aes;
  aes.Init(key.data(), bits, iv.data());
  aes.EncryptCBC(plain.data(), cipher.data(), kSize);
  aes.Reset();
  aes.DecryptCBC(cipher.data(), back.data(), kSize);
  aes.EncryptECB(plain.data(), cipher.data());
  aes.DecryptECB(cipher.data(), back.data());
  // The IV made from the key (the encryption of the zero block), and a counter from it.
  aes.Init(key.data(), bits, nullptr);
  aes.EncryptCTR(plain.data(), cipher.data(), kSize);
  aes.Burn();
  // The comparison is the caller's: the texts are declared public for it.
  VALGRIND_MAKE_MEM_DEFINED(plain.data(), kSize);
  VALGRIND_MAKE_MEM_DEFINED(back.data(), kSize);
  return std::memcmp(plain.data(), back.data(), kSize) == 0;
}

}  // namespace

int main() {
  std::printf("AES path: %s\n", TMC_rijndael::Provider());
  for (std::uint32_t bits : {128u, 192u, 256u})
    if (!AesRoundTrips(bits)) return std::fprintf(stderr, "AES-%u did not round-trip\n", bits), 1;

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
