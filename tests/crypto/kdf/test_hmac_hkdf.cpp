/*
 * Checks HMAC-SHA-256 and the HKDF built on it against the RFC vectors and OpenSSL. Hmac and Hkdf
 * wrap the one-shot library calls, and OpenSslHmac and OpenSslHkdf compute the same values
 * independently, throwing if OpenSSL itself fails so that a broken reference is not mistaken for a
 * mismatch. HMAC is also run through a context fed in pieces, and HKDF is taken to its output
 * limit and one byte beyond it.
 */
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "crypto/exception.h"
#include "crypto/kdf/hkdf_sha256.h"
#include "crypto/kdf/hmac_sha256.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"
#include "tests/support/vectorfile.h"

namespace {

// RFC 4231 and RFC 5869 vectors, and OpenSSL, on every path of SHA-256.
MEMOCRYPT_CPU_PATHS(HmacSha256Vectors, "sha");
MEMOCRYPT_CPU_PATHS(HmacSha256, "sha");
MEMOCRYPT_CPU_PATHS(HkdfSha256Vectors, "sha");
MEMOCRYPT_CPU_PATHS(HkdfSha256, "sha");

Bytes Hmac(const Bytes& key, const Bytes& message) {
  Bytes mac(32, '\0');
  HmacSha256(View(key), View(message), std::span<std::uint8_t, 32>(Data(mac), 32));
  return mac;
}

Bytes OpenSslHmac(const Bytes& key, const Bytes& message) {
  unsigned char mac[32];
  unsigned size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &size))
    throw std::runtime_error("HMAC failed");
  return Bytes(reinterpret_cast<char*>(mac), size);
}

Bytes Hkdf(const Bytes& ikm, const Bytes& salt, const Bytes& info, std::size_t length) {
  Bytes out(length, '\0');
  HkdfSha256(View(ikm), View(salt), View(info), {Data(out), length});
  return out;
}

// The inputs are taken by value because the OSSL_PARAM constructors want non-const pointers. The
// parameters only point at these copies and at digest, so all of them must stay alive and
// unchanged until the derivation is done.
Bytes OpenSslHkdf(Bytes ikm, Bytes salt, Bytes info, std::size_t length) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
  char digest[] = "SHA256";
  // The size 0 for the digest name makes OpenSSL measure the string itself, and the end entry is
  // what terminates the list.
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikm.data(), ikm.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
      OSSL_PARAM_construct_end(),
  };
  Bytes out(length, '\0');
  const bool ok = EVP_KDF_derive(ctx, reinterpret_cast<unsigned char*>(out.data()), length, params) == 1;
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(kdf);
  if (!ok) throw std::runtime_error("EVP_KDF_derive failed");
  return out;
}

class HmacSha256Vectors : public testing::TestWithParam<VectorRecord> {};

// RFC 4231 test cases 1-4, 6 and 7 (keys shorter and longer than the block).
TEST_P(HmacSha256Vectors, Macs) {
  const VectorRecord& v = GetParam();
  EXPECT_EQ(ToHex(Hmac(v.Hex("KEY"), v.Hex("MSG"))), ToHex(v.Hex("MD")));
}

INSTANTIATE_TEST_SUITE_P(Rfc4231, HmacSha256Vectors, testing::ValuesIn(ReadVectors("HMAC/rfc-4231-sha256.txt")),
                         [](const auto& row) { return row.param.Name(); });

// Keys around the block size (hashed above 64 bytes), messages around the block and
// past 64 KiB, messages in pieces, against OpenSSL.
TEST(HmacSha256, MatchesOpenSslAroundTheBlockSize) {
  TestRng rng;
  // Used for keys and messages alike, which makes 225 pairs. SHA-256 padding takes at least 9
  // bytes, so a last block holding 55 message bytes still has room for it, while 56 spill into
  // another block. A 64-byte key is used as it is; one of 65 bytes is hashed first.
  const std::size_t sizes[] = {0, 1, 31, 32, 55, 56, 63, 64, 65, 127, 128, 129, 65535, 65536, 65537};
  for (std::size_t keySize : sizes) {
    for (std::size_t length : sizes) {
      SCOPED_TRACE("key " + std::to_string(keySize) + ", message " + std::to_string(length));
      const Bytes key = rng.Next(keySize), message = rng.Next(length);
      const Bytes expected = OpenSslHmac(key, message);
      ASSERT_EQ(ToHex(Hmac(key, message)), ToHex(expected));
      // The context takes the key once, then the pieces in order; Final comes after the last of
      // them and must give the one-shot result.
      HmacSha256Context context(View(key));
      InPieces(rng, message, 300, [&](const char* p, std::size_t n) {
        context.Update({reinterpret_cast<const std::uint8_t*>(p), n});
      });
      std::uint8_t mac[32];
      context.Final(mac);
      ASSERT_EQ(ToHex(mac, 32), ToHex(expected));
    }
  }
}

class HkdfSha256Vectors : public testing::TestWithParam<VectorRecord> {};

// RFC 5869 A.1-A.3.
TEST_P(HkdfSha256Vectors, Derives) {
  const VectorRecord& v = GetParam();
  EXPECT_EQ(ToHex(Hkdf(v.Hex("IKM"), v.Hex("SALT"), v.Hex("INFO"), v.Number("L"))), ToHex(v.Hex("OKM")));
}

INSTANTIATE_TEST_SUITE_P(Rfc5869, HkdfSha256Vectors,
                         testing::ValuesIn(ReadVectors("KDF/rfc-5869-HKDF-SHA256.txt")),
                         [](const auto& row) { return row.param.Name(); });

// Every length up to the most of 255 blocks, with and without salt and info.
TEST(HkdfSha256, MatchesOpenSslUpToTheLongestOutput) {
  TestRng rng;
  // HKDF numbers its 32-byte blocks with a single byte starting at 1, so 255 * 32 = 8160 bytes is
  // the most it can give. Lengths such as 33 and 8159 use only part of their last block.
  const std::size_t lengths[] = {1, 31, 32, 33, 63, 64, 65, 1000, 255 * 32 - 1, 255 * 32};
  for (std::size_t length : lengths) {
    // The salt is the HMAC key of the extract step: an empty one acts as zero bytes, and one of
    // 100 bytes is longer than the 64-byte block, so it is hashed first.
    for (std::size_t salt : {0u, 16u, 100u}) {
      SCOPED_TRACE("length " + std::to_string(length) + ", salt " + std::to_string(salt));
      const Bytes ikm = rng.Next(rng.Below(80) + 1), s = rng.Next(salt), info = rng.Next(rng.Below(40));
      ASSERT_EQ(ToHex(Hkdf(ikm, s, info, length)), ToHex(OpenSslHkdf(ikm, s, info, length)));
    }
  }
  EXPECT_EQ(Hkdf("ikm", "", "", 0), "");
}

TEST(HkdfSha256, RefusesMoreThan255Blocks) {
  // At 8161 bytes a 256th block would be needed. The 0x55 filling shows that the refusal comes
  // before anything is written to the output.
  Bytes out(255 * 32 + 1, '\x55');
  EXPECT_THROW(HkdfSha256(View(Bytes("ikm")), {}, {}, {Data(out), out.size()}), Exception);
  EXPECT_EQ(out, Bytes(out.size(), '\x55'));
}

TEST(HmacSha256, SelfTestsPass) {
  EXPECT_TRUE(HmacSha256SelfTest());
  EXPECT_TRUE(HkdfSha256SelfTest());
}

}  // namespace
