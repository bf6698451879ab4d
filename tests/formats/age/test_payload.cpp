// The payload stream against OpenSSL at the sizes around a chunk, in pieces, and every
// way a payload can be damaged or cut, with the chunk it names and nothing of a chunk
// that failed in the output.
#include <gtest/gtest.h>

#include "formats/age/payload.h"
#include "tests/formats/age/reference.h"
#include "tests/formats/age/verdict.h"
#include "tests/support/cpu_paths.h"

// Whole chunks go through the AEAD's vector paths.
MEMOCRYPT_CPU_PATHS(AgePayload, "chacha20", "poly1305");

namespace {

namespace ref = age_reference;

constexpr std::size_t kChunk = 65536;

template <std::size_t N>
std::span<const std::uint8_t, N> Fixed(const Bytes& b) {
  return std::span<const std::uint8_t, N>(reinterpret_cast<const std::uint8_t*>(b.data()), N);
}

struct Read {
  Verdict verdict;
  Bytes out;  // what the reader appended, also when it threw
};

Read ReadPayload(const Bytes& fileKey, const Bytes& payload, TestRng* rng = nullptr) {
  AgePayloadReader reader(Fixed<16>(fileKey));
  Read r;
  r.verdict = VerdictOf([&] {
    if (rng != nullptr) {
      InPieces(*rng, payload, 100000, [&](const char* p, std::size_t n) { reader.Update(p, n, r.out); });
    } else {
      reader.Update(payload.data(), payload.size(), r.out);
    }
    reader.Final(r.out);
  });
  return r;
}

TEST(AgePayload, MatchesOpenSslAroundTheChunkSizeInAnyPieces) {
  TestRng rng;
  const Bytes fileKey = rng.Next(16), nonce = rng.Next(16);
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kChunk - 1, kChunk, kChunk + 1, 2 * kChunk,
                           2 * kChunk + 17, std::size_t{3 << 20}}) {
    const Bytes plain = rng.Next(size);
    AgePayloadWriter writer(Fixed<16>(fileKey), Fixed<16>(nonce));
    Bytes payload;
    InPieces(rng, plain, 150000, [&](const char* p, std::size_t n) { writer.Update(p, n, payload); });
    writer.Final(payload);
    ASSERT_EQ(payload, ref::Payload(fileKey, nonce, plain)) << size;
    const Read r = ReadPayload(fileKey, payload, &rng);
    EXPECT_FALSE(r.verdict.thrown) << size;
    EXPECT_EQ(r.out, plain) << size;
  }
}

// Payloads one fault away from a good one, built from chunks sealed by OpenSSL.
struct Fault {
  const char* name;
  Bytes payload;
  Verdict verdict;
  std::size_t released;  // plain bytes appended before the fault
};

struct FaultKit {
  TestRng rng{7};
  Bytes fileKey = rng.Next(16), nonce = rng.Next(16), key = ref::Hkdf(fileKey, nonce, "payload");
  Bytes a = rng.Next(kChunk), b = rng.Next(kChunk), c = rng.Next(100);

  std::vector<Fault> Faults() {
    const Bytes good =
        nonce + ref::Chunk(key, 0, false, a) + ref::Chunk(key, 1, false, b) + ref::Chunk(key, 2, true, c);
    const std::size_t sealed = kChunk + 16;
    Bytes flipped = good;
    flipped[16 + sealed + 5] ^= 1;
    const auto chunk = [](std::uint64_t n) { return Refused(Msg::AgePayloadDamaged, std::to_string(n)); };
    return {
        {"ByteChangedInChunk2", flipped, chunk(2), kChunk},
        {"TagChangedInLastChunk", good.substr(0, good.size() - 1) + "x", chunk(3), 2 * kChunk},
        {"CutAfterAWholeChunk", good.substr(0, 16 + 2 * sealed), chunk(3), kChunk},
        {"CutInsideTheLastChunk", good.substr(0, good.size() - 20), chunk(3), 2 * kChunk},
        {"CutInsideATag", good.substr(0, 16 + sealed + 10), chunk(2), kChunk},
        {"BytesAfterTheLastChunk", good + "x", chunk(3), 2 * kChunk},
        {"ChunksSwapped",
         nonce + ref::Chunk(key, 1, false, b) + ref::Chunk(key, 0, false, a) + ref::Chunk(key, 2, true, c), chunk(1),
         0},
        {"LastChunkNotMarkedLast", nonce + ref::Chunk(key, 0, false, c), chunk(1), 0},
        {"EmptyLastChunkAfterOthers", nonce + ref::Chunk(key, 0, false, a) + ref::Chunk(key, 1, true, ""), chunk(2),
         kChunk},
        {"TwoLastChunks", nonce + ref::Chunk(key, 0, true, a) + ref::Chunk(key, 1, true, c), chunk(2), 0},
        {"WholeLastChunkThenMore", nonce + ref::Chunk(key, 0, true, a) + "x", chunk(2), 0},
        {"NothingAfterTheNonce", nonce, chunk(1), 0},
        {"OtherNonce", rng.Next(16) + good.substr(16), chunk(1), 0},
        {"NonceCutShort", nonce.substr(0, 10), Refused(Msg::AgeHeaderDamaged), 0},
        {"NoNonce", "", Refused(Msg::AgeHeaderDamaged), 0},
    };
  }
};

TEST(AgePayload, EachFaultNamesItsChunkAndReleasesOnlyProvedChunks) {
  FaultKit kit;
  TestRng pieces;
  for (const Fault& f : kit.Faults()) {
    for (TestRng* rng : {static_cast<TestRng*>(nullptr), &pieces}) {
      const Read r = ReadPayload(kit.fileKey, f.payload, rng);
      EXPECT_EQ(r.verdict, f.verdict) << f.name;
      EXPECT_EQ(r.out, (kit.a + kit.b).substr(0, f.released)) << f.name;
    }
  }
  // An empty text is one empty last chunk, and nothing else.
  const Read empty = ReadPayload(kit.fileKey, kit.nonce + ref::Chunk(kit.key, 0, true, ""));
  EXPECT_FALSE(empty.verdict.thrown);
  EXPECT_EQ(empty.out, "");
}

}  // namespace
