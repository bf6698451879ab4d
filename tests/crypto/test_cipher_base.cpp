/*
 * Tests how a cipher is keyed, burnt and driven through its string and stream helpers, with a
 * plain XOR cipher in place of a real algorithm. RecordingCipher notes in the shared journal what
 * its Init, Burn and Encrypt calls saw, and the tests read the journal afterwards, even once the
 * cipher is gone. The fixture clears the journal before each test; a test that cares only about
 * later burns also zeroes the count itself. Two failing hashes drive the error path of InitStr.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "crypto/mcconst.h"
#include "crypto/mccore.h"
#include "crypto/algorithms/mcsha1.h"
#include "crypto/algorithms/mcsha256.h"
#include "tests/support/testutil.h"

namespace {

// Everything the test ciphers saw, kept outside them so it survives their destruction.
struct Journal {
  int burns = 0;
  std::vector<std::uint32_t> encryptSizes;
  Bytes lastKey;
  std::uint32_t lastKeySize = 0;
};
Journal journal;

// A cipher with a chosen maximum key size that XORs with 0x5A and records its calls.
template <std::int32_t MaxBits>
class RecordingCipher : public TMC_cipher {
 public:
  using TMC_cipher::TMC_cipher;
  ~RecordingCipher() override {
    // Burn has to be called here: once the base destructor runs, a virtual call no longer reaches
    // this class, and the burn would go uncounted.
    if (Initialized()) Burn();
  }
  static std::int32_t GetMaxKeySize() { return MaxBits; }
  TMC_cipherclass ClassType() const override { return ClassOf<RecordingCipher>(); }

  void Init(const void* key, std::uint32_t size, const void* iv) override {
    // The base comes first because it throws on a bad size, so the journal keeps only accepted
    // keys.
    TMC_cipher::Init(key, size, iv);
    // The size is in bits: 128 copies 16 bytes, and 132 also copies 16, dropping the odd 4 bits.
    journal.lastKey.assign(static_cast<const char*>(key), size / 8);
    journal.lastKeySize = size;
  }
  void Burn() override {
    ++journal.burns;
    TMC_cipher::Burn();
  }
  void Encrypt(const void* in, void* out, std::uint32_t size) override {
    // Noted before the loop, so a call with size 0 leaves an entry too.
    journal.encryptSizes.push_back(size);
    for (std::uint32_t i = 0; i < size; ++i)
      static_cast<std::uint8_t*>(out)[i] = static_cast<const std::uint8_t*>(in)[i] ^ 0x5A;
  }
  // XOR with a constant undoes itself. Decryption therefore adds to encryptSizes as well.
  void Decrypt(const void* in, void* out, std::uint32_t size) override { Encrypt(in, out, size); }
};
using Cipher256 = RecordingCipher<256>;

// Hashes that fail in the two ways InitStr must turn into its one message.
class ThrowingHash : public TMC_hash {
 public:
  using TMC_hash::TMC_hash;
  // A usable size, so the failure can come only from Update.
  static std::int32_t GetHashSize() { return 256; }
  TMC_hashclass ClassType() const override { return ClassOf<ThrowingHash>(); }
  void Update(const void*, std::uint32_t) override { throw std::runtime_error("inner failure"); }
};
class EmptyDigestHash : public TMC_hash {  // a zero-bit digest gives a rejected key size
 public:
  using TMC_hash::TMC_hash;
  static std::int32_t GetHashSize() { return 0; }
  TMC_hashclass ClassType() const override { return ClassOf<EmptyDigestHash>(); }
};

class CipherBase : public testing::Test {
 protected:
  void SetUp() override { journal = Journal{}; }
  // 256 bytes is well past the 32 that Cipher256 accepts at most, so copying the key into the
  // journal stays inside this buffer.
  const Bytes key_ = Bytes(256, '\x11');
};

TEST_F(CipherBase, KeySizeRule) {
  struct Case {
    std::uint32_t bits;
    bool accepted;
  };
  // 130 is within the maximum but not a multiple of 4, while 132 is 33 * 4. 260 is a multiple but
  // exceeds 256. 0xFFFFFFFC is also a multiple of 4 and would be -4 if compared as signed,
  // slipping under the maximum.
  const Case cases[] = {{0, false}, {130, false}, {132, true}, {4, true}, {256, true}, {260, false}, {0xFFFFFFFC, false}};
  for (const Case& c : cases) {
    Cipher256 cipher;
    if (c.accepted) {
      EXPECT_NO_THROW(cipher.Init(key_.data(), c.bits, nullptr)) << c.bits;
    } else {
      try {
        cipher.Init(key_.data(), c.bits, nullptr);
        ADD_FAILURE() << c.bits << " accepted";
      } catch (const EMC_cipher& e) {
        EXPECT_EQ(e.Message(), kInvalidKeySize);
      }
    }
    EXPECT_EQ(cipher.Initialized(), c.accepted) << c.bits;
  }
  // A class that keeps the base's -1 maximum accepts any multiple of 4 as unsigned.
  TMC_cipher base;
  // As unsigned, -1 is 0xFFFFFFFF, 3 above this size.
  EXPECT_NO_THROW(base.Init(key_.data(), 0xFFFFFFFC, nullptr));
}

TEST_F(CipherBase, InitBurnsBeforeItChecks) {
  Cipher256 cipher;
  cipher.Init(key_.data(), 128, nullptr);
  // Leaves only the burn made by the failing call below to be counted.
  journal.burns = 0;
  EXPECT_THROW(cipher.Init(key_.data(), 130, nullptr), EMC_cipher);
  EXPECT_EQ(journal.burns, 1);
  EXPECT_FALSE(cipher.Initialized());  // not left keyed with the previous key
}

TEST_F(CipherBase, DestructionBurnsOnlyAnInitialisedCipher) {
  { Cipher256 idle; }
  // The idle cipher's scope has already closed, so its destructor has run.
  EXPECT_EQ(journal.burns, 0);
  {
    Cipher256 keyed;
    keyed.Init(key_.data(), 128, nullptr);
  }
  EXPECT_EQ(journal.burns, 1);
}

TEST_F(CipherBase, InitStrKeysWithTheDigestCutToTheMaximum) {
  struct Case {
    TMC_cipher* cipher;
    TMC_hashclass hash;
    const char* digest;
    // The smaller of the digest size and the cipher's maximum: 256 cut to 128, 160 left whole
    // under 2048, and 256 meeting 256.
    std::uint32_t bits;
  };
  RecordingCipher<128> small;
  RecordingCipher<2048> large;
  Cipher256 exact;
  const Bytes password = "pass word";
  const Case cases[] = {
      {&small, ClassOf<TMC_sha256>(), "SHA256", 128},
      {&large, ClassOf<TMC_sha1>(), "SHA1", 160},
      {&exact, ClassOf<TMC_sha256>(), "SHA256", 256},
  };
  for (const Case& c : cases) {
    c.cipher->InitStr(password, c.hash);
    EXPECT_TRUE(c.cipher->Initialized());
    EXPECT_EQ(journal.lastKeySize, c.bits);
    // The key is the front of the digest: for 128 bits, its first 16 bytes of 32.
    EXPECT_EQ(ToHex(journal.lastKey), ToHex(OpenSslDigest(c.digest, password).substr(0, c.bits / 8)));
    EXPECT_EQ(c.cipher->ComponentCount(), 0);  // the temporary hash is gone
  }
}

TEST_F(CipherBase, InitStrWithAnEmptyPasswordAndOnAKeyedCipher) {
  Cipher256 cipher;
  // An empty password is hashed like any other rather than refused.
  cipher.InitStr("", ClassOf<TMC_sha256>());
  EXPECT_EQ(ToHex(journal.lastKey), ToHex(OpenSslDigest("SHA256", "")));

  journal.burns = 0;
  cipher.InitStr("again", ClassOf<TMC_sha256>());
  // Keying again clears the old key exactly once.
  EXPECT_EQ(journal.burns, 1);
  EXPECT_EQ(ToHex(journal.lastKey), ToHex(OpenSslDigest("SHA256", "again")));
}

TEST_F(CipherBase, EveryInitStrFailureSurfacesAsOneMessage) {
  for (TMC_hashclass hash : {ClassOf<ThrowingHash>(), ClassOf<EmptyDigestHash>(), ClassOf<TMC_hash>()}) {
    Cipher256 cipher;
    // Keyed first, so the check after the failure shows that the old key was dropped as well.
    cipher.Init(key_.data(), 128, nullptr);
    try {
      cipher.InitStr("pw", hash);
      ADD_FAILURE() << "InitStr succeeded";
    } catch (const EMC_cipher& e) {
      EXPECT_EQ(e.Message(), kHashDigestMemory);
    }
    EXPECT_FALSE(cipher.Initialized());
    EXPECT_EQ(cipher.ComponentCount(), 0);  // the hash is released on failure too
  }
}

TEST_F(CipherBase, StringHelpersFrameOneCallInBase64) {
  Cipher256 cipher;
  EXPECT_EQ(cipher.EncryptString(""), "");
  EXPECT_EQ(journal.encryptSizes, std::vector<std::uint32_t>{0});  // called even for no bytes

  for (const char* text : {"a", "ab", "abc", "abcd"}) {
    const std::string framed = cipher.EncryptString(text);
    // Base64 writes 4 characters for each started group of 3 bytes, so "abc" gives 4 and "abcd"
    // gives 8.
    EXPECT_EQ(framed.size(), std::string(text).size() < 4 ? 4u : 8u);
    EXPECT_EQ(cipher.DecryptString(framed), text);
  }
  // Only whole groups of four are decoded.
  EXPECT_EQ(cipher.DecryptString(cipher.EncryptString("abc") + "xy"), "abc");
}

TEST_F(CipherBase, StreamHelpersWorkInPiecesOf8192) {
  struct Case {
    std::uint32_t size;
    std::vector<std::int32_t> requests;
  };
  // 20000 splits into 8192 + 8192 + 3616. A size of 0 makes no read request.
  const Case cases[] = {{0, {}}, {8192, {8192}}, {8193, {8192, 1}}, {20000, {8192, 8192, 3616}}};
  TestRng rng;
  for (const Case& c : cases) {
    Cipher256 cipher;
    MemoryStream in(rng.Next(c.size)), out;
    EXPECT_EQ(cipher.EncryptStream(in, out, c.size), c.size);
    EXPECT_EQ(in.readRequests, c.requests);
    ASSERT_EQ(out.data.size(), c.size);
    MemoryStream back;
    MemoryStream cipherText(out.data);
    EXPECT_EQ(cipher.DecryptStream(cipherText, back, c.size), c.size);
    EXPECT_EQ(back.data, in.data);

    // Hashing a stream must split its reads in the same way as encryption.
    TMC_sha256 hash;
    MemoryStream source(in.data);
    hash.Init();
    hash.UpdateStream(source, c.size);
    EXPECT_EQ(source.readRequests, c.requests);
  }
}

TEST_F(CipherBase, ShortReadsKeepRequestingAndWriteOnlyWhatWasRead) {
  Cipher256 cipher;
  MemoryStream in(Bytes(1500, 'x')), out;
  in.maxRead = 1000;  // the stream holds less than asked and gives at most 1000 per read
  EXPECT_EQ(cipher.EncryptStream(in, out, 20000), 1500u);
  // The amount left falls by what was asked for, not by what arrived: 20000 - 8192 - 8192 = 3616,
  // although the first read gave only 1000 bytes.
  EXPECT_EQ(in.readRequests, (std::vector<std::int32_t>{8192, 8192, 3616}));
  // The reads yield 1000, 500 and then nothing, and the empty one is still passed on as a write of
  // 0.
  EXPECT_EQ(out.writeRequests, (std::vector<std::int32_t>{1000, 500, 0}));
  EXPECT_EQ(out.data, Bytes(1500, 'x' ^ 0x5A));
}

TEST(XorBlock, XorsAndIgnoresAnEmptySize) {
  std::uint8_t target[3] = {0x0F, 0xF0, 0xAA};
  const std::uint8_t source[3] = {0xFF, 0xFF, 0xFF};
  XorBlock(target, source, 0);
  EXPECT_EQ(ToHex(target, 3), "0ff0aa");
  // Only two bytes change: 0F ^ FF = F0 and F0 ^ FF = 0F, while AA stays.
  XorBlock(target, source, 2);
  EXPECT_EQ(ToHex(target, 3), "f00faa");
}

}  // namespace
