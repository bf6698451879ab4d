/*
 * Checks the ChaCha20-Poly1305 AEAD against published vectors, OpenSSL and deliberate tampering.
 * Seal and Open wrap the two library calls so that a test can compare hex strings, and Open folds
 * its outcome into one value: the plain text, or "refused" once the output has been checked for
 * zeros. A sealed text is the cipher text followed by its 16-byte tag, and OpenSslSeal builds the
 * same layout so the two compare directly. The random test calls the library itself, because it
 * needs input and output in one buffer.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "crypto/algorithms/chacha20poly1305.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"
#include "tests/support/vectorfile.h"

namespace {

// The AEAD's vectors, OpenSSL and the refusals on every path of both its halves.
MEMOCRYPT_CPU_PATHS(ChaCha20Poly1305Vectors, "chacha20", "poly1305");
MEMOCRYPT_CPU_PATHS(ChaCha20Poly1305, "chacha20", "poly1305");

Bytes Seal(const Bytes& key, const Bytes& nonce, const Bytes& aad, const Bytes& plain) {
  Bytes sealed(plain.size() + 16, '\0');
  ChaCha20Poly1305Seal(Fixed<32>(key), Fixed<12>(nonce), View(aad), View(plain), Data(sealed));
  return sealed;
}

// What Open wrote, or "refused" after checking that it zeroed its output.
std::string Open(const Bytes& key, const Bytes& nonce, const Bytes& aad, const Bytes& sealed) {
  // The size is unsigned, so a text shorter than the tag gets an empty buffer instead of a wrapped
  // size: 116 bytes give 100, 15 bytes give 0. The 0xAA filling makes an output that was left
  // untouched differ from one that was zeroed.
  Bytes out(sealed.size() < 16 ? 0 : sealed.size() - 16, '\xAA');
  if (ChaCha20Poly1305Open(Fixed<32>(key), Fixed<12>(nonce), View(aad), View(sealed), Data(out))) return ToHex(out);
  EXPECT_EQ(out, Bytes(out.size(), '\0')) << "a refused text leaves plain text behind";
  return "refused";
}

Bytes OpenSslSeal(const Bytes& key, const Bytes& nonce, const Bytes& aad, const Bytes& plain) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const auto u = [](const Bytes& b) { return reinterpret_cast<const unsigned char*>(b.data()); };
  Bytes out(plain.size() + 16, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int n = 0, m = 0;
  // The chain stops at the first call that fails. The additional data goes in first, with a null
  // output; the second update then overwrites n with the count of cipher bytes, so Final continues
  // at o + n. The tag can be fetched only after Final.
  const bool ok = EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, u(key), u(nonce)) &&
                  EVP_EncryptUpdate(ctx, nullptr, &n, u(aad), static_cast<int>(aad.size())) &&
                  EVP_EncryptUpdate(ctx, o, &n, u(plain), static_cast<int>(plain.size())) &&
                  EVP_EncryptFinal_ex(ctx, o + n, &m) &&
                  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, o + plain.size());
  // Freed before the throw, so a failure does not leak the context.
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw std::runtime_error("OpenSSL ChaCha20-Poly1305 failed");
  return out;
}

class ChaCha20Poly1305Vectors : public testing::TestWithParam<VectorRecord> {};

// BoringSSL's and OpenSSL's vectors (RFC 7539 2.8.2 among them, and paddings of every
// length); a record with a Result is one that must be refused.
TEST_P(ChaCha20Poly1305Vectors, SealsAndOpens) {
  const VectorRecord& v = GetParam();
  const bool boring = v.Has("IN");
  const Bytes key = v.Hex("KEY"), nonce = v.Hex(boring ? "NONCE" : "IV"), aad = v.Hex(boring ? "AD" : "AAD");
  const Bytes plain = v.Hex(boring ? "IN" : "PLAINTEXT");
  const Bytes sealed = v.Hex(boring ? "CT" : "CIPHERTEXT") + v.Hex("TAG");
  if (v.Has("RESULT")) {
    // Such a record ends here, as its cipher text and tag need not be what sealing the plain text
    // gives.
    EXPECT_EQ(Open(key, nonce, aad, sealed), "refused");
    return;
  }
  EXPECT_EQ(ToHex(Seal(key, nonce, aad, plain)), ToHex(sealed));
  EXPECT_EQ(Open(key, nonce, aad, sealed), ToHex(plain));
}

std::vector<VectorRecord> AeadVectors() {
  std::vector<VectorRecord> all = ReadVectors("ciphers/ChaCha20Poly1305/boringssl.txt");
  for (VectorRecord& r : ReadVectors("ciphers/ChaCha20Poly1305/openssl.txt")) all.push_back(std::move(r));
  return all;
}

INSTANTIATE_TEST_SUITE_P(Files, ChaCha20Poly1305Vectors, testing::ValuesIn(AeadVectors()),
                         [](const auto& row) { return row.param.Name(); });

// Random texts and additional data against OpenSSL, sealed in place and opened again.
TEST(ChaCha20Poly1305, MatchesOpenSslAndOpensWhatItSeals) {
  TestRng rng;
  std::vector<std::size_t> lengths = {0, 1, 15, 16, 17, 63, 64, 65, 1023, 1024, 1025, 65535, 65536, 65537};
  for (int i = 0; i < 16; ++i) lengths.push_back(rng.Below(70000));
  for (std::size_t length : lengths) {
    SCOPED_TRACE("length " + std::to_string(length));
    const Bytes key = rng.Next(32), nonce = rng.Next(12), aad = rng.Next(rng.Below(70)), plain = rng.Next(length);
    const Bytes expected = OpenSslSeal(key, nonce, aad, plain);
    Bytes work = plain + Bytes(16, '\0');
    // The plain text view and the output start at the same address; the explicit length keeps the
    // 16 spare bytes, which are room for the tag, out of the text.
    ChaCha20Poly1305Seal(Fixed<32>(key), Fixed<12>(nonce), View(aad), {Data(work), length}, Data(work));
    ASSERT_EQ(ToHex(work), ToHex(expected));
    ASSERT_TRUE(ChaCha20Poly1305Open(Fixed<32>(key), Fixed<12>(nonce), View(aad), View(work), Data(work)));
    ASSERT_EQ(ToHex(work.substr(0, length)), ToHex(plain));
  }
}

// Every change to what was sealed is refused, and the output is zeroed.
TEST(ChaCha20Poly1305, RefusesEveryAlteration) {
  TestRng rng;
  const Bytes key = rng.Next(32), nonce = rng.Next(12), aad = rng.Next(20), plain = rng.Next(100);
  const Bytes sealed = Seal(key, nonce, aad, plain);
  // Unaltered, the text must open; otherwise the refusals below would prove nothing.
  ASSERT_EQ(Open(key, nonce, aad, sealed), ToHex(plain));

  const auto flipped = [](Bytes b, std::size_t at) {
    b[at] ^= 1;
    return b;
  };
  // The 100 bytes of plain text seal to 116, so index 115 is the tag's last byte and index 0 the
  // first of the cipher text. Texts of 16 bytes or fewer leave Open with an empty buffer, so those
  // cases test the refusal alone.
  struct Case {
    const char* what;
    Bytes key, nonce, aad, sealed;
  } cases[] = {
      {"a bit of the tag", key, nonce, aad, flipped(sealed, sealed.size() - 1)},
      {"a bit of the cipher text", key, nonce, aad, flipped(sealed, 0)},
      {"a bit of the additional data", key, nonce, flipped(aad, 19), sealed},
      {"no additional data", key, nonce, "", sealed},
      {"another nonce", key, flipped(nonce, 11), aad, sealed},
      {"another key", flipped(key, 31), nonce, aad, sealed},
      {"the last byte cut", key, nonce, aad, sealed.substr(0, sealed.size() - 1)},
      {"the first byte cut", key, nonce, aad, sealed.substr(1)},
      {"only the tag", key, nonce, aad, sealed.substr(sealed.size() - 16)},
      {"shorter than a tag", key, nonce, aad, sealed.substr(0, 15)},
      {"nothing", key, nonce, aad, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Open(c.key, c.nonce, c.aad, c.sealed), "refused") << c.what;
}

TEST(ChaCha20Poly1305, SelfTestPasses) { EXPECT_TRUE(ChaCha20Poly1305SelfTest()); }

}  // namespace
