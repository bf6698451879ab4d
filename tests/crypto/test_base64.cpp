#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "crypto/mcbase64.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"

namespace {

// RFC 4648 vectors and OpenSSL on every path of Base64.
MEMOCRYPT_CPU_PATHS(Base64Vectors, "base64");
MEMOCRYPT_CPU_PATHS(Base64Lenient, "base64");
MEMOCRYPT_CPU_PATHS(Base64, "base64");

struct Base64Case {
  const char* name;  // the test's name
  const char* bytesHex;
  const char* text;
};

std::string CaseName(const testing::TestParamInfo<Base64Case>& info) { return info.param.name; }

// RFC 4648 section 10, then the codec's own encoding edge cases.
const Base64Case kEncodings[] = {
    {"Empty", "", ""},
    {"f", "66", "Zg=="},
    {"fo", "666f", "Zm8="},
    {"foo", "666f6f", "Zm9v"},
    {"foob", "666f6f62", "Zm9vYg=="},
    {"fooba", "666f6f6261", "Zm9vYmE="},
    {"foobar", "666f6f626172", "Zm9vYmFy"},
    {"a", "61", "YQ=="},
    {"ab", "6162", "YWI="},
    {"abc", "616263", "YWJj"},
    {"abcd", "61626364", "YWJjZA=="},
    {"Bytes00ff10", "00ff10", "AP8Q"},
};

class Base64Vectors : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64Vectors, EncodesAndDecodes) {
  const Bytes bytes = FromHex(GetParam().bytesHex);
  EXPECT_EQ(Base64EncodeStr(bytes), GetParam().text);
  EXPECT_EQ(ToHex(Base64DecodeStr(GetParam().text)), GetParam().bytesHex);
}

INSTANTIATE_TEST_SUITE_P(Rfc4648AndEdges, Base64Vectors, testing::ValuesIn(kEncodings), CaseName);

// Malformed text decodes by the group-of-four rules and never fails.
const Base64Case kLenientDecodings[] = {
    // The last size % 4 characters are not read.
    {"TwoLeftOver", "616263", "YWJjZA"},
    {"ThreeLeftOverPadded", "", "YQ="},
    {"ThreeLeftOver", "", "YWI"},
    {"GroupAfterPadding", "41414243", "QQ==QUJD"},    // decoding goes on after a padded group
    {"FourthAfterPaddedThird", "41", "QQ=Q"},         // the fourth is ignored when the third is "="
    {"PadSecond", "4ff410", "Q=QQ"},                  // "=" elsewhere counts as 255 in the arithmetic
    {"PadFirst", "fd0410", "=QQQ"},
    // A character outside the alphabet counts as 0, like "A", and keeps its place.
    {"OutsideAlphabetMinus", "400000", "Q-AA"},
    {"OutsideAlphabetLineFeed", "400000", "Q\nAA"},
    {"OutsideAlphabetHighByte", "4000", "Q\xff" "A="},
};

class Base64Lenient : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64Lenient, DecodesByGroups) {
  EXPECT_EQ(ToHex(Base64DecodeStr(GetParam().text)), GetParam().bytesHex);
}

INSTANTIATE_TEST_SUITE_P(MalformedText, Base64Lenient, testing::ValuesIn(kLenientDecodings), CaseName);

TEST(Base64, EncodingMatchesOpenSslAndRoundTrips) {
  TestRng rng;
  for (std::size_t n = 0; n < 300; ++n) {
    const Bytes bytes = rng.Next(n);
    const std::string text = Base64EncodeStr(bytes);
    ASSERT_EQ(text, OpenSslBase64(bytes)) << "n=" << n;
    ASSERT_EQ(Base64DecodeStr(text), bytes) << "n=" << n;
  }
}

TEST(Base64, BufferFormsReturnCountsAndStayInBounds) {
  const std::string text = "QQ==QUJDQQ";  // two groups and two unread characters
  unsigned char out[16];
  std::memset(out, 0xAA, sizeof out);
  EXPECT_EQ(Base64Decode(text.data(), out, static_cast<std::int32_t>(text.size())), 4);
  for (std::size_t i = 6; i < sizeof out; ++i) EXPECT_EQ(out[i], 0xAA) << i;  // 3 * (10 / 4) = 6 at most

  unsigned char enc[8];
  EXPECT_EQ(Base64Encode("abcd", enc, 4), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(enc), 8), "YWJjZA==");
  EXPECT_EQ(Base64Encode("", enc, 0), 0);
  EXPECT_EQ(Base64Decode("YQ=", enc, 3), 0);
}

