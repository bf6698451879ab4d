#include "crypto/algorithms/mcsha1.h"

#include "tests/crypto/algorithms/hash_suite.h"

namespace {

struct Sha1Traits {
  using Hash = TMC_sha1;
  static constexpr std::int32_t kId = 2;
  static constexpr const char* kAlgorithm = "SHA1";
  static constexpr std::int32_t kHashSize = 160;
  static constexpr const char* kOpenSslName = "SHA1";
  // FIPS 180-2 Appendix A.1 to A.3 (the examples NIST keeps publishing for FIPS 180-4);
  // the empty message from NIST CAVP SHAVS, SHA1ShortMsg.rsp, Len = 0.
  static constexpr HashVector kVectors[] = {
      {"empty", "", 0, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"56 bytes", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"one million a", "a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Sha1, HashAlgorithmTest, Sha1Traits);
