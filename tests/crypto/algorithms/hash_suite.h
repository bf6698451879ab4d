// What every hash algorithm must do, written once as a typed test suite. Each
// algorithm's test file supplies a traits struct (the class, its class information,
// OpenSSL's name for it, its known answers) and instantiates the suite with it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "crypto/mccore.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"

// A known answer. The message is `unit` repeated `repeat` times, so one million "a"
// fits in a table row.
struct HashVector {
  const char* name;
  std::string_view unit;
  std::size_t repeat;
  const char* digest;  // hex
};

// The protected fields, opened for inspection.
template <class Hash>
class Exposed : public Hash {
 public:
  using Hash::BitCountHigh;
  using Hash::BitCountLow;
  using Hash::BlockBuffer;
  using Hash::BlockFill;
  using Hash::HashState;
};

inline bool AllZero(const void* p, std::size_t size) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return std::all_of(b, b + size, [](std::uint8_t x) { return x == 0; });
}

template <class Hash>
testing::AssertionResult IsWiped(const Exposed<Hash>& h) {
  if (h.Initialized()) return testing::AssertionFailure() << "still initialised";
  if (h.BitCountHigh != 0 || h.BitCountLow != 0) return testing::AssertionFailure() << "bit count left";
  if (h.BlockFill != 0) return testing::AssertionFailure() << "BlockFill " << h.BlockFill;
  if (!AllZero(h.HashState, sizeof h.HashState))
    return testing::AssertionFailure() << "HashState " << ToHex(h.HashState, sizeof h.HashState);
  if (!AllZero(h.BlockBuffer, sizeof h.BlockBuffer))
    return testing::AssertionFailure() << "BlockBuffer " << ToHex(h.BlockBuffer, sizeof h.BlockBuffer);
  return testing::AssertionSuccess();
}

template <class Hash>
Bytes FinalOf(Hash& h) {
  Bytes digest(Hash::GetHashSize() / 8, '\0');
  h.Final(digest.data());
  return digest;
}

template <class Hash>
Bytes DigestOf(const Bytes& message) {
  Hash h;
  h.Init();
  h.UpdateStr(message);
  return FinalOf(h);
}

inline void ExpectHashNotInitialized(const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "no exception";
  } catch (const EMC_hash& e) {
    EXPECT_EQ(e.Message(), "Hash not initialized");
  }
}

template <class Traits>
class HashAlgorithmTest : public testing::Test {
 protected:
  using HashType = typename Traits::Hash;
  static Bytes Reference(const Bytes& message) { return OpenSslDigest(Traits::kOpenSslName, message); }
};

TYPED_TEST_SUITE_P(HashAlgorithmTest);
// FIPS 180-4 vectors and OpenSSL on every path of the hash.
MEMOCRYPT_CPU_PATHS(HashAlgorithmTest, "sha");

TYPED_TEST_P(HashAlgorithmTest, KnownAnswers) {
  using Hash = typename TestFixture::HashType;
  constexpr std::size_t kDigestBytes = TypeParam::kHashSize / 8;
  for (const HashVector& v : TypeParam::kVectors) {
    SCOPED_TRACE(v.name);
    Bytes message;
    for (std::size_t i = 0; i < v.repeat; ++i) message.append(v.unit);
    // Bytes behind the digest show whether Final writes more than its size.
    Bytes out(kDigestBytes + 8, '\xCC');
    Hash h;
    h.Init();
    h.UpdateStr(message);
    h.Final(out.data());
    EXPECT_EQ(ToHex(out.substr(0, kDigestBytes)), v.digest);
    EXPECT_EQ(out.substr(kDigestBytes), Bytes(8, '\xCC'));
  }
}

