// The whole age text: the encryptor against a text computed with OpenSSL alone, round
// trips around the chunk size in pieces, the first bytes that tell the form, and a
// table of texts one fault away from a good one, each with the verdict it must get.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

#include "formats/age/age.h"
#include "tests/formats/age/reference.h"
#include "tests/formats/age/verdict.h"
#include "tests/support/cpu_paths.h"

// Runs whole age texts through encryption and decryption and compares them with texts built from
// OpenSSL primitives. Encrypt feeds the encryptor a seeded generator, and the tests draw the same
// file key, salt and nonce from a TestRng of the same seed, so both sides must agree byte for
// byte. Seed 1 is the link: Encrypt's default, WithStanzas and Good all start from it, and a
// change in one place breaks the others. Cases bends such texts by one fault each, and AgeVerdicts
// decrypts them and checks both the verdict and what was released before the throw.
MEMOCRYPT_CPU_PATHS(Age, "chacha20", "poly1305", "base64");

namespace {

namespace ref = age_reference;

// Plain bytes in a whole chunk. Sealed, a chunk is 16 bytes longer for its tag, so offsets into a
// payload step by kChunk + 16.
constexpr std::size_t kChunk = 65536;
// The space and the non-ASCII letters make the encryptor and the reference agree on the exact
// bytes that go into scrypt.
const std::string kPassphrase = "correct horse 배터리";
const std::string kBegin = "-----BEGIN AGE ENCRYPTED FILE-----\n";
const std::string kEnd = "-----END AGE ENCRYPTED FILE-----\n";

// The encryptor's randomness: the bytes of a seeded generator, so that a test knows
// the file key, salt and nonce it drew (in that order).
AgeRandom FixedRandom(std::uint32_t seed) {
  // The returned function outlives this call, and copies of it must go on from one generator
  // state, so the generator is shared rather than captured by value.
  auto rng = std::make_shared<TestRng>(seed);
  return [rng](std::span<std::uint8_t> out) {
    const Bytes bytes = rng->Next(out.size());
    std::memcpy(out.data(), bytes.data(), out.size());
  };
}

// Built without the code under test: OpenSSL's Base64 cut at 64 columns between the two label
// lines.
std::string Armor(const Bytes& binary) { return kBegin + Wrap(OpenSslBase64(binary), 64, "", "\n") + kEnd; }

// Gives the same text for the same seed and plain text. Work factor 10 keeps scrypt at 2^10 blocks
// of 1 KiB, which is 1 MiB, so that the many derivations here stay quick. With pieces set, the
// input arrives in cuts drawn from that generator, which must not change the result.
Bytes Encrypt(const Bytes& plain, bool armored, std::uint32_t seed = 1, const std::string& passphrase = kPassphrase,
              TestRng* pieces = nullptr) {
  AgeEncryptor encryptor(passphrase, {.workFactor = 10, .armored = armored, .progress = {}}, FixedRandom(seed));
  Bytes out;
  if (pieces != nullptr) {
    InPieces(*pieces, plain, 200000, [&](const char* p, std::size_t n) { encryptor.Update(p, n, out); });
  } else {
    encryptor.Update(plain.data(), plain.size(), out);
  }
  encryptor.Final(out);
  return out;
}

// A caller that expects a throw passes released, because the return value is lost then and the
// bytes appended before the fault would go unseen.
Bytes Decrypt(const Bytes& text, const std::string& passphrase = kPassphrase, TestRng* pieces = nullptr,
              Bytes* released = nullptr) {
  AgeDecryptor decryptor(passphrase);
  Bytes scratch;
  // Both calls below append through this reference, so released fills up as the text is read and
  // not only at the end.
  Bytes& out = released != nullptr ? *released : scratch;
  if (pieces != nullptr) {
    InPieces(*pieces, text, 200000, [&](const char* p, std::size_t n) { decryptor.Update(p, n, out); });
  } else {
    decryptor.Update(text.data(), text.size(), out);
  }
  decryptor.Final(out);
  return out;
}

TEST(Age, EncryptorWritesTheTextOpenSslComputesAndReadsItBackInAnyPieces) {
  TestRng rng;
  // The sizes sit where the last chunk changes shape: 0 is a single empty chunk, kChunk a single
  // whole one, kChunk + 1 a whole chunk and one of 1 byte, and 3 << 20 is 48 whole chunks.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kChunk - 1, kChunk, kChunk + 1, 2 * kChunk,
                           std::size_t{3 << 20}}) {
    const Bytes plain = rng.Next(size);
    // A second generator with the seed Encrypt is given below. It is separate from rng, whose
    // draws for the plain text and the cuts would shift the sequence.
    TestRng drawn(1);
    // The order of the three draws must be the encryptor's own; swapping two of them would give
    // another text.
    const Bytes fileKey = drawn.Next(16), salt = drawn.Next(16), nonce = drawn.Next(16);
    const Bytes binary = ref::Header(kPassphrase, fileKey, salt, 10) + ref::Payload(fileKey, nonce, plain);
    EXPECT_EQ(Encrypt(plain, false, 1, kPassphrase, &rng), binary) << size;
    EXPECT_EQ(Encrypt(plain, true, 1, kPassphrase, &rng), Armor(binary)) << size;
    EXPECT_EQ(Decrypt(binary, kPassphrase, &rng), plain) << size;
    EXPECT_EQ(Decrypt(Armor(binary), kPassphrase, &rng), plain) << size;
  }
}

