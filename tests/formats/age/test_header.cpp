// The header grammar: what the writer writes, read back byte for byte with the payload
// left over, the canonical Base64 of stanza bodies and every form the reader refuses.
#include <gtest/gtest.h>

#include "formats/age/header.h"
#include "tests/formats/age/verdict.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"

// Tests the header layer without any key: the unpadded Base64, the writer, and the reader that
// takes a header in pieces. ReadHeader drives the reader and gathers the bytes it does not take,
// which is how the tests see where the header ended. The round trip builds a header from stanzas
// and a MAC and reads it back at several piece sizes. The refusals join good parts with one bad
// one and expect the same verdict for each, and the last test feeds well-formed stanzas without
// end.
MEMOCRYPT_CPU_PATHS(AgeBase64, "base64");

namespace {

// The span does not own its bytes. A temporary string made from a literal lives until the end of
// the full expression, which is enough for a call but not for a stored span.
std::span<const std::uint8_t> Span(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Reads a header in pieces of the given size; returns what was left after it.
std::string ReadHeader(AgeHeaderReader& reader, const std::string& text, std::size_t piece) {
  std::string rest;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    const std::size_t n = std::min(piece, text.size() - at);
    // Update returns how many bytes it used. The rest of the piece in which the header ends, and
    // the later pieces whole, belong to the payload, so the reader must go on returning 0 once it
    // is done.
    const std::size_t taken = reader.Update(text.data() + at, n);
    rest.append(text, at + taken, n - taken);
  }
  return rest;
}

TEST(AgeBase64, IsUnpaddedAndOnlyTheCanonicalFormReads) {
  // RFC 4648 section 10 without its padding.
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg"},          {"fo", "Zm8"},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : vectors) {
    EXPECT_EQ(EncodeAgeBase64(Span(plain)), text);
    std::string out;
    EXPECT_TRUE(DecodeAgeBase64(text, out)) << text;
    EXPECT_EQ(out, plain);
  }
  // Padding, bits set past the last byte, one character over a group, and anything
  // outside the alphabet.
  for (const char* text : {"Zg==", "Zm8=", "Zh", "Zm9", "Zm9vY", "Zm 9v", "Zm9v\n", "Zm-v", "Zm_v"}) {
    std::string out;
    // "Zh" differs from "Zg" only in bits past the one byte it holds: 12 bits for 8, and "h" sets
    // the lowest. In the same way "Zm9" has 18 bits for 16. Accepting them would let two texts
    // stand for the same bytes.
    EXPECT_FALSE(DecodeAgeBase64(text, out)) << text;
  }
}

TEST(AgeHeader, ReadsWhatItWritesByteForByteAndLeavesThePayload) {
  TestRng rng;
  std::vector<AgeStanza> stanzas;
  // Bodies on both sides of a whole line (48 bytes are exactly 64 columns, and take
  // an empty line after them).
  for (std::size_t size : {0, 1, 32, 47, 48, 49, 96, 200})
    stanzas.push_back({{"type" + std::to_string(size), "arg", "{}!~"}, rng.Next(size)});
  const std::string mac = rng.Next(kAgeMacSize);
  const std::string covered = AgeHeaderWithoutMac(stanzas);
  // The MAC must have at least 32 bytes here, as first<32>() on a shorter span is undefined.
  const std::string text = covered + AgeMacLineEnd(std::span<const std::uint8_t, 32>(Span(mac).first<32>()));
  // The body of type0 is empty and still takes a line of its own, an empty one.
  const std::string start = "age-encryption.org/v1\n-> type0 arg {}!~\n\n-> type1 arg {}!~\n";
  EXPECT_EQ(covered.substr(0, start.size()), start);
  EXPECT_EQ(covered[start.size() + 2], '\n');  // one byte in two characters
  // The arguments line is 19 characters with its line end, so whole points at the first column of
  // the body.
  const std::size_t whole = covered.find("-> type48 arg {}!~\n") + 19;
  EXPECT_EQ(covered.substr(whole + 64, 2), "\n\n");
  // Pieces of 1 cut at each possible place, 7 falls unevenly across the lines, and the last size
  // takes the header and the payload in one call.
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, text.size() + 10}) {
    AgeHeaderReader reader;
    EXPECT_EQ(ReadHeader(reader, text + "payload", piece), "payload") << piece;
    ASSERT_TRUE(reader.Done());
    // The MAC is computed over these bytes, so they must be the ones read and not a header written
    // anew from the stanzas.
    EXPECT_EQ(reader.MacInput(), covered);
    EXPECT_EQ(std::string(reader.Mac().begin(), reader.Mac().end()), mac);
    ASSERT_EQ(reader.Stanzas().size(), stanzas.size());
    for (std::size_t i = 0; i < stanzas.size(); ++i) {
      EXPECT_EQ(reader.Stanzas()[i].arguments, stanzas[i].arguments);
      EXPECT_EQ(reader.Stanzas()[i].body, stanzas[i].body);
    }
  }
}

struct Refusal {
  const char* name;
  std::string header;
};