TYPED_TEST_P(HashAlgorithmTest, ClassInformationAndSelfTest) {
  using Hash = typename TestFixture::HashType;
  const TMC_hashclass cls = ClassOf<Hash>();
  EXPECT_EQ(cls->GetId(), TypeParam::kId);
  EXPECT_EQ(cls->GetAlgorithm(), TypeParam::kAlgorithm);
  EXPECT_EQ(cls->GetHashSize(), TypeParam::kHashSize);
  EXPECT_TRUE(cls->SelfTest());

  // Through the base, as InitStr and a form see it: the class's values, writes ignored.
  std::unique_ptr<TMC_hash> h(cls->Create(nullptr));
  EXPECT_EQ(h->ClassType(), cls);
  h->SetId(99);
  h->SetAlgorithm("MD5");
  h->SetHashSize(128);
  EXPECT_EQ(h->Id(), TypeParam::kId);
  EXPECT_EQ(h->Algorithm(), TypeParam::kAlgorithm);
  EXPECT_EQ(h->HashSize(), TypeParam::kHashSize);
}

TYPED_TEST_P(HashAlgorithmTest, RandomMessagesInRandomPiecesMatchOpenSsl) {
  using Hash = typename TestFixture::HashType;
  TestRng rng;
  Hash h;  // one instance for all messages: Init after Final must start clean
  auto check = [&](std::size_t length) {
    const Bytes message = rng.Next(length);
    h.Init();
    // Pieces of 0 to 130 bytes: empty ones, ones that straddle a block, ones that fill it.
    for (std::size_t at = 0; at < message.size();) {
      const std::size_t n = rng.Below(static_cast<std::uint32_t>(std::min<std::size_t>(message.size() - at, 130)) + 1);
      h.Update(message.data() + at, static_cast<std::uint32_t>(n));
      at += n;
    }
    EXPECT_EQ(ToHex(FinalOf(h)), ToHex(TestFixture::Reference(message))) << "length " << length;
  };
  for (int i = 0; i < 300; ++i) check(rng.Below(301));
  for (std::size_t length : {1000, 4099, 20000}) check(length);
}

TYPED_TEST_P(HashAlgorithmTest, SplitAtEveryPointMatchesOneCall) {
  using Hash = typename TestFixture::HashType;
  const Bytes message = TestRng().Next(130);
  const Bytes whole = DigestOf<Hash>(message);
  EXPECT_EQ(ToHex(whole), ToHex(TestFixture::Reference(message)));
  for (std::uint32_t k = 0; k <= message.size(); ++k) {
    Hash h;
    h.Init();
    h.Update(message.data(), k);
    h.Update(message.data() + k, static_cast<std::uint32_t>(message.size()) - k);
    EXPECT_EQ(ToHex(FinalOf(h)), ToHex(whole)) << "split at " << k;
  }
}

TYPED_TEST_P(HashAlgorithmTest, PaddingEdges) {
  // 55 bytes leave room for the marker and the length, 56 push the length into an extra
  // block, 64 fill a block that Update compresses at once.
  for (std::uint32_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u}) {
    SCOPED_TRACE(length);
    const Bytes message = TestRng(length).Next(length);
    Exposed<typename TestFixture::HashType> h;
    h.Init();
    h.Update(message.data(), length);
    EXPECT_EQ(h.BlockFill, length % 64);
    EXPECT_EQ(h.BitCountLow, 8 * length);
    EXPECT_EQ(ToHex(FinalOf(h)), ToHex(TestFixture::Reference(message)));
  }
}

TYPED_TEST_P(HashAlgorithmTest, BitCountCarriesIntoHighWord) {
  // Reaching 2^32 bits for real takes 512 MiB, so the count is started near the edge.
  struct Case {
    std::uint32_t high, low, size, expectHigh, expectLow;
  };
  static const Case kCases[] = {
      {0x00000000u, 0xFFFFFFF0u, 1, 0x00000000u, 0xFFFFFFF8u},  // just below: no carry
      {0x00000000u, 0xFFFFFFF8u, 1, 0x00000001u, 0x00000000u},  // exactly to 2^32
      {0x00000005u, 0xFFFFFF00u, 64, 0x00000006u, 0x00000100u},
      {0xFFFFFFFFu, 0xFFFFFFF8u, 1, 0x00000000u, 0x00000000u},  // wraps modulo 2^64
  };
  const Bytes message(64, 'x');
  for (const Case& c : kCases) {
    Exposed<typename TestFixture::HashType> h;
    h.Init();
    h.BitCountHigh = c.high;
    h.BitCountLow = c.low;
    h.Update(message.data(), c.size);
    EXPECT_EQ(h.BitCountHigh, c.expectHigh) << std::hex << c.high << ":" << c.low << " + " << c.size;
    EXPECT_EQ(h.BitCountLow, c.expectLow) << std::hex << c.high << ":" << c.low << " + " << c.size;
  }
}