TEST(Age, FreshRandomnessForEveryText) {
  // Without a fixed generator every text draws its own file key, salt and nonce.
  const auto encrypt = [] {
    AgeEncryptor encryptor(kPassphrase, {.workFactor = 10, .armored = false, .progress = {}});
    Bytes out;
    encryptor.Final(out);
    return out;
  };
  const Bytes a = encrypt(), b = encrypt();
  // The version line takes 22 bytes and "-> scrypt " 10, so the 22 characters of the salt lie at
  // 32 to 53, inside the 60 compared.
  EXPECT_NE(a.substr(0, 60), b.substr(0, 60));  // the salt
  // The payload of an empty text is a 16-byte nonce and one empty chunk, which is just its 16-byte
  // tag. The nonce therefore starts 32 bytes from the end.
  EXPECT_NE(a.substr(a.size() - 32, 16), b.substr(b.size() - 32, 16));  // the nonce
  EXPECT_EQ(Decrypt(a), "");
}

// The binary form is told by "age-encryption.org/", 19 bytes, so 19 suffice and 18 do not. The
// version after the slash plays no part: a later version is still an age text, and it is the
// header reader that refuses it. Whitespace may come before the armor but not before a binary
// text.
TEST(Age, DetectsTheFormFromTheFirstBytes) {
  const Bytes binary = Encrypt("x", false), armored = Encrypt("x", true);
  const std::pair<std::string, AgeForm> cases[] = {
      {armored, AgeForm::Armored},
      {" \r\n\t" + armored.substr(0, 40), AgeForm::Armored},
      {binary.substr(0, 19), AgeForm::Binary},
      {binary, AgeForm::Binary},
      {"age-encryption.org/v2\n", AgeForm::Binary},  // an age text, of a version not read here
      {" " + binary, AgeForm::NotAge},               // a binary text starts at its first byte
      {binary.substr(0, 18), AgeForm::NotAge},
      {armored.substr(0, 20), AgeForm::NotAge},
      {"-----BEGIN age encrypted file-----\n", AgeForm::NotAge},
      {"-----BEGIN PGP MESSAGE-----\n", AgeForm::NotAge},
      {"U2FsdGVkX1", AgeForm::NotAge},
      {"", AgeForm::NotAge},
  };
  for (const auto& [start, form] : cases) EXPECT_EQ(DetectAge(start), form) << start;
  // The decryptor tells the same from the bytes it has had.
  for (const Bytes& text : {binary, armored}) {
    AgeDecryptor decryptor(kPassphrase);
    Bytes out;
    // Ten bytes are "age-encryp" or "-----BEGIN", too few to tell either form, so the decryptor
    // must wait without refusing them.
    decryptor.Update(text.data(), 10, out);
    EXPECT_EQ(decryptor.Form(), AgeForm::NotAge);
    decryptor.Update(text.data() + 10, text.size() - 10, out);
    EXPECT_EQ(decryptor.Form(), text == binary ? AgeForm::Binary : AgeForm::Armored);
  }
}

