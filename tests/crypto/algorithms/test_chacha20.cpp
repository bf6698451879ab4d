#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>

#include "crypto/algorithms/chacha20.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"
#include "tests/support/vectorfile.h"

namespace {

// RFC 7539 vectors, and OpenSSL, on every path of ChaCha20.
MEMOCRYPT_CPU_PATHS(ChaCha20Vectors, "chacha20");
MEMOCRYPT_CPU_PATHS(ChaCha20, "chacha20");

Bytes Xor(const Bytes& key, const Bytes& nonce, std::uint32_t counter, const Bytes& in) {
  Bytes out(in.size(), '\0');
  ChaCha20Xor(Fixed<32>(key), Fixed<12>(nonce), counter, View(in).data(), Data(out), in.size());
  return out;
}

// OpenSSL's ChaCha20 takes the block counter, little-endian, in front of the nonce.
Bytes OpenSslChaCha20(const Bytes& key, const Bytes& nonce, std::uint32_t counter, const Bytes& in) {
  Bytes iv(4, '\0');
  for (int i = 0; i < 4; ++i) iv[i] = static_cast<char>(counter >> (8 * i));
  return OpenSslCipher("ChaCha20", key, iv + nonce, in, true);
}

class ChaCha20Vectors : public testing::TestWithParam<VectorRecord> {};

// RFC 7539 A.2 (RFC 8439 A.2), between buffers and in place.
TEST_P(ChaCha20Vectors, EncryptBetweenBuffersAndInPlace) {
  const VectorRecord& v = GetParam();
  const Bytes key = v.Hex("KEY"), nonce = v.Hex("NONCE"), plain = v.Hex("PLAINTEXT");
  const auto counter = static_cast<std::uint32_t>(v.Number("INITIAL_BLOCK_COUNTER"));
  EXPECT_EQ(ToHex(Xor(key, nonce, counter, plain)), ToHex(v.Hex("CIPHERTEXT")));
  Bytes work = plain;
  ChaCha20Xor(Fixed<32>(key), Fixed<12>(nonce), counter, Data(work), Data(work), work.size());
  EXPECT_EQ(ToHex(work), ToHex(v.Hex("CIPHERTEXT")));
}

INSTANTIATE_TEST_SUITE_P(Rfc7539, ChaCha20Vectors, testing::ValuesIn(ReadVectors("ciphers/ChaCha20/rfc7539.txt")),
                         [](const auto& row) { return row.param.Name(); });

// Every length around the block and the wide paths' 8- and 16-block groups, and
// random ones up to past 64 KiB, at odd offsets, from random counters.
TEST(ChaCha20, MatchesOpenSslAroundEveryGroupSize) {
  TestRng rng;
  std::vector<std::size_t> lengths = {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 511, 512, 513, 1023, 1024, 1025,
                                      1536, 2047, 2048, 2049, 65535, 65536, 65537};
  for (int i = 0; i < 24; ++i) lengths.push_back(rng.Below(70000));
  for (std::size_t length : lengths) {
    SCOPED_TRACE("length " + std::to_string(length));
    const Bytes key = rng.Next(32), nonce = rng.Next(12), plain = rng.Next(length);
    const std::uint32_t counter = rng.Below(1u << 30);
    const Bytes expected = OpenSslChaCha20(key, nonce, counter, plain);
    Bytes in = "x" + plain, out(length + 3, '\0');
    ChaCha20Xor(Fixed<32>(key), Fixed<12>(nonce), counter, Data(in) + 1, Data(out) + 3, length);
    ASSERT_EQ(ToHex(out.substr(3)), ToHex(expected));
  }
}

// Encrypting in two calls, the second from the block where the first stopped, gives
// the one-call stream.
TEST(ChaCha20, ResumesAtAnyBlock) {
  TestRng rng;
  const Bytes key = rng.Next(32), nonce = rng.Next(12), plain = rng.Next(40 * 64 + 5);
  const Bytes whole = Xor(key, nonce, 7, plain);
  for (std::size_t blocks = 0; blocks <= 40; ++blocks) {
    const Bytes first = Xor(key, nonce, 7, plain.substr(0, 64 * blocks));
    const Bytes second = Xor(key, nonce, static_cast<std::uint32_t>(7 + blocks), plain.substr(64 * blocks));
    ASSERT_EQ(ToHex(first + second), ToHex(whole)) << blocks;
  }
}

TEST(ChaCha20, SelfTestPasses) { EXPECT_TRUE(ChaCha20SelfTest()); }

}  // namespace
