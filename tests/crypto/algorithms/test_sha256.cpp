#include "crypto/algorithms/mcsha256.h"

#include "tests/crypto/algorithms/hash_suite.h"

namespace {

struct Sha256Traits {
  using Hash = TMC_sha256;
  static constexpr std::int32_t kId = 28;
  static constexpr const char* kAlgorithm = "SHA256";
  static constexpr std::int32_t kHashSize = 256;
  static constexpr const char* kOpenSslName = "SHA256";
  // FIPS 180-2 Appendix B.1 to B.3 (the examples NIST keeps publishing for FIPS 180-4);
  // the empty message from NIST CAVP SHAVS, SHA256ShortMsg.rsp, Len = 0.
  static constexpr HashVector kVectors[] = {
      {"empty", "", 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"56 bytes", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"one million a", "a", 1000000, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Sha256, HashAlgorithmTest, Sha256Traits);
