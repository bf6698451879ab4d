/*
 * Checks scrypt and PBKDF2-HMAC-SHA256 against published vectors and against OpenSSL run on the
 * same inputs. Derive and OpenSslScrypt take the same arguments, so their results can be compared
 * directly as hex. Rfc7914 splits the vector file by the size of N, and the quick suite and the
 * slow test then apply the same check to separate sets of records. The remaining tests cover
 * refused parameters, progress calls and cancellation, with the output buffer filled beforehand so
 * that a stray write shows up.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/exception.h"
#include "crypto/kdf/pbkdf2_sha256.h"
#include "crypto/kdf/scrypt.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"
#include "tests/support/vectorfile.h"

namespace {

// RFC 7914 vectors, and OpenSSL, on every path of SHA-256 (Salsa20/8 has one).
MEMOCRYPT_CPU_PATHS(ScryptVectors, "sha");
MEMOCRYPT_CPU_PATHS(Scrypt, "sha");
MEMOCRYPT_CPU_PATHS(Pbkdf2HmacSha256, "sha");

Bytes Derive(const Bytes& password, const Bytes& salt, unsigned log2N, unsigned r, unsigned p, std::size_t length,
             const ScryptProgress& progress = {}) {
  Bytes out(length, '\0');
  Scrypt(View(password), View(salt), log2N, r, p, {Data(out), length}, progress);
  return out;
}

Bytes OpenSslScrypt(const Bytes& password, const Bytes& salt, unsigned log2N, unsigned r, unsigned p,
                    std::size_t length) {
  Bytes out(length, '\0');
  // The 0 selects OpenSSL's default memory limit, above which the call fails and this helper
  // throws. The largest shape used here, log2N 12 with r 16, needs 128 * 16 * 4096 bytes = 8 MiB.
  if (!EVP_PBE_scrypt(password.data(), password.size(), reinterpret_cast<const unsigned char*>(salt.data()),
                      salt.size(), std::uint64_t{1} << log2N, r, p, 0, reinterpret_cast<unsigned char*>(out.data()),
                      length))
    throw std::runtime_error("EVP_PBE_scrypt failed");
  return out;
}

// Counts up to the smallest power of two that is not below n: 16384 gives 14, 5 would give 3, and
// 0 or 1 gives 0. n must not exceed 2^63, or the shift would reach the width of the type.
unsigned Log2(std::uint64_t n) {
  unsigned log = 0;
  while ((std::uint64_t{1} << log) < n) ++log;
  return log;
}

void ExpectVector(const VectorRecord& v) {
  EXPECT_EQ(ToHex(Derive(v.Text("PASSWORD"), v.Text("SALT"), Log2(v.Number("N")),
                         static_cast<unsigned>(v.Number("R")), static_cast<unsigned>(v.Number("P")),
                         v.Number("LENGTH"))),
            ToHex(v.Hex("DERIVED_KEY")));
}

// RFC 7914 section 12. The last one (N = 2^20, 1 GiB) is in the slow set.
std::vector<VectorRecord> Rfc7914(bool large) {
  std::vector<VectorRecord> chosen;
  for (VectorRecord& v : ReadVectors("KDF/scrypt.txt"))
    if ((v.Number("N") > (1u << 14)) == large) chosen.push_back(std::move(v));
  return chosen;
}

class ScryptVectors : public testing::TestWithParam<VectorRecord> {};

TEST_P(ScryptVectors, Derives) { ExpectVector(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rfc7914, ScryptVectors, testing::ValuesIn(Rfc7914(false)),
                         [](const auto& row) { return row.param.Name(); });

TEST(ScryptSlow, LargestRfc7914Vector) {
  const std::vector<VectorRecord> large = Rfc7914(true);
  // An empty list would let the loop below pass without checking a vector.
  ASSERT_FALSE(large.empty());
  for (const VectorRecord& v : large) ExpectVector(v);
}

// Random passwords, salts and shapes against OpenSSL, r = 1 (where BlockMix's halves
// are single blocks) and lengths past one PBKDF2 block included.
TEST(Scrypt, MatchesOpenSslForRandomParameters) {
  TestRng rng;
  struct Shape {
    unsigned log2N, r, p;
  } shapes[] = {{1, 1, 1}, {2, 1, 3}, {4, 2, 1}, {8, 1, 2}, {10, 8, 1}, {7, 3, 5}, {12, 16, 1}, {5, 32, 2}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE("log2N " + std::to_string(s.log2N) + ", r " + std::to_string(s.r) + ", p " + std::to_string(s.p));
    // Lengths start at 0, so empty inputs can occur, and passwords can pass 64 bytes, the point
    // where HMAC-SHA256 hashes its key first.
    const Bytes password = rng.Next(rng.Below(70)), salt = rng.Next(rng.Below(40));
    const std::size_t length = 1 + rng.Below(100);
    ASSERT_EQ(ToHex(Derive(password, salt, s.log2N, s.r, s.p, length)),
              ToHex(OpenSslScrypt(password, salt, s.log2N, s.r, s.p, length)));
  }
}

TEST(Pbkdf2HmacSha256, MatchesOpenSsl) {
  TestRng rng;
  for (std::uint64_t iterations : {1u, 2u, 3u, 1000u}) {
    // PBKDF2 output comes in 32-byte blocks here: 1 cuts the first short, 33 just starts a second,
    // and 100 takes three full blocks and 4 bytes of a fourth.
    for (std::size_t length : {1u, 32u, 33u, 64u, 100u}) {
      const Bytes password = rng.Next(rng.Below(100)), salt = rng.Next(rng.Below(100));
      Bytes ours(length, '\0'), theirs(length, '\0');
      Pbkdf2HmacSha256(View(password), View(salt), iterations, {Data(ours), length});
      ASSERT_TRUE(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                                    reinterpret_cast<const unsigned char*>(salt.data()),
                                    static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                                    static_cast<int>(length), reinterpret_cast<unsigned char*>(theirs.data())));
      ASSERT_EQ(ToHex(ours), ToHex(theirs)) << iterations << " iterations, " << length << " bytes";
    }
  }
  Bytes out(32, '\0');
  EXPECT_THROW(Pbkdf2HmacSha256({}, {}, 0, {Data(out), out.size()}), Exception);
}

// Parameters the RFC rules out, and memory beyond any machine, throw before anything
// is written.
TEST(Scrypt, RefusesParametersOutOfRange) {
  // The last two rows guard the size arithmetic: 2^64 does not fit in 64 bits, and 128 * r * N for
  // log2N 60 and r 8 is 2^70.
  struct Case {
    const char* what;
    unsigned log2N, r, p;
    std::size_t length;
  } cases[] = {
      {"N = 1", 0, 8, 1, 32},
      {"r = 0", 10, 0, 1, 32},
      {"p = 0", 10, 8, 0, 32},
      {"N = 2^16 with r = 1 (N must be below 2^(16 r))", 16, 1, 1, 32},
      {"r p = 2^30", 10, 1u << 15, 1u << 15, 32},
      {"no output", 10, 8, 1, 0},
      {"N = 2^64", 64, 8, 1, 32},
      {"memory beyond any machine", 60, 8, 1, 32},
  };
  for (const Case& c : cases) {
    Bytes out(c.length, '\x55');
    EXPECT_THROW(Scrypt({}, {}, c.log2N, c.r, c.p, {Data(out), c.length}), Exception) << c.what;
    EXPECT_EQ(out, Bytes(c.length, '\x55')) << c.what;
  }
  // The accepted side of the bound on N: 16 r is 16, so 2^15 is the largest power of two below
  // 2^16.
  EXPECT_EQ(Derive("p", "s", 15, 1, 1, 8).size(), 8u) << "N = 2^15 with r = 1 is allowed";
}

// Progress runs from 0 to its total through both loops of every ROMix; a false
// answer stops the derivation with EAbort and leaves the output as it was.
TEST(Scrypt, ReportsProgressAndCancels) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  const Bytes expected = Derive("pw", "salt", 12, 8, 2, 32);
  EXPECT_EQ(Derive("pw", "salt", 12, 8, 2, 32, [&](std::uint64_t done, std::uint64_t total) {
              calls.emplace_back(done, total);
              return true;
            }),
            expected);
  ASSERT_GE(calls.size(), 4u);
  // The total counts both loops of N steps for each of the p blocks: 2 * 4096 * 2 = 16384.
  EXPECT_EQ(calls.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{2 * 4096 * 2}));
  EXPECT_EQ(calls.back(), std::make_pair(std::uint64_t{2 * 4096 * 2}, std::uint64_t{2 * 4096 * 2}));
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i].first, calls[i - 1].first);

  // Cancels at the first call, midway and at the last call. The last one has done equal to total,
  // so the output may be written only after that call has returned true.
  for (std::size_t stopAt : {std::size_t{0}, calls.size() / 2, calls.size() - 1}) {
    std::size_t seen = 0;
    Bytes out(32, '\x55');
    EXPECT_THROW(Scrypt(View(Bytes("pw")), View(Bytes("salt")), 12, 8, 2, {Data(out), 32},
                        [&](std::uint64_t, std::uint64_t) { return seen++ < stopAt; }),
                 EAbort)
        << stopAt;
    // The callback accepts stopAt calls and refuses the next, so this count also shows that it is
    // not called again after refusing.
    EXPECT_EQ(seen, stopAt + 1);
    EXPECT_EQ(out, Bytes(32, '\x55'));
  }
}

TEST(Scrypt, SelfTestPasses) { EXPECT_TRUE(ScryptSelfTest()); }

}  // namespace
