/*
 * Tests the CBC, 8-bit CFB, block CFB, OFB and CTR modes over AES and over a 64-bit toy cipher.
 * One table ties a mode to its OpenSSL name and its member functions, so a single test body can
 * loop over them. ReferenceModes recomputes the modes from a bare block function and keeps its own
 * chain vector, which lets the typed tests compare both output and chain after a call. A cipher
 * object carries its chain from one call to the next, so the tests reset it before they change
 * direction or repeat a message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "crypto/mcbase64.h"
#include "crypto/mcblockciphers.h"
#include "crypto/mcconst.h"
#include "crypto/algorithms/mcrijndael.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"
#include "crypto/wipe.h"

namespace {

// SP 800-38A vectors, OpenSSL and the plain reference, on every path of the AES modes.
MEMOCRYPT_CPU_PATHS(ModeVectors, "aes");
MEMOCRYPT_CPU_PATHS(ModesVsOpenSsl, "aes");
MEMOCRYPT_CPU_PATHS(ModesVsOpenSslShortKeys, "aes");
MEMOCRYPT_CPU_PATHS(BlockModes, "aes");
MEMOCRYPT_CPU_PATHS(BlockCipherStrings, "aes", "base64");

// ---- The modes, as a table ----

using ModeOp = void (TMC_blockcipher::*)(const void*, void*, std::uint32_t);

// One row per mode. The member pointers are typed on the common base class, so the same row drives
// both the AES object and the toy cipher.
struct Mode {
  TMC_ciphermode mode;
  const char* name;
  const char* openssl;  // the same mode over AES-256 in OpenSSL
  ModeOp encrypt;
  ModeOp decrypt;
};
// GoogleTest finds this by argument lookup and prints the name in failure messages; without it a
// parameter would appear as a dump of its raw bytes.
void PrintTo(const Mode& m, std::ostream* os) { *os << m.name; }

const Mode kModes[] = {
    {cmCBC, "CBC", "AES-256-CBC", &TMC_blockcipher::EncryptCBC, &TMC_blockcipher::DecryptCBC},
    {cmCFB8bit, "CFB8bit", "AES-256-CFB8", &TMC_blockcipher::EncryptCFB8bit, &TMC_blockcipher::DecryptCFB8bit},
    {cmCFBblock, "CFBblock", "AES-256-CFB", &TMC_blockcipher::EncryptCFBblock, &TMC_blockcipher::DecryptCFBblock},
    {cmOFB, "OFB", "AES-256-OFB", &TMC_blockcipher::EncryptOFB, &TMC_blockcipher::DecryptOFB},
    {cmCTR, "CTR", "AES-256-CTR", &TMC_blockcipher::EncryptCTR, &TMC_blockcipher::DecryptCTR},
};

// The mode must have a row in kModes, because the iterator that the search returns is dereferenced
// directly.
const Mode& ModeOf(TMC_ciphermode mode) {
  return *std::find_if(std::begin(kModes), std::end(kModes), [&](const Mode& m) { return m.mode == mode; });
}

std::string ModeName(const testing::TestParamInfo<Mode>& info) { return info.param.name; }

// Runs one call between separate buffers and moves the cipher's chain on. Output has the length of
// the input in these modes, partial blocks included, so there is no padding to allow for.
Bytes RunMode(TMC_blockcipher& cipher, ModeOp op, const Bytes& in) {
  Bytes out(in.size(), '\0');
  (cipher.*op)(in.data(), out.data(), static_cast<std::uint32_t>(in.size()));
  return out;
}

// Reads the current chain vector, which changes as data is processed, and not the vector that
// Reset goes back to. blockBytes must match the cipher's block, since GetIV receives no length.
Bytes IvOf(TMC_blockcipher& cipher, std::size_t blockBytes) {
  Bytes iv(blockBytes, '\0');
  cipher.GetIV(iv.data());
  return iv;
}

// Stops at the shorter operand, which is how a short tail is handled: 3 bytes of text against a
// 16-byte key block give 3 bytes.
Bytes Xor(const Bytes& a, const Bytes& b) {
  Bytes out(std::min(a.size(), b.size()), '\0');
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(a[i] ^ b[i]);
  return out;
}

// Piece lengths that add up to n: multiples of unit, except that the last piece takes
// whatever is left. Empty pieces are included on purpose.
std::vector<std::size_t> Split(TestRng& rng, std::size_t n, std::size_t unit, std::uint32_t maxUnits) {
  // With n 33, unit 16 and maxUnits 3 the pieces might be 32, 0, 1. A zero draw is stored without
  // reducing what is left, so unit and maxUnits must both be at least 1 for the loop to end. For n
  // 0 the list is empty.
  std::vector<std::size_t> pieces;
  for (std::size_t left = n; left > 0;) {
    const std::size_t piece = std::min(left, unit * rng.Below(maxUnits + 1));
    pieces.push_back(piece);
    left -= piece;
  }
  return pieces;
}

// Opens the vectors to the tests.
template <class C>
class Inspect : public C {
 public:
  using C::C;
  using C::ChainVector;
  using C::StartVector;
};

// The vector arrives as a bare pointer, so its length has to come from the class given as template
// argument.
template <class C>
Bytes Vector(const std::uint8_t* v) {
  return Bytes(reinterpret_cast<const char*>(v), C::kBlockBytes);
}

// ---- A test-only 64-bit block cipher ----

// Eight Feistel rounds of add, rotate and xor with the key words. A Feistel network is
// a permutation whatever its round function, which is all the 64-bit base needs here;
// it is not a cipher to protect anything with.
std::uint32_t ToyRound(std::uint32_t x, std::uint32_t k) { return std::rotl(x + k, 7) ^ (x * 0x9E3779B9u); }

// Works on a local copy of the block, so in and out may be the same buffer, as they are when the
// tests process data in place.
void ToyEncryptBlock(const std::uint32_t key[4], const void* in, void* out) {
  std::uint32_t half[2];
  std::memcpy(half, in, 8);
  for (std::uint32_t i = 0; i < 8; ++i) {
    // Adding the round number keeps rounds 0 and 4 apart, which would otherwise use the same key
    // word in the same way.
    half[0] ^= ToyRound(half[1], key[i % 4] + i);
    std::swap(half[0], half[1]);
  }
  std::memcpy(out, half, 8);
}

void ToyDecryptBlock(const std::uint32_t key[4], const void* in, void* out) {
  std::uint32_t half[2];
  std::memcpy(half, in, 8);
  // Runs the rounds from 7 down to 0; testing before the decrement keeps the unsigned index from
  // wrapping. Encryption swaps after its xor, so the swap has to be undone before the xor here.
  for (std::uint32_t i = 8; i-- > 0;) {
    std::swap(half[0], half[1]);
    half[0] ^= ToyRound(half[1], key[i % 4] + i);
  }
  std::memcpy(out, half, 8);
}

// Supplies just the key handling and the single-block operations. The chaining modes come from the
// 64-bit base class, and they are what the typed tests exercise through this class.
class ToyCipher64 : public TMC_blockcipher64 {
 public:
  // key_ has no initialiser, so this Burn is the first thing to write it. A virtual call in a
  // constructor runs this class's own version.
  explicit ToyCipher64(TComponent* owner = nullptr) : TMC_blockcipher64(owner) { Burn(); }
  ~ToyCipher64() override {
    // The call resolves to this class's Burn, since the derived part still exists while this
    // destructor body runs.
    if (Initialized()) Burn();
  }

  static std::int32_t GetId() { return 1000; }
  static std::string GetAlgorithm() { return "Toy64"; }
  static std::int32_t GetMaxKeySize() { return 128; }
  TMC_cipherclass ClassType() const override { return ClassOf<ToyCipher64>(); }

  // Clears the key held here, then lets the base class clear its own state. Both parts are needed:
  // the tests expect the start and chain vectors to read 0xFF after a Burn, and this class does
  // not touch them itself.
  void Burn() override {
    SecureWipe(key_, sizeof key_);
    TMC_blockcipher64::Burn();
  }
  // size is in bits, so 128 copies 16 bytes, the whole of key_. A shorter key is filled up with
  // zeros. The limit reported by GetMaxKeySize must not exceed 128, or the copy would run past the
  // array.
  void InitKey(const void* key, std::uint32_t size) override {
    std::memset(key_, 0, sizeof key_);
    std::memcpy(key_, key, size / 8);
  }
  void EncryptECB(const void* in, void* out) override {
    // The check comes before the block is touched, so a call on an unkeyed object leaves the
    // output buffer as it was.
    if (!Initialized()) throw EMC_blockcipher(kCipherNotInitialized);
    ToyEncryptBlock(key_, in, out);
  }
  void DecryptECB(const void* in, void* out) override {
    if (!Initialized()) throw EMC_blockcipher(kCipherNotInitialized);
    ToyDecryptBlock(key_, in, out);
  }

 private:
  std::uint32_t key_[4];
};

// ---- The two block sizes, each with a block function the modes are checked against ----

struct AesSuite {
  using Cipher = TMC_rijndael;
  static constexpr std::uint32_t kKeyBits = 256;
  // OpenSSL's AES, independent of the cipher under test.
  static Bytes E(const Bytes& key, const Bytes& block) { return OpenSslCipher("AES-256-ECB", key, {}, block, true); }
  static Bytes D(const Bytes& key, const Bytes& block) { return OpenSslCipher("AES-256-ECB", key, {}, block, false); }
};

// E and D use the same block functions as ToyCipher64. A mistake in the toy rounds would therefore
// go unnoticed in these comparisons, but the chaining around them is still checked independently.
struct ToySuite {
  using Cipher = ToyCipher64;
  static constexpr std::uint32_t kKeyBits = 128;
  static Bytes E(const Bytes& key, const Bytes& block) { return Apply(ToyEncryptBlock, key, block); }
  static Bytes D(const Bytes& key, const Bytes& block) { return Apply(ToyDecryptBlock, key, block); }

 private:
  static Bytes Apply(void (*f)(const std::uint32_t*, const void*, void*), const Bytes& key, const Bytes& block) {
    // Copies the key bytes into words the way InitKey does for a full 128-bit key, so both sides
    // work with identical key words whatever the alignment of the string.
    std::uint32_t k[4];
    std::memcpy(k, key.data(), 16);
    Bytes out(8, '\0');
    f(k, block.data(), out.data());
    return out;
  }
};

// The chaining modes written out plainly from their definitions over a block function:
// the oracle for what every call returns and what it leaves in the chain vector.
class ReferenceModes {
 public:
  using BlockFn = std::function<Bytes(const Bytes&)>;
  // The length of iv sets the block size for all later arithmetic, so it must be exactly one block
  // long.
  ReferenceModes(BlockFn e, BlockFn d, Bytes iv) : E(std::move(e)), D(std::move(d)), C(std::move(iv)) {}

  Bytes Run(TMC_ciphermode mode, bool encrypt, const Bytes& in) {
    const std::size_t B = C.size();
    Bytes out;
    if (mode == cmCFB8bit) {
      // Encrypts the whole register for one byte of key stream, drops the register's first byte
      // and appends the ciphertext byte. That byte is the result when encrypting and the input
      // when decrypting.
      for (char x : in) {
        const char y = static_cast<char>(x ^ E(C)[0]);
        out += y;
        C = C.substr(1) + (encrypt ? y : x);
      }
      return out;
    }
    // Rounds down to full blocks: 200 bytes with 16-byte blocks give 192 here and leave 8 for the
    // tail.
    const std::size_t whole = in.size() / B * B;
    for (std::size_t i = 0; i < whole; i += B) {
      const Bytes p = in.substr(i, B);
      switch (mode) {
        case cmCBC:
          if (encrypt) {
            C = E(Xor(p, C));
            out += C;
          } else {
            // The old chain value is needed for the xor, so it may be replaced by the ciphertext
            // block only afterwards.
            out += Xor(D(p), C);
            C = p;
          }
          break;
        case cmCFBblock:
          out += Xor(p, E(C));
          // At this point out holds i + B bytes, so the substring is the ciphertext block just
          // produced. Decryption feeds back the input block, which is the same ciphertext.
          C = encrypt ? out.substr(i) : p;
          break;
        case cmOFB:
          C = E(C);
          out += Xor(p, C);
          break;
        case cmCTR:
          out += Xor(p, E(C));
          Increment();
          break;
        case cmCFB8bit:
          break;
      }
    }
    // A last partial block: the counter mode spends one counter value on it; the other
    // modes encrypt the chain vector once more and keep that.
    if (whole < in.size()) {
      // The tail is xored with key stream in both directions, so the block encryption serves
      // decryption too, even for CBC. The chain advances by a full block however short the tail
      // is, and the next call starts from there.
      Bytes k;
      if (mode == cmCTR) {
        k = E(C);
        Increment();
      } else {
        C = E(C);
        k = C;
      }
      out += Xor(in.substr(whole), k);
    }
    return out;
  }

  // These members are public because the tests compare C with the cipher's chain after a call and
  // assign it to restart the reference.
  BlockFn E, D;
  Bytes C;

 private:
  void Increment() {
    // Adds one from the last byte forward and stops at the first byte that does not wrap to zero:
    // a tail of 12ff becomes 1300, and a block of all 0xFF becomes all zero.
    for (std::size_t j = C.size(); j-- > 0;)
      if (++reinterpret_cast<std::uint8_t&>(C[j]) != 0) break;
  }
};

// Typed over the 128-bit base (AES) and the 64-bit base (the toy cipher).
template <class Suite>
class BlockModes : public testing::Test {
 protected:
  using CipherType = Inspect<typename Suite::Cipher>;
  static constexpr std::size_t kBlock = Suite::Cipher::kBlockBytes;

  // The lambdas hold their own copies of the key, and the returned object has its own chain, so it
  // advances independently of the cipher under test.
  ReferenceModes Reference(const Bytes& iv) const {
    return ReferenceModes([k = key](const Bytes& b) { return Suite::E(k, b); },
                          [k = key](const Bytes& b) { return Suite::D(k, b); }, iv);
  }
  // An empty iv becomes a null pointer, which asks Init to derive the start vector from the key
  // instead of reading one.
  void Init(CipherType& cipher, const Bytes& iv) const {
    cipher.Init(key.data(), Suite::kKeyBits, iv.empty() ? nullptr : iv.data());
  }

  // Must stay declared before key: members are initialised in declaration order, and key draws its
  // bytes from this generator.
  TestRng rng;
  const Bytes key = rng.Next(Suite::kKeyBits / 8);
};

TYPED_TEST_SUITE_P(BlockModes);

// Any split into calls, partial pieces included: each call returns what the reference
// returns and leaves the chain where the reference leaves it; decrypting with the same
// split gives the text back.
TYPED_TEST_P(BlockModes, FollowTheReferenceAcrossCalls) {
  constexpr std::size_t B = TestFixture::kBlock;
  for (const Mode& m : kModes) {
    for (int trial = 0; trial < 12; ++trial) {
      // Trial 0 fixes the empty message, for which Split returns no pieces and neither loop makes
      // a call.
      const std::size_t n = trial == 0 ? 0 : this->rng.Below(201);
      SCOPED_TRACE(testing::Message() << m.name << ", " << n << " bytes, trial " << trial);
      const Bytes iv = this->rng.Next(B), plain = this->rng.Next(n);
      // With a unit of one byte, pieces run from 0 to 2 * B + 1 bytes, so a call may be empty, end
      // inside a block, or span two blocks and a bit.
      const std::vector<std::size_t> pieces = Split(this->rng, n, 1, 2 * B + 1);
      typename TestFixture::CipherType cipher;
      this->Init(cipher, iv);

      ReferenceModes ref = this->Reference(iv);
      Bytes cipherText;
      for (std::size_t at = 0; std::size_t len : pieces) {
        const Bytes piece = plain.substr(at, len);
        const Bytes got = RunMode(cipher, m.encrypt, piece);
        ASSERT_EQ(ToHex(got), ToHex(ref.Run(m.mode, true, piece))) << "piece at " << at;
        ASSERT_EQ(ToHex(IvOf(cipher, B)), ToHex(ref.C)) << "chain after piece at " << at;
        cipherText += got;
        at += len;
      }

      // Cipher and reference both go back to the start vector; resetting one alone would make the
      // chains differ from the first piece on.
      cipher.Reset();
      ref.C = iv;
      Bytes work = cipherText;
      for (std::size_t at = 0; std::size_t len : pieces) {
        // The reference must run first, because the decryption that follows overwrites the
        // ciphertext in work.
        const Bytes expected = ref.Run(m.mode, false, work.substr(at, len));
        (cipher.*m.decrypt)(work.data() + at, work.data() + at, static_cast<std::uint32_t>(len));
        ASSERT_EQ(ToHex(work.substr(at, len)), ToHex(expected)) << "piece at " << at;
        ASSERT_EQ(ToHex(IvOf(cipher, B)), ToHex(ref.C)) << "chain after piece at " << at;
        at += len;
      }
      EXPECT_EQ(ToHex(work), ToHex(plain));
    }
  }
}

TYPED_TEST_P(BlockModes, IvIsTheEncryptedZeroBlockOrTheOneGiven) {
  constexpr std::size_t B = TestFixture::kBlock;
  using Cipher = typename TestFixture::CipherType;
  // The expected default start vector, computed by the suite's block function and not read back
  // from the cipher.
  const Bytes zeroIv = TypeParam::E(this->key, Bytes(B, '\0'));
  const Bytes iv = this->rng.Next(B), other = this->rng.Next(B), plain = this->rng.Next(3 * B + 5);

  Cipher cipher;
  this->Init(cipher, {});
  EXPECT_EQ(ToHex(IvOf(cipher, B)), ToHex(zeroIv));
  EXPECT_EQ(ToHex(Vector<Cipher>(cipher.StartVector)), ToHex(zeroIv));

  this->Init(cipher, iv);
  EXPECT_EQ(ToHex(IvOf(cipher, B)), ToHex(iv));
  const Bytes first = RunMode(cipher, &TMC_blockcipher::EncryptCBC, plain);
  EXPECT_NE(ToHex(IvOf(cipher, B)), ToHex(iv));  // the chain moved on
  cipher.Reset();
  EXPECT_EQ(ToHex(IvOf(cipher, B)), ToHex(iv));
  EXPECT_EQ(ToHex(RunMode(cipher, &TMC_blockcipher::EncryptCBC, plain)), ToHex(first));

  // SetIV replaces the start vector as well as the chain, so a later Reset would return to this
  // value and not to the one given to Init.
  cipher.SetIV(other.data());
  EXPECT_EQ(ToHex(IvOf(cipher, B)), ToHex(other));
  EXPECT_EQ(ToHex(Vector<Cipher>(cipher.StartVector)), ToHex(other));
  ReferenceModes ref = this->Reference(other);
  EXPECT_EQ(ToHex(RunMode(cipher, &TMC_blockcipher::EncryptCBC, plain)), ToHex(ref.Run(cmCBC, true, plain)));

  // Init on a keyed object starts a fresh chain.
  this->Init(cipher, {});
  EXPECT_EQ(ToHex(IvOf(cipher, B)), ToHex(zeroIv));
}

// The counter is one big-endian number over the whole block.
TYPED_TEST_P(BlockModes, CounterCarriesAndWraps) {
  constexpr std::size_t B = TestFixture::kBlock;
  // The prefix byte fills the block to the left of the tail, so one row serves both block sizes:
  // prefix 00 and tail 12fe give 00000000000012fe for 8 bytes. The message is bytes * B + extra
  // long.
  struct Case {
    char prefixIn;
    const char* tailIn;
    std::size_t bytes;  // in units of B, plus extra
    std::size_t extra;
    char prefixOut;
    const char* tailOut;
  };
  const Case cases[] = {
      {'\x00', "00", 0, 1, '\x00', "01"},          // a partial block uses a counter value
      {'\x00', "ff", 1, 0, '\x00', "0100"},        // carry into the byte before
      {'\x00', "12fe", 1, 1, '\x00', "1300"},      // the carry arrives in the partial block
      {'\x00', "ffff", 2, 1, '\x00', "010002"},    // carry through two bytes
      {'\xff', "ff", 1, 0, '\x00', "00"},          // all 0xFF wraps to zero
      {'\xff', "fe", 3, 0, '\x00', "01"},          // and counting goes on from zero
  };
  // Across the middle of a 16-byte counter, which vector code keeps as two halves, one
  // block at a time and within a run of eight.
  const Case middle[] = {
      {'\x00', "ffffffffffffffff", 1, 0, '\x00', "010000000000000000"},
      {'\x00', "fffffffffffffffc", 9, 0, '\x00', "010000000000000005"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // These rows have 9-byte results, which do not fit an 8-byte block; the subtraction in counter
  // would wrap around there.
  if (B == 16) all.insert(all.end(), std::begin(middle), std::end(middle));
  auto counter = [](char prefix, const char* tail) {
    const Bytes t = FromHex(tail);
    return Bytes(B - t.size(), prefix) + t;
  };
  for (const Case& c : all) {
    const Bytes start = counter(c.prefixIn, c.tailIn), end = counter(c.prefixOut, c.tailOut);
    SCOPED_TRACE("counter " + ToHex(start));
    const Bytes plain = this->rng.Next(c.bytes * B + c.extra);
    typename TestFixture::CipherType cipher;
    this->Init(cipher, start);
    ReferenceModes ref = this->Reference(start);
    // In the second middle row the low half starts at fffffffffffffffc. The fourth increment
    // carries into the upper half, and the remaining five leave the low half at 5.
    EXPECT_EQ(ToHex(RunMode(cipher, &TMC_blockcipher::EncryptCTR, plain)), ToHex(ref.Run(cmCTR, true, plain)));
    EXPECT_EQ(ToHex(IvOf(cipher, B)), ToHex(end));
  }
}

// Misuse before Init and after Burn: every operation raises, writes nothing and leaves
// both vectors as Burn left them. A size of 0 is no exception.
TYPED_TEST_P(BlockModes, UnkeyedObjectRaisesAndChangesNothing) {
  constexpr std::size_t B = TestFixture::kBlock;
  using Cipher = typename TestFixture::CipherType;
  using Op = std::function<void(Cipher&, const char* in, char* out)>;
  // All operations share one signature, so a single loop can run them and make the same checks;
  // some leave the in or out argument unused.
  std::vector<std::pair<std::string, Op>> ops = {
      {"SetIV", [](Cipher& c, const char* in, char*) { c.SetIV(in); }},
      {"GetIV", [](Cipher& c, const char*, char* out) { c.GetIV(out); }},
      {"Reset", [](Cipher& c, const char*, char*) { c.Reset(); }},
      {"EncryptECB", [](Cipher& c, const char* in, char* out) { c.EncryptECB(in, out); }},
      {"DecryptECB", [](Cipher& c, const char* in, char* out) { c.DecryptECB(in, out); }},
      {"EncryptString", [](Cipher& c, const char*, char*) { c.EncryptString("abc"); }},
      {"DecryptString", [](Cipher& c, const char*, char*) { c.DecryptString("YWJj"); }},
  };
  for (const Mode& m : kModes) {
    for (std::uint32_t size : {std::uint32_t{0}, std::uint32_t{2 * B + 3}}) {
      const std::string suffix = "(" + std::to_string(size) + ")";
      // m may be captured by reference because it refers to a row of the static table. size is a
      // loop variable and has to be copied, since the functions run after the loop has ended.
      ops.emplace_back(std::string("Encrypt") + m.name + suffix,
                       [&m, size](Cipher& c, const char* in, char* out) { (c.*m.encrypt)(in, out, size); });
      ops.emplace_back(std::string("Decrypt") + m.name + suffix,
                       [&m, size](Cipher& c, const char* in, char* out) { (c.*m.decrypt)(in, out, size); });
      ops.emplace_back(std::string("Encrypt via CipherMode ") + m.name + suffix,
                       [&m, size](Cipher& c, const char* in, char* out) {
                         c.CipherMode = m.mode;
                         c.Encrypt(in, out, size);
                       });
      ops.emplace_back(std::string("Decrypt via CipherMode ") + m.name + suffix,
                       [&m, size](Cipher& c, const char* in, char* out) {
                         c.CipherMode = m.mode;
                         c.Decrypt(in, out, size);
                       });
    }
  }

  // Input and output hold 4 * B bytes, more than the 2 * B + 3 that the longest operation is asked
  // to process.
  const Bytes in = this->rng.Next(4 * B);
  const Bytes burnt(B, '\xff');
  for (bool afterBurn : {false, true}) {
    Cipher cipher;
    if (afterBurn) {
      this->Init(cipher, in.substr(0, B));
      cipher.Burn();
    }
    // The operations run one after another on the same object, so a change of state by one of them
    // would be caught right after it and not hidden by a fresh object.
    for (const auto& [name, op] : ops) {
      SCOPED_TRACE(name + (afterBurn ? " after Burn" : " on a new object"));
      Bytes out(4 * B, '\x5a');
      try {
        op(cipher, in.data(), out.data());
        ADD_FAILURE() << "did not raise";
      } catch (const EMC_blockcipher& e) {
        EXPECT_EQ(e.Message(), kCipherNotInitialized);
      }
      EXPECT_EQ(out, Bytes(4 * B, '\x5a'));
      EXPECT_EQ(ToHex(Vector<Cipher>(cipher.StartVector)), ToHex(burnt));
      EXPECT_EQ(ToHex(Vector<Cipher>(cipher.ChainVector)), ToHex(burnt));
    }
  }
}

TYPED_TEST_P(BlockModes, SizeZeroOnAKeyedObjectChangesNothing) {
  constexpr std::size_t B = TestFixture::kBlock;
  const Bytes iv = this->rng.Next(B), in = this->rng.Next(B);
  typename TestFixture::CipherType cipher;
  this->Init(cipher, iv);
  for (const Mode& m : kModes) {
    // B + 3 bytes leave the chain just after a partial block. There is no Reset between modes, so
    // each starts from the state the one before it left.
    RunMode(cipher, m.encrypt, this->rng.Next(B + 3));  // somewhere in mid-chain
    const Bytes chain = IvOf(cipher, B);
    for (ModeOp op : {m.encrypt, m.decrypt}) {
      Bytes out(B, '\x5a');
      (cipher.*op)(in.data(), out.data(), 0);
      EXPECT_EQ(out, Bytes(B, '\x5a')) << m.name;
      EXPECT_EQ(ToHex(IvOf(cipher, B)), ToHex(chain)) << m.name;
    }
  }
}

TYPED_TEST_P(BlockModes, RejectedKeySizeLeavesTheObjectBurnt) {
  constexpr std::size_t B = TestFixture::kBlock;
  using Cipher = typename TestFixture::CipherType;
  const Bytes longKey = this->rng.Next(64);
  // 0 is no key at all, 130 is not a whole number of bytes, and the last is just past the suite's
  // key size: 260 for AES, 132 for the toy cipher. The 64-byte buffer is longer than any of these
  // sizes.
  for (std::uint32_t bits : {0u, 130u, TypeParam::kKeyBits + 4}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    Cipher cipher;
    // Keys the object first, so that the checks below show the failed Init discarding a working
    // key and its vectors.
    this->Init(cipher, this->rng.Next(B));
    try {
      cipher.Init(longKey.data(), bits, nullptr);
      ADD_FAILURE() << "did not raise";
    } catch (const EMC_cipher& e) {
      EXPECT_EQ(e.Message(), kInvalidKeySize);
      // A bad size is reported by the general cipher exception and not by the block cipher one, so
      // a handler for EMC_blockcipher alone would miss it.
      EXPECT_EQ(dynamic_cast<const EMC_blockcipher*>(&e), nullptr);
    }
    EXPECT_FALSE(cipher.Initialized());
    // Two hex digits per byte, so this is B bytes of 0xFF, the state that Burn leaves.
    EXPECT_EQ(ToHex(Vector<Cipher>(cipher.StartVector)), std::string(2 * B, 'f'));
    EXPECT_EQ(ToHex(Vector<Cipher>(cipher.ChainVector)), std::string(2 * B, 'f'));
  }
}

// Each TYPED_TEST_P of the suite has to be named here; GoogleTest stops with an error if one is
// left out.
REGISTER_TYPED_TEST_SUITE_P(BlockModes, FollowTheReferenceAcrossCalls, IvIsTheEncryptedZeroBlockOrTheOneGiven,
                            CounterCarriesAndWraps, UnkeyedObjectRaisesAndChangesNothing,
                            SizeZeroOnAKeyedObjectChangesNothing, RejectedKeySizeLeavesTheObjectBurnt);
// One instantiation per base, each under its own name: CTest names a typed test by
// this prefix and the type's index.
INSTANTIATE_TYPED_TEST_SUITE_P(AesBlockModes, BlockModes, AesSuite);
INSTANTIATE_TYPED_TEST_SUITE_P(ToyBlockModes, BlockModes, ToySuite);

TEST(BlockCipherBases, BlockSizes) {
  EXPECT_EQ(TMC_blockcipher::GetBlockSize(), -1);
  EXPECT_EQ(TMC_blockcipher64::GetBlockSize(), 64);
  EXPECT_EQ(TMC_blockcipher128::GetBlockSize(), 128);
  ToyCipher64 toy;
  // The request has no effect: the size belongs to the 64-bit base, and the check reads it through
  // a reference to the general base class.
  toy.SetBlockSize(128);
  EXPECT_EQ(static_cast<TMC_blockcipher&>(toy).BlockSize(), 64);
}

// ---- AES-256 against published vectors and OpenSSL ----

const Bytes kSp800Key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const char kSp800Plain[] =
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710";

struct ModeVector {
  const char* section;
  TMC_ciphermode mode;
  const char* iv;
  std::size_t bytes;  // how much of the plaintext above the section uses
  const char* cipher;
};
void PrintTo(const ModeVector& v, std::ostream* os) { *os << v.section; }

// NIST SP 800-38A Appendix F, the AES-256 examples.
const ModeVector kSp800[] = {
    {"F25_CBC_AES256", cmCBC, "000102030405060708090a0b0c0d0e0f", 64,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461 b2eb05e2c39be9fcda6c19078c6a9d1b"},
    {"F311_CFB8_AES256", cmCFB8bit, "000102030405060708090a0b0c0d0e0f", 18, "dc1f1a8520a64db55fcc8ac554844e889700"},
    {"F317_CFB128_AES256", cmCFBblock, "000102030405060708090a0b0c0d0e0f", 64,
     "dc7e84bfda79164b7ecd8486985d3860 39ffed143b28b1c832113c6331e5407b"
     "df10132415e54b92a13ed0a8267ae2f9 75a385741ab9cef82031623d55b1e471"},
    {"F45_OFB_AES256", cmOFB, "000102030405060708090a0b0c0d0e0f", 64,
     "dc7e84bfda79164b7ecd8486985d3860 4febdc6740d20b3ac88f6ad82a4fb08d"
     "71ab47a086e86eedf39d1c5bba97c408 0126141d67f37be8538f5a8be740e484"},
    {"F55_CTR_AES256", cmCTR, "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", 64,
     "601ec313775789a5b7a7f504bbf3d228 f443e3ca4d62b59aca84e990cacaf5c5"
     "2b0930daa23de94ce87017ba2d84988d dfc9c58db67aada613c2dd08457941a6"},
};

class ModeVectors : public testing::TestWithParam<ModeVector> {};

TEST_P(ModeVectors, EncryptAndDecrypt) {
  const ModeVector& v = GetParam();
  const Mode& m = ModeOf(v.mode);
  const Bytes iv = FromHex(v.iv), plain = FromHex(kSp800Plain).substr(0, v.bytes), cipher = FromHex(v.cipher);
  TMC_rijndael aes;
  aes.Init(kSp800Key.data(), 256, iv.data());
  EXPECT_EQ(ToHex(RunMode(aes, m.encrypt, plain)), ToHex(cipher));
  // Encryption has moved the chain on, so decryption needs the start vector back.
  aes.Reset();
  EXPECT_EQ(ToHex(RunMode(aes, m.decrypt, cipher)), ToHex(plain));
}

INSTANTIATE_TEST_SUITE_P(Sp800_38A, ModeVectors, testing::ValuesIn(kSp800),
                         [](const auto& row) { return std::string(row.param.section); });

// OpenSSL's CBC has no rule of its own for a partial last block, so that mode goes through a
// helper that handles the tail. The other modes take any length as they are.
Bytes OpenSslEncrypt(const Mode& m, const Bytes& key, const Bytes& iv, const Bytes& plain) {
  return m.mode == cmCBC ? OpenSslCbcWithTail(key, iv, plain) : OpenSslCipher(m.openssl, key, iv, plain, true);
}

class ModesVsOpenSsl : public testing::TestWithParam<Mode> {};

// One call, in place, through CipherMode and split into calls. The split points are
// where one call and several agree: anywhere for 8-bit CFB, at whole blocks otherwise.
TEST_P(ModesVsOpenSsl, EncryptAndDecryptAnyLength) {
  const Mode& m = GetParam();
  // Seeds the generator from the mode, so a failing case comes back with the same data when the
  // test is run again.
  TestRng rng(m.mode + 1);
  // Past 128 and 256 bytes the hardware paths run eight and sixteen blocks at a time.
  std::vector<std::size_t> lengths = {0, 1, 15, 16, 17, 31, 32, 33, 200, 255, 256, 257, 533, 4103};
  for (int i = 0; i < 24; ++i) lengths.push_back(rng.Below(201));
  // A partial block uses up a full step of the chain. In CTR, 5 and then 11 bytes take two counter
  // values where one call of 16 takes one, so a split inside a block would give different output.
  const std::size_t unit = m.mode == cmCFB8bit ? 1 : 16;

  for (std::size_t n : lengths) {
    SCOPED_TRACE(testing::Message() << m.name << ", " << n << " bytes");
    const Bytes key = rng.Next(32), iv = rng.Next(16), plain = rng.Next(n);
    const Bytes cipher = OpenSslEncrypt(m, key, iv, plain);
    const auto size = static_cast<std::uint32_t>(n);
    TMC_rijndael aes;
    aes.Init(key.data(), 256, iv.data());
    aes.CipherMode = m.mode;

    // One direction: between buffers, in place through CipherMode, split into calls.
    auto check = [&](ModeOp op, ModeOp generic, const Bytes& from, const Bytes& to, const char* direction) {
      // Each of the three runs needs this Reset, as the one before it leaves the chain at the end
      // of the message.
      aes.Reset();
      EXPECT_EQ(ToHex(RunMode(aes, op, from)), ToHex(to)) << direction << " between buffers";
      aes.Reset();
      Bytes work = from;
      (aes.*generic)(work.data(), work.data(), size);
      EXPECT_EQ(ToHex(work), ToHex(to)) << direction << " in place through CipherMode";
      aes.Reset();
      work.clear();
      // Pieces are at most 40 bytes for 8-bit CFB and three blocks for the other modes. With n 0
      // there is no call, and work stays empty as expected.
      for (std::size_t at = 0; std::size_t len : Split(rng, n, unit, unit == 1 ? 40 : 3)) {
        work += RunMode(aes, op, from.substr(at, len));
        at += len;
      }
      EXPECT_EQ(ToHex(work), ToHex(to)) << direction << " split";
    };
    check(m.encrypt, &TMC_blockcipher::Encrypt, plain, cipher, "encrypt");
    check(m.decrypt, &TMC_blockcipher::Decrypt, cipher, plain, "decrypt");
  }
}

INSTANTIATE_TEST_SUITE_P(Aes256, ModesVsOpenSsl, testing::ValuesIn(kModes), ModeName);

// The multi-block paths for the shorter keys' round counts.
TEST(ModesVsOpenSslShortKeys, CbcAndCtrOverManyBlocks) {
  TestRng rng(11);
  // 41 blocks are 2 * 16 + 8 + 1, enough for groups of sixteen, a group of eight and a single
  // block. The length is a whole number of blocks, so CBC needs no tail handling here.
  const Bytes plain = rng.Next(16 * 41);
  for (int bits : {128, 192}) {
    SCOPED_TRACE(bits);
    const Bytes key = rng.Next(static_cast<std::size_t>(bits / 8)), iv = rng.Next(16);
    const std::string prefix = "AES-" + std::to_string(bits);
    TMC_rijndael aes;
    aes.Init(key.data(), static_cast<std::uint32_t>(bits), iv.data());
    const Bytes cbc = OpenSslCipher((prefix + "-CBC").c_str(), key, iv, plain, true);
    EXPECT_EQ(ToHex(RunMode(aes, &TMC_blockcipher::EncryptCBC, plain)), ToHex(cbc));
    aes.Reset();
    EXPECT_EQ(ToHex(RunMode(aes, &TMC_blockcipher::DecryptCBC, cbc)), ToHex(plain));
    aes.Reset();
    EXPECT_EQ(ToHex(RunMode(aes, &TMC_blockcipher::EncryptCTR, plain)),
              ToHex(OpenSslCipher((prefix + "-CTR").c_str(), key, iv, plain, true)));
  }
}

// ---- The string helpers ----

TEST(BlockCipherStrings, EncryptStringIsBase64OfCfb8WhateverTheMode) {
  TestRng rng(3);
  const Bytes key = rng.Next(32), iv = rng.Next(16);
  // The lengths 0, 1, 3, 4 and 50 cover empty text and each amount of Base64 padding: 1 and 4
  // bytes end in two pad characters, 50 in one, 3 in none.
  for (const Bytes& text : {Bytes(), Bytes("a"), Bytes("abc"), Bytes("abcd"), rng.Next(50)}) {
    const std::string expected = Base64EncodeStr(OpenSslCipher("AES-256-CFB8", key, iv, text, true));
    for (const Mode& m : kModes) {
      TMC_rijndael aes;
      aes.Init(key.data(), 256, iv.data());
      // Sets a different mode in each round while the expected text stays the 8-bit CFB one, which
      // shows that the string calls do not depend on this field.
      aes.CipherMode = m.mode;
      EXPECT_EQ(aes.EncryptString(text), expected) << m.name << ", " << text.size() << " bytes";
      aes.Reset();
      EXPECT_EQ(ToHex(aes.DecryptString(expected)), ToHex(text)) << m.name << ", " << text.size() << " bytes";
    }
  }
}

TEST(BlockCipherStrings, ConsecutiveStringsFormOneCfbStream) {
  TestRng rng(4);
  const Bytes key = rng.Next(32), iv = rng.Next(16);
  const Bytes first = "first line", second = rng.Next(37);
  // Encrypts both texts in one go and slices the result at the length of the first. The slices are
  // Base64 encoded separately, because 10 bytes do not fill whole groups of three and the first
  // string ends in padding.
  const Bytes stream = OpenSslCipher("AES-256-CFB8", key, iv, first + second, true);

  TMC_rijndael writer;
  writer.Init(key.data(), 256, iv.data());
  const std::string a = writer.EncryptString(first), b = writer.EncryptString(second);
  EXPECT_EQ(a, Base64EncodeStr(stream.substr(0, first.size())));
  EXPECT_EQ(b, Base64EncodeStr(stream.substr(first.size())));

  TMC_rijndael reader;
  reader.Init(key.data(), 256, iv.data());
  // The strings must be read in the order they were written, since decrypting the first leaves the
  // chain where the second begins.
  EXPECT_EQ(reader.DecryptString(a), first);
  EXPECT_EQ(ToHex(reader.DecryptString(b)), ToHex(second));

  // Out of order, the second string does not come back.
  TMC_rijndael outOfOrder;
  outOfOrder.Init(key.data(), 256, iv.data());
  // The start vector is wrong for this string, but 8-bit CFB recovers once 16 ciphertext bytes
  // have filled the register. So the damage is confined to the first 16 of the 37 bytes, and the
  // comparison has to cover the beginning.
  EXPECT_NE(ToHex(outOfOrder.DecryptString(b)), ToHex(second));
}

}  // namespace