// The group rules written down plainly, as a reference for long texts.
Bytes ReferenceDecode(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  auto value = [](char c) -> unsigned {
    if (c == '=') return 255;
    const auto at = alphabet.find(c);
    return at == std::string::npos ? 0 : static_cast<unsigned>(at);
  };
  Bytes out;
  for (std::size_t g = 0; g + 4 <= text.size(); g += 4) {
    const unsigned s0 = value(text[g]), s1 = value(text[g + 1]), s2 = value(text[g + 2]), s3 = value(text[g + 3]);
    out.push_back(static_cast<char>(((s0 << 2) | (s1 >> 4)) & 0xFF));
    if (s2 == 255) continue;
    out.push_back(static_cast<char>(((s1 << 4) | (s2 >> 2)) & 0xFF));
    if (s3 == 255) continue;
    out.push_back(static_cast<char>(((s2 << 6) | s3) & 0xFF));
  }
  return out;
}

// Long texts go through the bulk decoder where they are plain; a stray character or
// pad anywhere must give exactly what the group rules give.
TEST(Base64, LongTextsWithStrayCharactersDecodeByTheGroupRules) {
  TestRng rng(9);
  const char strays[] = {'=', '\n', '\r', ' ', '-', '_', '\0', '\x80', '\xff', '.'};
  for (int round = 0; round < 60; ++round) {
    std::string text = Base64EncodeStr(rng.Next(rng.Below(3000)));
    text += std::string(rng.Below(4), 'Q');  // unread characters at the end
    for (std::uint32_t k = rng.Below(6); k > 0 && !text.empty(); --k)
      text[rng.Below(static_cast<std::uint32_t>(text.size()))] = strays[rng.Below(sizeof strays)];
    ASSERT_EQ(ToHex(Base64DecodeStr(text)), ToHex(ReferenceDecode(text))) << "round " << round;
  }
}

TEST(Base64, DecodingNeverFailsOnArbitraryText) {
  TestRng rng(7);
  for (int round = 0; round < 200; ++round) {
    const Bytes text = rng.Next(rng.Below(64));
    const Bytes bytes = Base64DecodeStr(text);
    EXPECT_LE(bytes.size(), 3 * (text.size() / 4));
    EXPECT_GE(bytes.size(), text.size() / 4);  // every group gives at least one byte
  }
}

// Every byte value at every place of a line long enough for the 32-character steps:
// the run ends exactly there unless the byte is in the alphabet.
TEST(Base64, AlphabetRunStopsAtTheFirstOtherByte) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string line;
  while (line.size() < 140) line += alphabet;
  line.resize(140);
  const auto* p = reinterpret_cast<const std::uint8_t*>(line.data());
  EXPECT_EQ(Base64AlphabetRun(p, line.size()), line.size());
  EXPECT_EQ(Base64AlphabetRun(p, 0), 0u);
  for (int byte = 0; byte < 256; ++byte) {
    const bool inAlphabet = alphabet.find(static_cast<char>(byte)) != std::string::npos;
    for (std::size_t at = 0; at < line.size(); ++at) {
      std::string text = line;
      text[at] = static_cast<char>(byte);
      const std::size_t run = Base64AlphabetRun(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
      ASSERT_EQ(run, inAlphabet ? text.size() : at) << "byte " << byte << " at " << at;
    }
  }
}

// The one classification every reader uses, against RFC 4648 section 4, Table 1 (value:
// character), its pad, and the ASCII whitespace a strict reader skips.
TEST(Base64, ClassesFollowTheRfcTable) {
  const char* const kTable1 =
      "0:A 1:B 2:C 3:D 4:E 5:F 6:G 7:H 8:I 9:J 10:K 11:L 12:M 13:N 14:O 15:P 16:Q "
      "17:R 18:S 19:T 20:U 21:V 22:W 23:X 24:Y 25:Z 26:a 27:b 28:c 29:d 30:e 31:f 32:g "
      "33:h 34:i 35:j 36:k 37:l 38:m 39:n 40:o 41:p 42:q 43:r 44:s 45:t 46:u 47:v 48:w "
      "49:x 50:y 51:z 52:0 53:1 54:2 55:3 56:4 57:5 58:6 59:7 60:8 61:9 62:+ 63:/";
  Base64Class expected[256];
  std::fill(std::begin(expected), std::end(expected), Base64Class::Other);
  int value = 0;
  for (const char* p = kTable1; *p;) {
    char* end = nullptr;
    ASSERT_EQ(std::strtol(p, &end, 10), value);
    const auto c = static_cast<unsigned char>(end[1]);
    EXPECT_EQ(kBase64Alphabet[value], static_cast<char>(c)) << "value " << value;
    expected[c] = Base64Class::Alphabet;
    ++value;
    p = end + 2;
    while (*p == ' ') ++p;
  }
  ASSERT_EQ(value, 64);
  expected[static_cast<unsigned char>('=')] = Base64Class::Pad;
  for (const unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) expected[c] = Base64Class::Space;
  for (int byte = 0; byte < 256; ++byte) EXPECT_EQ(kBase64Classes[byte], expected[byte]) << "byte " << byte;
}

}  // namespace