// A callback that returns true lets the derivation go on, and one that returns false ends it with
// EAbort.
TEST(Age, KeyDerivationReportsProgressAndCancels) {
  std::uint64_t calls = 0, last = 0, total = 0;
  const ScryptProgress count = [&](std::uint64_t done, std::uint64_t all) {
    ++calls, last = done, total = all;
    return true;
  };
  AgeEncryptor encryptor(kPassphrase, {.workFactor = 12, .armored = true, .progress = count}, FixedRandom(1));
  Bytes text;
  encryptor.Final(text);
  EXPECT_GT(calls, 0u);
  // The last report must be the finished one, or a progress display would stop short of its end.
  EXPECT_EQ(last, total);

  const ScryptProgress cancel = [](std::uint64_t, std::uint64_t) { return false; };
  // The throw comes from the constructor alone, so the encryptor derives its key there, before it
  // is given any text.
  EXPECT_THROW(AgeEncryptor(kPassphrase, {.workFactor = 12, .armored = true, .progress = cancel}), EAbort);
  // The decryptor cannot derive anything until it has read the salt and the work factor, so here
  // the constructor passes and Update throws.
  AgeDecryptor decryptor(kPassphrase, cancel);
  Bytes out;
  EXPECT_THROW(decryptor.Update(text.data(), text.size(), out), EAbort);
  EXPECT_EQ(out, "");
}

// The refused factors include 9, just under the 10 that the other tests encrypt with, and 23,
// which is also too high for reading. The message must name the factor that was asked for.
TEST(Age, EncryptionTakesTheWorkFactorsOfItsRangeOnly) {
  for (unsigned factor : {0u, 9u, 23u, 40u})
    EXPECT_EQ(VerdictOf([&] { AgeEncryptor(kPassphrase, {.workFactor = factor, .armored = true, .progress = {}}); }),
              Refused(Msg::AgeWorkFactorRange, std::to_string(factor)));
  // Pins the defaults, since a caller that leaves the options alone depends on them. Factor 18
  // costs 2^18 KiB, which is 256 MiB.
  EXPECT_EQ(AgeEncryptOptions{}.workFactor, 18u);
  EXPECT_TRUE(AgeEncryptOptions{}.armored);
}

// A text one fault away from a good one, and what reading it must say.
struct Case {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  Bytes text;
  // An empty Verdict stands for a text that reads without a throw.
  Verdict verdict;
  std::string passphrase = kPassphrase;
};

// A binary text from header lines of our choosing, with a MAC that holds and a good
// payload after it, so that only the fault in the lines is wrong.
Bytes WithStanzas(const std::string& stanzas, const Bytes& plain = "plain") {
  // Draws with seed 1, so the file key is the one sealed in Good's stanza body. With another seed,
  // the good stanza would open to a key that matches neither the MAC nor the payload.
  TestRng drawn(1);
  const Bytes fileKey = drawn.Next(16), salt = drawn.Next(16), nonce = drawn.Next(16);
  // The MAC covers the header from the version line through "---", without the space that follows.
  const std::string covered = "age-encryption.org/v1\n" + stanzas + "---";
  return covered + " " + ref::UnpaddedBase64(ref::Hmac(ref::Hkdf(fileKey, "", "header"), covered)) + "\n" +
         ref::Payload(fileKey, nonce, plain);
}

