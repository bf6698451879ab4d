// The other reading: the password taken in the other code page, the cipher text
// decrypted again and checked there, for both formats.
#include <gtest/gtest.h>

#include "crypto/algorithms/mcrijndael.h"
#include "formats/codepage.h"
#include "formats/lines.h"
#include "formats/otherreading.h"
#include "formats/wholetext.h"
#include "tests/support/readings.h"

namespace {

std::string In(const std::string& codePage, const std::string& utf8) {
  CodePageConverter converter("UTF-8", codePage);
  return ConvertWhole(converter, utf8);
}

// A vector of cipher lines as the line commands read them.
class Lines : public LineSource {
 public:
  explicit Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::size_t Count() const override { return lines_.size(); }
  std::string Get(std::size_t index) const override { return lines_[index]; }

 private:
  std::vector<std::string> lines_;
};

// Every row of the table: the other reading reads where the front ends say so, and
// gives the text in the other code page's bytes.
TEST(OtherReading, ReadsWhereTheTableSays) {
  TMC_rijndael cipher;
  for (const ReadingCase& k : kReadingCases) {
    const std::string password = In(k.textCodePage, k.password);
    const std::string text = In(k.textCodePage, k.text);
    const std::string line = text.substr(0, text.find('\r'));
    const std::string readPassword = In(k.readAs, k.password);
    OtherReading whole, lines;
    ReadWholeTextOtherWay(kWholeTextFormat, EncryptWholeText(cipher, text, password), true, readPassword, k.readAs,
                          Base64Reading::Lenient, whole);
    LineCipher encrypt(password);
    ReadLinesOtherWay(kLinesFormat, Lines({encrypt.EncryptLine(line)}), readPassword, k.readAs, Base64Reading::Lenient, lines);
    EXPECT_EQ(whole.codePage, OtherCodePage(k.readAs)) << k.name;
    EXPECT_EQ(whole.samePassword, std::string(k.password) == kAsciiPassword) << k.name;
    // What the front ends offer: a reading that fails, or under CP949 one that may be UTF-8.
    const bool underUtf8 = std::string(k.readAs) == "UTF-8";
    const bool reads = *k.otherReads != '\0';
    EXPECT_EQ(whole.Reads() && (k.fails || (!underUtf8 && whole.check.nonAscii)), reads) << k.name;
    EXPECT_EQ(lines.Reads() && (k.fails || (!underUtf8 && lines.check.nonAscii)), reads) << k.name;
    if (reads && std::string(k.otherReads) == k.textCodePage) {
      EXPECT_EQ(whole.text, text) << k.name;
      ASSERT_EQ(lines.lines.size(), 1u) << k.name;
      EXPECT_EQ(lines.lines[0], line) << k.name;
    }
  }
}

// A password the other code page cannot hold leaves no other reading.
TEST(OtherReading, NoneForAPasswordTheOtherCodePageLacks) {
  TMC_rijndael cipher;
  OtherReading other;
  ReadWholeTextOtherWay(kWholeTextFormat, EncryptWholeText(cipher, "text", "\xf0\x9f\x98\x80"), true, "\xf0\x9f\x98\x80", "UTF-8",
                        Base64Reading::Lenient, other);
  EXPECT_FALSE(other.tried);
  EXPECT_FALSE(other.Reads());
}

}  // namespace