TYPED_TEST_P(HashAlgorithmTest, UnusableUntilInitAndWipedAfterFinalOrBurn) {
  using Probe = Exposed<typename TestFixture::HashType>;
  const Bytes message = TestRng().Next(100);
  struct State {
    const char* name;
    void (*reach)(Probe&, const Bytes&);
  };
  // A high count word that a message of test size never reaches, so its wipe shows too.
  static const State kStates[] = {
      {"new", [](Probe&, const Bytes&) {}},
      {"after Final", [](Probe& h, const Bytes& m) { h.Init(), h.UpdateStr(m), h.BitCountHigh = 1, FinalOf(h); }},
      {"after Burn", [](Probe& h, const Bytes& m) { h.Init(), h.UpdateStr(m), h.BitCountHigh = 1, h.Burn(); }},
  };
  for (const State& s : kStates) {
    SCOPED_TRACE(s.name);
    Probe h;
    s.reach(h, message);
    EXPECT_TRUE(IsWiped(h));
    ExpectHashNotInitialized([&] { h.Update(message.data(), 1); });
    ExpectHashNotInitialized([&] { h.Update(message.data(), 0); });
    Bytes out(TypeParam::kHashSize / 8, '\xA5');
    ExpectHashNotInitialized([&] { h.Final(out.data()); });
    EXPECT_EQ(out, Bytes(out.size(), '\xA5')) << "Final wrote to the digest";
    EXPECT_TRUE(IsWiped(h));
  }
}

TYPED_TEST_P(HashAlgorithmTest, InitDiscardsMessageInProgress) {
  using Hash = typename TestFixture::HashType;
  // 70 bytes: one compressed block plus six waiting, so state, count and buffer all
  // carry traces of the discarded message.
  const Bytes discarded = TestRng().Next(70);
  Hash h;
  h.Init();
  h.UpdateStr(discarded);
  h.Init();
  h.UpdateStr("abc");
  EXPECT_EQ(ToHex(FinalOf(h)), ToHex(TestFixture::Reference("abc")));
}

TYPED_TEST_P(HashAlgorithmTest, DestroyingInitialisedHashWipesItsState) {
  // The base destructor cannot reach the algorithm's Burn, so each algorithm must burn
  // in its own. Destroy one in storage the test keeps, then look at what is left there.
  using Probe = Exposed<typename TestFixture::HashType>;
  alignas(Probe) unsigned char storage[sizeof(Probe)];
  auto* h = new (storage) Probe;
  h->Init();
  h->UpdateStr(TestRng().Next(100));
  const auto offset = [&](const void* field) { return static_cast<const unsigned char*>(field) - storage; };
  const std::ptrdiff_t stateAt = offset(h->HashState), bufferAt = offset(h->BlockBuffer);
  const std::size_t stateBytes = sizeof h->HashState, bufferBytes = sizeof h->BlockBuffer;
  ASSERT_FALSE(AllZero(storage + stateAt, stateBytes));
  ASSERT_FALSE(AllZero(storage + bufferAt, bufferBytes));
  h->~Probe();
  EXPECT_TRUE(AllZero(storage + stateAt, stateBytes)) << ToHex(storage + stateAt, stateBytes);
  EXPECT_TRUE(AllZero(storage + bufferAt, bufferBytes)) << ToHex(storage + bufferAt, bufferBytes);
}

REGISTER_TYPED_TEST_SUITE_P(HashAlgorithmTest, KnownAnswers, ClassInformationAndSelfTest,
                            RandomMessagesInRandomPiecesMatchOpenSsl, SplitAtEveryPointMatchesOneCall, PaddingEdges,
                            BitCountCarriesIntoHighWord, UnusableUntilInitAndWipedAfterFinalOrBurn,
                            InitDiscardsMessageInProgress, DestroyingInitialisedHashWipesItsState);