// The scrypt stanza of the good text, and its parts.
struct Good {
  // Members are initialised in the order they are declared, so the generator must stay first and
  // the file key before the salt. Moving them would change the draws.
  TestRng drawn{1};
  Bytes fileKey = drawn.Next(16), salt = drawn.Next(16), nonce = drawn.Next(16);
  std::string saltText = ref::UnpaddedBase64(salt);
  // The 16-byte file key and its tag are 32 bytes, or 43 characters without padding, so the body
  // is one short line. The salt goes into scrypt with its label in front, while the stanza carries
  // the bare salt.
  std::string body = ref::UnpaddedBase64(
      ref::Seal(ref::Scrypt(kPassphrase, "age-encryption.org/v1/scrypt" + salt, 10), Bytes(12, '\0'), fileKey));
  // Takes the text after the type as it stands, so a case can spoil the salt or the factor while
  // the body stays good.
  std::string Stanza(const std::string& arguments) const { return "-> scrypt " + arguments + "\n" + body + "\n"; }
  std::string Stanza() const { return Stanza(saltText + " 10"); }
  std::string StanzaWithBody(const Bytes& other) const {
    return "-> scrypt " + saltText + " 10\n" + ref::UnpaddedBase64(other) + "\n";
  }
};

// A file that cannot be opened gives empty bytes, which read as no age text. The case then fails
// on its verdict instead of passing unnoticed.
Bytes FromFile(const std::string& name) {
  std::ifstream in(std::string(AGE_TEST_DATA) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// An absent pattern must not go by quietly, since the case would then test an undamaged text under
// the name of a fault.
std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  return text.replace(at, what.size(), with);
}

std::vector<Case> Cases() {
  const Good good;
  // Two whole chunks and one of 10 bytes, so the cases can hit a first, a middle and a short last
  // chunk.
  const Bytes plain = TestRng(3).Next(2 * kChunk + 10);
  const Bytes binary = Encrypt(plain, false), armored = Encrypt(plain, true);
  // Base64 has no "-", so the first "\n---" is the MAC line's start. Here it is found at 101,
  // which makes the header 150 bytes, with the MAC's 43 characters at headerSize - 44.
  const std::size_t headerSize = binary.find("\n---") + 49;  // "\n---", a space, the MAC, LF
  // The text ends in a line end, so this count is also the number of the END line: 2738 for this
  // plain text.
  const int lines = static_cast<int>(std::count(armored.begin(), armored.end(), '\n'));
  const std::string header = binary.substr(0, headerSize);
  const auto damaged = Refused(Msg::AgeHeaderDamaged);
  // Messages count chunks from 1, while the counter that goes into the sealing starts at 0.
  const auto chunk = [](int n) { return Refused(Msg::AgePayloadDamaged, std::to_string(n)); };
  const auto armorLine = [](int n) { return Refused(Msg::AgeArmorDamaged, MessageArg::Grouped(n)); };
  // Scrypt with r 8 needs 2^factor KiB: 23 gives 8 GiB and 40 gives 1 PiB. A factor too long for
  // any integer type must come back digit for digit, with its memory written as a power.
  const auto tooHigh = [](const char* factor, const char* memory) {
    return Refused(Msg::AgeWorkFactorTooHigh, std::string(factor) + ", " + memory);
  };

  // SaltBitsPastTheEnd: 22 characters carry 132 bits for a salt of 128, so the last 4 must be
  // zero, and "B" sets one. SaltChanged and WorkFactorChanged have a MAC that holds, but scrypt
  // gives another key and the body does not open, which looks the same as a wrong passphrase.
  // MacChanged keeps a well-formed MAC, so the header counts as altered, not damaged.
  // PayloadOfAnotherText can cut at headerSize because the header's length does not depend on the
  // seed.
  std::vector<Case> cases = {
      // Good texts, as a check on the kit itself.
      {"Binary", binary, {}},
      {"Armored", armored, {}},
      {"ArmoredWithCrLfAndWhitespaceAround", "\r\n  " + ReplaceFirst(armored, "\n", "\r\n") + "\n\n", {}},
      {"Stanzas", WithStanzas(good.Stanza()), {}},

      {"Empty", "", Refused(Msg::AgeNotAgeText)},
      {"OtherText", "the quick brown fox", Refused(Msg::AgeNotAgeText)},
      {"WhitespaceOnly", " \n\t\r\n", Refused(Msg::AgeNotAgeText)},
      {"BinaryAfterWhitespace", "\n" + binary, Refused(Msg::AgeNotAgeText)},
      {"OtherArmor", "-----BEGIN PGP MESSAGE-----\n" + armored.substr(kBegin.size()), Refused(Msg::AgeNotAgeText)},
      {"LabelInOtherCase", "-----BEGIN age encrypted file-----\n" + armored.substr(kBegin.size()),
       Refused(Msg::AgeNotAgeText)},
      {"StartOfAVersionLineOnly", "age-encrypt", Refused(Msg::AgeNotAgeText)},

      {"ArmorSpaceAtLineEnd", Bytes(armored).insert(kBegin.size() + 64, " "), armorLine(2)},
      {"ArmorTextAfter", armored + "-- \nsignature\n", armorLine(lines + 1)},
      {"ArmorEmptyLineBeforeEnd", ReplaceFirst(armored, kEnd, "\n" + kEnd), armorLine(lines)},
      {"ArmorCut", armored.substr(0, armored.size() - kEnd.size()), armorLine(lines)},

      {"OtherVersion", ReplaceFirst(binary, "/v1\n", "/v2\n"), damaged},
      {"CrLfHeaderLine", ReplaceFirst(binary, "/v1\n", "/v1\r\n"), damaged},
      {"CrLfHeaderLineInArmor", Armor(ReplaceFirst(binary, "/v1\n", "/v1\r\n")), damaged},
      {"CrLfStanzaLine", WithStanzas("-> scrypt " + good.saltText + " 10\r\n" + good.body + "\n"), damaged},
      {"TwoArguments", WithStanzas(good.Stanza(good.saltText)), damaged},
      {"FourArguments", WithStanzas(good.Stanza(good.saltText + " 10 x")), damaged},
      {"SaltPadded", WithStanzas(good.Stanza(good.saltText + "== 10")), damaged},
      {"SaltOf15Bytes", WithStanzas(good.Stanza(ref::UnpaddedBase64(good.salt.substr(1)) + " 10")), damaged},
      {"SaltOf17Bytes", WithStanzas(good.Stanza(ref::UnpaddedBase64(good.salt + "x") + " 10")), damaged},
      {"SaltBitsPastTheEnd", WithStanzas(good.Stanza(good.saltText.substr(0, 21) + "B 10")), damaged},
      {"FactorWithLeadingZero", WithStanzas(good.Stanza(good.saltText + " 010")), damaged},
      {"FactorZero", WithStanzas(good.Stanza(good.saltText + " 0")), damaged},
      {"FactorSigned", WithStanzas(good.Stanza(good.saltText + " +10")), damaged},
      {"FactorNotDecimal", WithStanzas(good.Stanza(good.saltText + " 0xA")), damaged},
      {"BodyOf31Bytes", WithStanzas(good.StanzaWithBody(Bytes(31, 'x'))), damaged},
      {"BodyOf33Bytes", WithStanzas(good.StanzaWithBody(Bytes(33, 'x'))), damaged},
      {"ScryptBesideAnotherStanza", WithStanzas(good.Stanza() + "-> X25519 abc\n" + good.body + "\n"), damaged},
      {"ScryptAfterAnotherStanza", WithStanzas("-> X25519 abc\n" + good.body + "\n" + good.Stanza()), damaged},
      {"TwoScryptStanzas", WithStanzas(good.Stanza() + good.Stanza()), damaged},
      {"HeaderWithoutMacLine", binary.substr(0, binary.find("\n---") + 1), damaged},
      {"HeaderCutInMac", binary.substr(0, headerSize - 10), damaged},
      {"NoNonce", header, damaged},
      {"NonceCutShort", binary.substr(0, headerSize + 10), damaged},
      {"NoNonceInArmor", Armor(header), damaged},

      {"ToAKey", FromFile("to_a_key.age"), Refused(Msg::AgeEncryptedToKey)},
      {"ToAKeyArmored", FromFile("to_a_key_armored.age"), Refused(Msg::AgeEncryptedToKey)},
      {"OtherStanzaTypes", WithStanzas("-> example.com/enigma x y\n\n-> scrypt-like\nAAAA\n"),
       Refused(Msg::AgeEncryptedToKey)},

      {"WorkFactor23", WithStanzas(good.Stanza(good.saltText + " 23")), tooHigh("23", "8 GiB")},
      {"WorkFactor40", WithStanzas(good.Stanza(good.saltText + " 40")), tooHigh("40", "1 PiB")},
      {"WorkFactorHuge", WithStanzas(good.Stanza(good.saltText + " 123456789012345678901234567890")),
       tooHigh("123456789012345678901234567890", "2^(123456789012345678901234567890 + 10) B")},

      {"WrongPassphrase", binary, Refused(Msg::AgeWrongPassphrase), "correct horse 배터리 "},
      {"EmptyPassphrase", armored, Refused(Msg::AgeWrongPassphrase), ""},
      {"SaltChanged", WithStanzas(good.Stanza(ref::UnpaddedBase64(Bytes(16, 'x')) + " 10")),
       Refused(Msg::AgeWrongPassphrase)},
      {"WorkFactorChanged", WithStanzas(good.Stanza(good.saltText + " 11")), Refused(Msg::AgeWrongPassphrase)},

      {"MacChanged", ReplaceFirst(binary, binary.substr(headerSize - 44, 43), ref::UnpaddedBase64(Bytes(32, 'm'))),
       Refused(Msg::AgeHeaderAltered)},
      {"MacChangedInArmor",
       Armor(ReplaceFirst(binary, binary.substr(headerSize - 44, 43), ref::UnpaddedBase64(Bytes(32, 'm')))),
       Refused(Msg::AgeHeaderAltered)},

      {"PayloadOfAnotherText", header + Encrypt(plain, false, 2).substr(headerSize), chunk(1)},
      {"ChunkCut", binary.substr(0, headerSize + 16 + kChunk + 16), chunk(2)},
      {"LastChunkCut", binary.substr(0, binary.size() - 1), chunk(3)},
  };
  Bytes flipped = binary;
  // Skips the header, the nonce and the first sealed chunk, and lands 100 bytes into the second:
  // 150 + 16 + 65552 + 100 = 65818.
  flipped[headerSize + 16 + kChunk + 16 + 100] ^= 0x20;
  cases.push_back({"ChunkChanged", flipped, chunk(2)});
  // The armor is made after the change and is itself whole, so the fault must come through it and
  // be named by the payload.
  cases.push_back({"ChunkChangedInArmor", Armor(flipped), chunk(2)});
  return cases;
}

class AgeVerdicts : public testing::TestWithParam<Case> {};

// Reads each text once in a single call and once in random cuts; the verdict may not depend on
// where the input was split.
TEST_P(AgeVerdicts, OnEachFault) {
  const Case& c = GetParam();
  TestRng rng;
  for (TestRng* pieces : {static_cast<TestRng*>(nullptr), &rng}) {
    Bytes released;
    EXPECT_EQ(VerdictOf([&] { Decrypt(c.text, c.passphrase, pieces, &released); }), c.verdict);
    // Only whole chunks that proved, and nothing at all for a fault before the payload.
    if (!c.verdict.thrown) continue;
    // The last chunk of the cases' long text has 10 bytes, so releasing it would leave a remainder
    // of 10. ArmorTextAfter needs this: its chunks are good, yet the last one must be held back
    // until the end of the armor is known to be clean.
    EXPECT_EQ(released.size() % kChunk, 0u);
    // Payload and armor faults can show up after earlier chunks have been released; the other
    // refusals belong to the form, the header or the key, which are settled before the first plain
    // byte.
    if (c.verdict.message != Msg::AgePayloadDamaged && c.verdict.message != Msg::AgeArmorDamaged) {
      EXPECT_TRUE(released.empty()) << released.size();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, AgeVerdicts, testing::ValuesIn(Cases()),
                         [](const auto& row) { return row.param.name; });

}  // namespace
