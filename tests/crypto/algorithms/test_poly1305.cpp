/*
 * Compares Poly1305 tags with the RFC vectors and with OpenSSL. Mac covers the one-shot function,
 * and the random test also drives a Poly1305 object through Update and Final, so both ways of
 * computing a tag must meet the same expected value. OpenSslPoly1305 supplies that value for the
 * random messages, which have no published tag.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "crypto/algorithms/poly1305.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"
#include "tests/support/vectorfile.h"

namespace {

// RFC 7539 vectors, and OpenSSL, on every path of Poly1305.
MEMOCRYPT_CPU_PATHS(Poly1305Vectors, "poly1305");
MEMOCRYPT_CPU_PATHS(Poly1305, "poly1305");

Bytes Mac(const Bytes& key, const Bytes& message) {
  Bytes tag(16, '\0');
  Poly1305Mac(Fixed<32>(key), View(message), std::span<std::uint8_t, 16>(Data(tag), 16));
  return tag;
}

Bytes OpenSslPoly1305(const Bytes& key, const Bytes& message) {
  unsigned char tag[16];
  std::size_t size = 0;
  // A null result means failure; on success size holds the tag's length.
  if (!EVP_Q_mac(nullptr, "POLY1305", nullptr, nullptr, nullptr, key.data(), key.size(),
                 reinterpret_cast<const unsigned char*>(message.data()), message.size(), tag, sizeof tag, &size))
    throw std::runtime_error("EVP_Q_mac failed");
  return Bytes(reinterpret_cast<char*>(tag), size);
}

class Poly1305Vectors : public testing::TestWithParam<VectorRecord> {};

// RFC 7539 2.5.2 and A.3, the latter with accumulators next to the modulus.
TEST_P(Poly1305Vectors, TagsTheMessage) {
  const VectorRecord& v = GetParam();
  EXPECT_EQ(ToHex(Mac(v.Hex("KEY"), v.Hex("MSG"))), ToHex(v.Hex("TAG")));
}

INSTANTIATE_TEST_SUITE_P(Rfc7539, Poly1305Vectors, testing::ValuesIn(ReadVectors("poly1305/rfc7539.txt")),
                         [](const auto& row) { return row.param.Name(); });

// Random keys and messages in random pieces, and keys whose r has every clamped bit
// set, against OpenSSL.
TEST(Poly1305, RandomMessagesInRandomPiecesMatchOpenSsl) {
  TestRng rng;
  std::vector<std::size_t> lengths = {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 255, 256, 257, 65535, 65536, 65537};
  for (int i = 0; i < 24; ++i) lengths.push_back(rng.Below(70000));
  for (std::size_t length : lengths) {
    SCOPED_TRACE("length " + std::to_string(length));
    Bytes key = rng.Next(32);
    // The first 16 key bytes are r and the last 16 are s. Odd lengths such as 17 set r to all ones
    // before clamping, which gives the largest multiplier there is, while s stays random; even
    // lengths keep a random r.
    if (length % 2) key.replace(0, 16, 16, '\xff');
    const Bytes message = rng.Next(length);
    const Bytes expected = OpenSslPoly1305(key, message);
    ASSERT_EQ(ToHex(Mac(key, message)), ToHex(expected));

    Poly1305 mac(Fixed<32>(key));
    // A piece can end inside a 16-byte block, so Update has to carry the partial block over to the
    // next call for the tag to match.
    InPieces(rng, message, 200, [&](const char* p, std::size_t n) {
      mac.Update(reinterpret_cast<const std::uint8_t*>(p), n);
    });
    std::uint8_t tag[16];
    mac.Final(tag);
    ASSERT_EQ(ToHex(tag, 16), ToHex(expected));
  }
}

TEST(Poly1305, SelfTestPasses) { EXPECT_TRUE(Poly1305::SelfTest()); }

}  // namespace
