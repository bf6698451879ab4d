#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "crypto/mcconst.h"
#include "crypto/algorithms/mcrijndael.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"

namespace {

// FIPS-197 vectors, and OpenSSL, on every path of AES.
MEMOCRYPT_CPU_PATHS(RijndaelKnownAnswer, "aes");
MEMOCRYPT_CPU_PATHS(Rijndael, "aes");
MEMOCRYPT_CPU_PATHS(RijndaelShortKeys, "aes");

// Opens the key schedule and the vectors to the tests.
class InspectableRijndael : public TMC_rijndael {
 public:
  using TMC_rijndael::TMC_rijndael;
  using TMC_rijndael::ChainVector;
  using TMC_rijndael::DecRoundKeys;
  using TMC_rijndael::EncRoundKeys;
  using TMC_rijndael::RoundCount;
  using TMC_rijndael::StartVector;
};

void Init(TMC_rijndael& aes, const Bytes& key, std::uint32_t bits) { aes.Init(key.data(), bits, nullptr); }

Bytes Ecb(TMC_rijndael& aes, const Bytes& in, bool encrypt) {
  Bytes out(in.size(), '\0');
  for (std::size_t i = 0; i < in.size(); i += 16)
    encrypt ? aes.EncryptECB(in.data() + i, out.data() + i) : aes.DecryptECB(in.data() + i, out.data() + i);
  return out;
}

void ExpectBurnt(const InspectableRijndael& aes) {
  EXPECT_FALSE(aes.Initialized());
  EXPECT_EQ(aes.RoundCount, 0u);
  EXPECT_EQ(ToHex(aes.EncRoundKeys, sizeof aes.EncRoundKeys), std::string(2 * 480, '0'));
  EXPECT_EQ(ToHex(aes.DecRoundKeys, sizeof aes.DecRoundKeys), std::string(2 * 480, '0'));
  EXPECT_EQ(ToHex(aes.StartVector, 16), std::string(32, 'f'));
  EXPECT_EQ(ToHex(aes.ChainVector, 16), std::string(32, 'f'));
}

// ---- Known answers ----

struct KnownAnswer {
  const char* name;
  const char* key;
  const char* plain;
  const char* cipher;
  std::uint32_t rounds;
};
void PrintTo(const KnownAnswer& v, std::ostream* os) { *os << v.name; }

// FIPS-197 Appendix C.1 (AES-128), C.2 (AES-192), C.3 (AES-256).
const KnownAnswer kFips197[] = {
    {"C1_Aes128", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
    {"C2_Aes192", "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
    {"C3_Aes256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089", 14},
};

class RijndaelKnownAnswer : public testing::TestWithParam<KnownAnswer> {};

TEST_P(RijndaelKnownAnswer, EncryptsAndDecryptsBetweenBuffersAndInPlace) {
  const KnownAnswer& v = GetParam();
  const Bytes key = FromHex(v.key), plain = FromHex(v.plain), cipher = FromHex(v.cipher);
  InspectableRijndael aes;
  Init(aes, key, static_cast<std::uint32_t>(8 * key.size()));
  EXPECT_EQ(aes.RoundCount, v.rounds);

  Bytes out(16, '\0');
  aes.EncryptECB(plain.data(), out.data());
  EXPECT_EQ(ToHex(out), v.cipher);
  aes.DecryptECB(cipher.data(), out.data());
  EXPECT_EQ(ToHex(out), v.plain);

  Bytes work = plain;
  aes.EncryptECB(work.data(), work.data());
  EXPECT_EQ(ToHex(work), v.cipher);
  aes.DecryptECB(work.data(), work.data());
  EXPECT_EQ(ToHex(work), v.plain);
}

INSTANTIATE_TEST_SUITE_P(Fips197, RijndaelKnownAnswer, testing::ValuesIn(kFips197),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Rijndael, SelfTestPasses) {
  EXPECT_TRUE(TMC_rijndael::SelfTest());
  EXPECT_TRUE(ClassOf<TMC_rijndael>()->SelfTest());
}

// Random keys and blocks against OpenSSL, at odd buffer offsets so that no load or
// store may assume alignment.
TEST(Rijndael, MatchesOpenSslForRandomKeysAndBlocks) {
  TestRng rng;
  for (std::uint32_t bits : {128u, 192u, 256u}) {
    const std::string name = "AES-" + std::to_string(bits) + "-ECB";
    for (int trial = 0; trial < 8; ++trial) {
      SCOPED_TRACE(name + ", trial " + std::to_string(trial));
      const Bytes key = rng.Next(bits / 8);
      const Bytes plain = rng.Next(16 * 16);
      TMC_rijndael aes;
      Init(aes, key, bits);
      Bytes in = "x" + plain, out(in.size(), '\0');
      for (std::size_t i = 1; i < in.size(); i += 16) aes.EncryptECB(in.data() + i, out.data() + i);
      const Bytes cipher = out.substr(1);
      ASSERT_EQ(ToHex(cipher), ToHex(OpenSslCipher(name.c_str(), key, {}, plain, true)));
      EXPECT_EQ(ToHex(Ecb(aes, cipher, false)), ToHex(plain));
    }
  }
}

// ---- Key sizes that are not 128, 192 or 256 bits ----

struct ShortKey {
  std::uint32_t bits;
  std::uint32_t rounds;
  std::uint32_t aesKeyBytes;  // the AES key length the key is zero-padded to
};
void PrintTo(const ShortKey& k, std::ostream* os) { *os << k.bits << " bits"; }

const ShortKey kShortKeys[] = {
    {4, 10, 16},    // no whole byte: the all-zero AES-128 key
    {64, 10, 16},   // 8 zero bytes appended
    {128, 10, 16},
    {132, 10, 16},  // the 4 bits past byte 16 are ignored
    {136, 12, 24},  // 17 bytes: the next shape up
    {160, 12, 24},  // a SHA-1 digest: 4 zero bytes appended
    {192, 12, 24},
    {200, 14, 32},  // 25 bytes
    {256, 14, 32},  // a SHA-256 digest
};

class RijndaelShortKeys : public testing::TestWithParam<ShortKey> {};

TEST_P(RijndaelShortKeys, ActAsTheNextAesKeyWithZeroBytesAppended) {
  const ShortKey& k = GetParam();
  TestRng rng(k.bits);
  // Nonzero bytes everywhere, so an ignored byte that were used would show.
  Bytes material = rng.Next(33);
  for (char& c : material) c = static_cast<char>(c | 1);
  const std::uint32_t used = k.bits / 8;
  Bytes aesKey = material.substr(0, used);
  aesKey.resize(k.aesKeyBytes, '\0');

  InspectableRijndael aes;
  aes.Init(material.data(), k.bits, nullptr);
  EXPECT_EQ(aes.RoundCount, k.rounds);
  const Bytes plain = rng.Next(64);
  const std::string name = "AES-" + std::to_string(8 * k.aesKeyBytes) + "-ECB";
  const Bytes cipher = Ecb(aes, plain, true);
  EXPECT_EQ(ToHex(cipher), ToHex(OpenSslCipher(name.c_str(), aesKey, {}, plain, true)));
  EXPECT_EQ(ToHex(Ecb(aes, cipher, false)), ToHex(plain));
}

INSTANTIATE_TEST_SUITE_P(Bits, RijndaelShortKeys, testing::ValuesIn(kShortKeys),
                         [](const auto& row) { return std::to_string(row.param.bits) + "Bits"; });

// ---- Constant tables ----

// GF(2^8) through logarithms to the generator 3, a route independent of the
// shift-and-add multiplication the tables are built with.
class Gf256 {
 public:
  Gf256() {
    std::uint8_t x = 1;
    for (int i = 0; i < 255; ++i) {
      exp_[i] = exp_[i + 255] = x;
      log_[x] = i;
      const std::uint8_t twice = static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
      x ^= twice;
    }
  }
  std::uint8_t Mul(std::uint8_t a, std::uint8_t b) const { return a && b ? exp_[log_[a] + log_[b]] : 0; }
  std::uint8_t Inverse(std::uint8_t a) const { return a ? exp_[255 - log_[a]] : 0; }

 private:
  std::uint8_t exp_[510] = {};
  int log_[256] = {};
};

// The FIPS-197 affine transform: b ^ rotl(b, 1..4) ^ 0x63.
std::uint8_t Affine(std::uint8_t b) {
  return static_cast<std::uint8_t>(b ^ std::rotl(b, 1) ^ std::rotl(b, 2) ^ std::rotl(b, 3) ^ std::rotl(b, 4) ^ 0x63);
}

std::uint32_t Word(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return std::uint32_t{a} | std::uint32_t{b} << 8 | std::uint32_t{c} << 16 | std::uint32_t{d} << 24;
}

TEST(RijndaelTables, FollowFromTheFieldArithmetic) {
  using namespace mcrijndael;
  const Gf256 gf;
  const std::array<std::uint32_t, 256>* enc[4] = {&EncTable0, &EncTable1, &EncTable2, &EncTable3};
  const std::array<std::uint32_t, 256>* dec[4] = {&DecTable0, &DecTable1, &DecTable2, &DecTable3};
  const std::array<std::uint32_t, 256>* invMix[4] = {&InvMixTable0, &InvMixTable1, &InvMixTable2, &InvMixTable3};
  for (unsigned x = 0; x < 256; ++x) {
    SCOPED_TRACE("entry " + std::to_string(x));
    const auto b = static_cast<std::uint8_t>(x);
    const std::uint8_t s = Affine(gf.Inverse(b));
    ASSERT_EQ(SBox[x], s);
    ASSERT_EQ(InvSBox[s], x);
    const std::uint8_t si = InvSBox[x];
    const std::uint32_t mix = Word(gf.Mul(2, s), s, s, gf.Mul(3, s));
    const std::uint32_t invMixSi = Word(gf.Mul(14, si), gf.Mul(9, si), gf.Mul(13, si), gf.Mul(11, si));
    const std::uint32_t invMixX = Word(gf.Mul(14, b), gf.Mul(9, b), gf.Mul(13, b), gf.Mul(11, b));
    // Table k holds the contribution of state row k: table 0 turned k bytes up.
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ((*enc[k])[x], std::rotl(mix, 8 * k)) << "EncTable" << k;
      ASSERT_EQ((*dec[k])[x], std::rotl(invMixSi, 8 * k)) << "DecTable" << k;
      ASSERT_EQ((*invMix[k])[x], std::rotl(invMixX, 8 * k)) << "InvMixTable" << k;
    }
  }
  std::uint8_t power = 1;
  for (std::size_t i = 0; i < RoundConstants.size(); ++i, power = gf.Mul(power, 2))
    EXPECT_EQ(RoundConstants[i], power) << "RoundConstants[" << i << "]";
  EXPECT_EQ(RoundConstants[9], 0x36u);  // the last one AES-128 uses
}

// ---- Class information ----

// The id, name and key size are in the class table (test_component.cpp); the block
// size is the block cipher's own, and reads the same through the base.
TEST(Rijndael, BlockSizeIgnoresWritesAndTheModeStartsAsCbc) {
  EXPECT_EQ(TMC_rijndael::GetBlockSize(), 128);
  TMC_rijndael aes;
  TMC_blockcipher& base = aes;
  base.SetBlockSize(64);
  EXPECT_EQ(base.BlockSize(), 128);
  EXPECT_EQ(base.CipherMode, cmCBC);
}

// ---- Burn ----

TEST(Rijndael, BurnZeroesTheScheduleAndLocksTheCipher) {
  TestRng rng;
  const Bytes key256 = rng.Next(32), key128 = rng.Next(16);
  InspectableRijndael aes;
  ExpectBurnt(aes);  // construction ends burnt

  Init(aes, key256, 256);
  ASSERT_EQ(aes.RoundCount, 14u);
  aes.Burn();
  ExpectBurnt(aes);

  const Bytes block = rng.Next(16);
  Bytes out(16, '\x5a');
  for (bool encrypt : {true, false}) {
    try {
      encrypt ? aes.EncryptECB(block.data(), out.data()) : aes.DecryptECB(block.data(), out.data());
      ADD_FAILURE() << (encrypt ? "EncryptECB" : "DecryptECB") << " did not raise";
    } catch (const EMC_blockcipher& e) {
      EXPECT_EQ(e.Message(), kCipherNotInitialized);
    }
    EXPECT_EQ(out, Bytes(16, '\x5a'));
  }

  // Init on a keyed object burns first: a shorter key leaves no row of the longer
  // schedule behind, and a rejected size leaves nothing at all.
  Init(aes, key256, 256);
  Init(aes, key128, 128);
  ASSERT_EQ(aes.RoundCount, 10u);
  for (int r = 0; r < 15; ++r) {
    for (int c = 0; c < 8; ++c) {
      if (r <= 10 && c < 4) continue;
      EXPECT_EQ(aes.EncRoundKeys[r][c], 0u) << "row " << r << " word " << c;
      EXPECT_EQ(aes.DecRoundKeys[r][c], 0u) << "row " << r << " word " << c;
    }
  }
  EXPECT_THROW(aes.Init(key256.data(), 260, nullptr), EMC_cipher);
  ExpectBurnt(aes);
}

}  // namespace
