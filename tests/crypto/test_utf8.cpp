#include <gtest/gtest.h>

#include <string>

#include "crypto/utf8.h"
#include "tests/support/testutil.h"

namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  char32_t codePoint;  // the character the bytes begin with, or 0 with size 0
  std::size_t size;
};

// The edges of each row of the Unicode Standard's Table 3-7 (well-formed UTF-8 byte
// sequences), and a byte past each edge.
const Utf8Case kCases[] = {
    {"NUL", std::string(1, '\0'), 0x00, 1},
    {"last ASCII", "\x7F", 0x7F, 1},
    {"first two-byte", "\xC2\x80", 0x80, 2},
    {"last two-byte", "\xDF\xBF", 0x7FF, 2},
    {"first three-byte", "\xE0\xA0\x80", 0x800, 3},
    {"before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
    {"after the surrogates", "\xEE\x80\x80", 0xE000, 3},
    {"last three-byte", "\xEF\xBF\xBF", 0xFFFF, 3},
    {"first four-byte", "\xF0\x90\x80\x80", 0x10000, 4},
    {"an emoji, then more", "\xF0\x9F\x98\x80" "a", 0x1F600, 4},
    {"last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
    {"stray continuation", "\x80", 0, 0},
    {"overlong lead C0", "\xC0\x80", 0, 0},
    {"overlong lead C1", "\xC1\xBF", 0, 0},
    {"overlong three-byte", "\xE0\x9F\xBF", 0, 0},
    {"first surrogate", "\xED\xA0\x80", 0, 0},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF", 0, 0},
    {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
    {"lead F5", "\xF5\x80\x80\x80", 0, 0},
    {"lead FF", "\xFF", 0, 0},
    {"cut short", "\xE2\x82", 0, 0},
    {"broken by ASCII", "\xE2\x82" "a", 0, 0},
};

TEST(Utf8, DecodesTheEdgesOfEachForm) {
  for (const Utf8Case& c : kCases) {
    const Utf8Char got = DecodeUtf8(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(got.size, c.size) << c.name;
    EXPECT_EQ(got.codePoint, c.codePoint) << c.name;
  }
}

// The decoder fed across pieces gives what it gives on the whole: a character cut
// between two pieces waits.
TEST(Utf8, DecoderCarriesACharacterAcrossPieces) {
  const std::string text = "a\xC3\xA9\xED\x95\x9C\xF0\x9F\x98\x80";  // a, é, 한, an emoji
  const char32_t expected[] = {U'a', 0xE9, 0xD55C, 0x1F600};
  Utf8Decoder decoder;
  std::size_t got = 0;
  for (const char c : text) {
    const Utf8Decoder::Step step = decoder.Take(static_cast<unsigned char>(c));
    ASSERT_NE(step, Utf8Decoder::Step::Invalid);
    ASSERT_NE(step, Utf8Decoder::Step::Broken);
    if (step == Utf8Decoder::Step::Char) {
      EXPECT_EQ(decoder.CodePoint(), expected[got++]);
    }
  }
  EXPECT_EQ(got, 4u);
  EXPECT_FALSE(decoder.Pending());
  decoder.Take(0xE2);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(decoder.Take('a'), Utf8Decoder::Step::Broken);  // not taken: it begins the next one
  EXPECT_EQ(decoder.Take('a'), Utf8Decoder::Step::Char);
}

TEST(Utf8, CountsCharactersAsTheWindowDoes) {
  const struct {
    std::string text;
    std::size_t count;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\xF0\x9F\x98\x80", 2},       // an emoji is one character (two UTF-16 units)
      {"a\r\nb", 3},                  // CR LF is one line break
      {"a\rb\n", 4},                  // a CR or LF alone is one too
      {"\r\r\n", 2},
      {"\xED\x95\x9C\xEA\xB8\x80", 2},  // 한글
      {"\xE2\x82", 1},                // a character cut at the end
      {"\x80\x80", 0},                // stray continuation bytes begin nothing
      {"\xC0\x80", 1},
      {"\xE0\x9F\x80", 1},            // broken off at its second byte, which begins nothing
      {"\xE2\x82" "a", 2},
      {"\xFF\xFE", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(CountCharacters(c.text), c.count) << ToHex(c.text);
}

// On any bytes, the count is that of the bytes that can begin a character (all but
// 80-BF), a CR before a LF left out: the window's rule from before the decoder.
TEST(Utf8, CountOfAnyBytesIsTheBytesThatBeginACharacter) {
  // Bytes drawn from the edges of the forms, so that well-formed, broken and cut
  // characters all come up.
  const unsigned char kPool[] = {'a', '\r', '\n', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  TestRng rng(24);
  for (int round = 0; round < 5000; ++round) {
    Bytes bytes(rng.Below(24), '\0');
    for (char& b : bytes) b = static_cast<char>(kPool[rng.Below(sizeof kPool)]);
    std::size_t expected = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      expected += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80 &&
                  !(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n');
    ASSERT_EQ(CountCharacters(bytes), expected) << ToHex(bytes);
  }
}

}  // namespace