const std::string kVersion = "age-encryption.org/v1\n";
const std::string kStanza = "-> scrypt c2FsdA 10\nYm9keQ\n";
// The form is all that counts, as the reader has no key to check the value. 43 characters carry
// 258 bits for 256, and "A" leaves the last two zero; the "B" of MacBitsPastTheEnd does not.
const std::string kMac = "--- " + std::string(43, 'A') + "\n";
// A body ends at its first line shorter than 64 columns. After a whole line alone, the MAC line is
// therefore read as body and refused, and after "AAAA" a further body line is neither a stanza nor
// a MAC line.
const Refusal kRefusals[] = {
    {"CrLfAfterVersion", "age-encryption.org/v1\r\n" + kStanza + kMac},
    {"CrLfAfterArguments", kVersion + "-> scrypt c2FsdA 10\r\nYm9keQ\n" + kMac},
    {"CrLfAfterBody", kVersion + "-> scrypt c2FsdA 10\nYm9keQ\r\n" + kMac},
    {"CrLfAfterMac", kVersion + kStanza + "--- " + std::string(43, 'A') + "\r\n"},
    {"OtherVersion", "age-encryption.org/v2\n" + kStanza + kMac},
    {"NoStanza", kVersion + kMac},
    {"NoArguments", kVersion + "->\nYm9keQ\n" + kMac},
    {"EmptyArguments", kVersion + "-> \nYm9keQ\n" + kMac},
    {"TwoSpaces", kVersion + "-> scrypt  c2FsdA 10\nYm9keQ\n" + kMac},
    {"TrailingSpace", kVersion + "-> scrypt c2FsdA 10 \nYm9keQ\n" + kMac},
    {"TabInArgument", kVersion + "-> scrypt\tc2FsdA 10\nYm9keQ\n" + kMac},
    {"NonAsciiArgument", kVersion + "-> scr\xC3\xBCpt c2FsdA 10\nYm9keQ\n" + kMac},
    {"NoSpaceAfterArrow", kVersion + "->scrypt c2FsdA 10\nYm9keQ\n" + kMac},
    {"BodyLineTooLong", kVersion + "-> x\n" + std::string(65, 'A') + "\n" + kMac},
    {"WholeBodyLineWithoutShorterOne", kVersion + "-> x\n" + std::string(64, 'A') + "\n" + kMac},
    {"BodyPadded", kVersion + "-> x\nYm9keQ==\n" + kMac},
    {"BodyBitsPastTheEnd", kVersion + "-> x\nYm9keR\n" + kMac},
    {"BodyOneOver", kVersion + "-> x\nYm9ke\n" + kMac},
    {"BodySpace", kVersion + "-> x\nYm9k eQ\n" + kMac},
    {"ShortLineBeforeWholeOne", kVersion + "-> x\nAAAA\n" + std::string(64, 'A') + "\n\n" + kMac},
    {"MacWithoutSpace", kVersion + kStanza + "---" + std::string(43, 'A') + "\n"},
    {"MacShort", kVersion + kStanza + "--- " + std::string(42, 'A') + "\n"},
    {"MacLong", kVersion + kStanza + "--- " + std::string(44, 'A') + "\n"},
    {"MacPadded", kVersion + kStanza + "--- " + std::string(43, 'A') + "=\n"},
    {"MacBitsPastTheEnd", kVersion + kStanza + "--- " + std::string(42, 'A') + "B\n"},
    {"MacEmpty", kVersion + kStanza + "---\n"},
    {"OtherLine", kVersion + kStanza + "-- x\n" + kMac},
};

class AgeHeaderRefuses : public testing::TestWithParam<Refusal> {};

// The refusal must come from Update itself, as there is no closing call. Done has to stay false,
// even where the fault is in the very last line.
TEST_P(AgeHeaderRefuses, AsDamaged) {
  AgeHeaderReader reader;
  const std::string& text = GetParam().header;
  EXPECT_EQ(VerdictOf([&] { ReadHeader(reader, text, text.size()); }), Refused(Msg::AgeHeaderDamaged));
  EXPECT_FALSE(reader.Done());
}

INSTANTIATE_TEST_SUITE_P(Faults, AgeHeaderRefuses, testing::ValuesIn(kRefusals),
                         [](const auto& row) { return std::string(row.param.name); });

// Each stanza is well formed, a whole line closed by a short one, so size is the only fault. At 75
// bytes a stanza, about 14,000 of them make the 1 MiB. The test does not pin the limit, only that
// it is reached within this text.
TEST(AgeHeader, AHeaderThatNeverEndsIsRefusedNotHeld) {
  AgeHeaderReader reader;
  const std::string line = "-> x\n" + std::string(64, 'A') + "\nAAAA\n";
  std::string text = kVersion;
  while (text.size() < (std::size_t{1} << 20)) text += line;
  EXPECT_EQ(VerdictOf([&] { ReadHeader(reader, text, 4096); }), Refused(Msg::AgeHeaderDamaged));
}

}  // namespace
