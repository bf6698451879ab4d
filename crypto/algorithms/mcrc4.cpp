/*
 * Generates the RC4 key stream and XORs it onto the data, so one routine serves both directions.
 * Init turns the key into a permutation and keeps a copy, EncryptPiece goes on shuffling the
 * working one with every byte, and Reset brings the copy back. Output therefore depends on
 * everything processed since Init or Reset, and decryption has to repeat the same sequence of call
 * lengths.
 */
#include "crypto/algorithms/mcrc4.h"

#include <bit>
#include <cstring>

#include "crypto/mcconst.h"
#include "crypto/wipe.h"

TMC_rc4::TMC_rc4(TComponent* owner) : TMC_cipher(owner) { Burn(); }

TMC_rc4::~TMC_rc4() {
  if (Initialized()) Burn();
}

void TMC_rc4::Init(const void* key, std::uint32_t size, const void* iv) {
  (void)iv;
  TMC_cipher::Init(key, size, nullptr);
  // The size is in bits and any odd bits are dropped: 12 gives one key byte, 5 gives none.
  const std::uint32_t n = size / 8;
  if (n == 0) {
    // Takes back the state the base Init set, so a rejected key does not leave the object
    // initialised.
    Burn();
    throw EMC_cipher(kInvalidKeySize);
  }
  const auto* k = static_cast<const std::uint8_t*>(key);
  std::uint8_t K[256];
  for (std::uint32_t i = 0; i < 256; ++i) {
    Permutation[i] = static_cast<std::uint8_t>(i);
    // A short key repeats to fill 256 bytes; with 5 key bytes, K[7] is k[2].
    K[i] = k[i % n];
  }
  std::uint8_t j = 0;
  for (std::uint32_t i = 0; i < 256; i += 8) {
    // Eight steps per pass; the compiler keeps j in a register across them.
    for (std::uint32_t s = i; s < i + 8; ++s) {
      j = static_cast<std::uint8_t>(j + Permutation[s] + K[s]);
      std::uint8_t t = Permutation[s];
      Permutation[s] = Permutation[j];
      Permutation[j] = t;
    }
  }
  std::memcpy(InitialPermutation, Permutation, 256);
  SecureWipe(K, sizeof K);
}

void TMC_rc4::Burn() {
  SecureWipe(InitialPermutation, 256, 0xFF);
  SecureWipe(Permutation, 256, 0xFF);
  TMC_cipher::Burn();
}

void TMC_rc4::Reset() { std::memcpy(Permutation, InitialPermutation, 256); }

void TMC_rc4::Encrypt(const void* in, void* out, std::uint32_t size) {
  Indices fresh;  // the indices restart at every call
  EncryptPiece(in, out, size, fresh);
}

void TMC_rc4::EncryptPiece(const void* inp, void* outp, std::uint32_t size, Indices& indices) {
  if (!Initialized()) throw EMC_cipher(kCipherNotInitialized);
  const auto* in = static_cast<const std::uint8_t*>(inp);
  auto* out = static_cast<std::uint8_t*>(outp);
  std::uint8_t* S = Permutation;
  // Indices in full registers avoid partial-register merges; the key stream is gathered
  // eight bytes at a time so the text is read and written a word at a time.
  std::uint32_t i = indices.i, j = indices.j;
  auto step = [&]() -> std::uint32_t {
    // Stepping before use means the first byte after a fresh start uses index 1, not 0.
    i = (i + 1) & 0xFF;
    const std::uint32_t t = S[i];
    j = (j + t) & 0xFF;
    const std::uint32_t u = S[j];
    S[i] = static_cast<std::uint8_t>(u);
    S[j] = static_cast<std::uint8_t>(t);
    return S[(t + u) & 0xFF];
  };
  std::uint32_t k = 0;
  // Written as a difference because k + 8 could wrap for sizes near the 32-bit limit.
  for (; size - k >= 8; k += 8) {
    std::uint64_t stream = 0;
#pragma GCC unroll 8
    // The first key stream byte lands in the low bits, which is the first byte in little-endian
    // memory.
    for (int b = 0; b < 8; ++b) stream |= static_cast<std::uint64_t>(step()) << (8 * b);
    if constexpr (std::endian::native == std::endian::big) stream = __builtin_bswap64(stream);
    std::uint64_t word;
    std::memcpy(&word, in + k, 8);
    word ^= stream;
    std::memcpy(out + k, &word, 8);
  }
  // Up to seven bytes remain: 13 bytes are one word and five single steps.
  for (; k < size; ++k) out[k] = static_cast<std::uint8_t>(in[k] ^ step());
  indices = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j)};
}

void TMC_rc4::Decrypt(const void* in, void* out, std::uint32_t size) { Encrypt(in, out, size); }

bool TMC_rc4::SelfTest() {
  // RFC 6229, key 0102030405 (40 bits): key stream bytes 0 to 4 encrypt five zeros.
  static const std::uint8_t key[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
  static const std::uint8_t input[5] = {0x00, 0x00, 0x00, 0x00, 0x00};
  static const std::uint8_t expected[5] = {0xb2, 0x39, 0x63, 0x05, 0xf0};
  TMC_rc4 cipher;
  std::uint8_t block[5];
  cipher.Init(key, 40, nullptr);
  cipher.Encrypt(input, block, 5);
  const bool encrypted = std::memcmp(block, expected, 5) == 0;
  // Encrypt has moved the permutation on; without this, Decrypt would produce a different key
  // stream.
  cipher.Reset();
  cipher.Decrypt(block, block, 5);
  const bool decrypted = std::memcmp(block, input, 5) == 0;
  cipher.Burn();
  return encrypted && decrypted;
}
