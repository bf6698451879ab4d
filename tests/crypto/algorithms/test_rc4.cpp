/*
 * Checks the RC4 stream cipher against published key streams, against OpenSSL, and against its own
 * rules for state across calls. Zero bytes are encrypted to expose the bare key stream, which can
 * then be compared directly. The permutation survives from one call to the next while the indices
 * restart, so splitting a message changes its ciphertext, and both sides must use the same pieces
 * in the same order. A key must be set before data is processed, and Reset goes back to the start
 * of that key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/mcconst.h"
#include "crypto/algorithms/mcrc4.h"
#include "crypto/algorithms/mcsha1.h"
#include "tests/support/testutil.h"

namespace {

// Exposes the permutations for the life-cycle checks.
class InspectableRc4 : public TMC_rc4 {
 public:
  using TMC_rc4::InitialPermutation;
  using TMC_rc4::Permutation;
  // A keyed permutation holds each byte value once, so 256 equal bytes can only be the burnt
  // pattern. Both arrays are checked because a leftover in either would reveal key state.
  bool AllFF() const {
    for (int i = 0; i < 256; ++i)
      if (Permutation[i] != 0xFF || InitialPermutation[i] != 0xFF) return false;
    return true;
  }
};

// XOR with zeros leaves the key stream itself. The call advances the permutation, so the result is
// the standard stream only right after Init or Reset.
Bytes KeyStream(TMC_rc4& rc4, std::size_t n) {
  Bytes zeros(n, '\0'), out(n, '\0');
  rc4.Encrypt(zeros.data(), out.data(), static_cast<std::uint32_t>(n));
  return out;
}

struct KeyStreamCase {
  const char* keyHex;
  std::size_t offset;
  const char* streamHex;
};

// RFC 6229, section 2, key 0x0102030405 (40 bits).
const KeyStreamCase kRfc6229[] = {
    {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
    {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
};

class Rc4Rfc6229 : public testing::TestWithParam<KeyStreamCase> {};

TEST_P(Rc4Rfc6229, KeyStreamMatches) {
  const Bytes key = FromHex(GetParam().keyHex);
  TMC_rc4 rc4;
  rc4.Init(key.data(), static_cast<std::uint32_t>(key.size() * 8), nullptr);
  // Generates everything up to the offset in one call, since a second call would restart the
  // indices. For offset 16 that is 32 bytes, of which the last 16 are compared.
  const Bytes stream = KeyStream(rc4, GetParam().offset + 16);
  EXPECT_EQ(ToHex(stream.substr(GetParam().offset)), GetParam().streamHex);
}

// Test names must be unique, so length and offset are joined: ten hex digits at offset 16 give
// Key40Bits_Offset16.
INSTANTIATE_TEST_SUITE_P(Published, Rc4Rfc6229, testing::ValuesIn(kRfc6229), [](const auto& row) {
  return "Key" + std::to_string(std::strlen(row.param.keyHex) * 4) + "Bits_Offset" + std::to_string(row.param.offset);
});

TEST(Rc4, FirstCallIsTheStandardKeyStreamForEveryKeyLength) {
  TestRng rng;
  // RFC 6229's key lengths, a SHA-1 digest, and the largest key.
  for (std::size_t len : {5, 7, 8, 10, 16, 20, 24, 32, 256}) {
    const Bytes key = rng.Next(len);
    // 4112 is 16 * 256 + 16, so the stepping index wraps round the permutation many times.
    const Bytes data = rng.Next(4112);
    TMC_rc4 rc4;
    rc4.Init(key.data(), static_cast<std::uint32_t>(len * 8), nullptr);
    Bytes out(data.size(), '\0');
    rc4.Encrypt(data.data(), out.data(), static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(out, OpenSslCipher("RC4", key, {}, data, true)) << "key bytes " << len;
  }
}

TEST(Rc4, IndicesRestartAtEveryCallWhileThePermutationCarriesOver) {
  const Bytes key = FromHex("0102030405");
  TMC_rc4 a, b;
  a.Init(key.data(), 40, nullptr);
  b.Init(key.data(), 40, nullptr);

  char one[4];
  a.Encrypt("ABCD", one, 4);
  char two[4];
  // For the third byte, a goes on at index 3, while b starts again at index 1 on a permutation
  // already swapped twice.
  b.Encrypt("AB", two, 2);
  b.Encrypt("CD", two + 2, 2);
  EXPECT_EQ(std::memcmp(one, two, 2), 0);   // the first call is the standard stream
  EXPECT_NE(std::memcmp(one + 2, two + 2, 2), 0);  // the second is not its continuation

  // The same pieces in the same order decrypt; the second piece alone does not.
  TMC_rc4 c;
  c.Init(key.data(), 40, nullptr);
  char back[4];
  c.Decrypt(two, back, 2);
  c.Decrypt(two + 2, back + 2, 2);
  EXPECT_EQ(std::string(back, 4), "ABCD");
  c.Reset();
  c.Decrypt(two + 2, back, 2);
  EXPECT_NE(std::string(back, 2), "CD");
}

TEST(Rc4, ResetReturnsToTheStartInPlace) {
  const Bytes key = FromHex("0102030405");
  TMC_rc4 rc4;
  rc4.Init(key.data(), 40, nullptr);
  Bytes text = "attack at dawn";
  rc4.Encrypt(text.data(), text.data(), static_cast<std::uint32_t>(text.size()));
  EXPECT_NE(text, "attack at dawn");
  rc4.Reset();
  rc4.Decrypt(text.data(), text.data(), static_cast<std::uint32_t>(text.size()));
  EXPECT_EQ(text, "attack at dawn");
}

TEST(Rc4, KeySizes) {
  const Bytes key = TestRng().Next(257);
  auto streamOf = [&](std::uint32_t bits) {
    TMC_rc4 rc4;
    rc4.Init(key.data(), bits, nullptr);
    return KeyStream(rc4, 64);
  };
  auto standard = [&](std::size_t bytes) { return OpenSslCipher("RC4", key.substr(0, bytes), {}, Bytes(64, '\0'), true); };
  EXPECT_EQ(streamOf(12), standard(1));  // bits past the last whole byte are not used
  EXPECT_EQ(streamOf(2048), standard(256));

  TMC_rc4 rc4;
  // The first three hold no whole byte. 2052 / 8 still gives 256, so that case shows the upper
  // limit applies to the bits.
  for (std::uint32_t bad : {0u, 4u, 6u, 2052u}) {
    // Keyed first, so the check below shows that a rejected size also drops the earlier key.
    rc4.Init(key.data(), 40, nullptr);
    try {
      rc4.Init(key.data(), bad, nullptr);
      ADD_FAILURE() << bad << " bits accepted";
    } catch (const EMC_cipher& e) {
      EXPECT_EQ(e.Message(), kInvalidKeySize);
    }
    EXPECT_FALSE(rc4.Initialized()) << bad;
  }
}

TEST(Rc4, IvIsIgnoredAndEmptyCallsChangeNothing) {
  const Bytes key = FromHex("0102030405");
  const Bytes iv(16, '\x5a');
  TMC_rc4 plain, withIv;
  plain.Init(key.data(), 40, nullptr);
  withIv.Init(key.data(), 40, iv.data());
  char nothing = 0;
  withIv.Encrypt(&nothing, &nothing, 0);
  EXPECT_EQ(KeyStream(plain, 32), KeyStream(withIv, 32));
}

TEST(Rc4, LifeCycle) {
  InspectableRc4 rc4;
  EXPECT_TRUE(rc4.AllFF());  // a new instance is burnt
  EXPECT_FALSE(rc4.Initialized());

  const Bytes key = FromHex("0102030405");
  rc4.Init(key.data(), 40, nullptr);
  EXPECT_FALSE(rc4.AllFF());
  rc4.Burn();
  EXPECT_TRUE(rc4.AllFF());
  EXPECT_NO_THROW(rc4.Reset());

  char out[3] = {1, 2, 3};
  try {
    rc4.Encrypt("abc", out, 3);
    ADD_FAILURE() << "Encrypt after Burn";
  } catch (const EMC_cipher& e) {
    EXPECT_EQ(e.Message(), kCipherNotInitialized);
  }
  // The refused call must leave the output buffer as it was.
  EXPECT_EQ(std::string(out, 3), std::string("\1\2\3", 3));
  EXPECT_THROW(rc4.EncryptString(""), EMC_cipher);  // Encrypt runs even for no bytes
}

TEST(Rc4, PassphraseKeyIsTheSha1Digest) {
  const Bytes passphrase = "correct horse";
  TMC_rc4 rc4;
  rc4.InitStr(passphrase, ClassOf<TMC_sha1>());
  const Bytes digest = OpenSslDigest("SHA1", passphrase);
  EXPECT_EQ(KeyStream(rc4, 48), OpenSslCipher("RC4", digest, {}, Bytes(48, '\0'), true));
}

}  // namespace
