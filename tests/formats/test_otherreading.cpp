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

namespace {

// What the weighing finds, against the character ranges: common Hangul syllables and
// letters count for a text, the rest of what chance bytes give against it.
TEST(PlausibleText, WeighsTheCharactersChanceGives) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* codePage;
    bool plausible;
  } cases[] = {
      {"two common syllables", "\xbe\xc8\xb3\xe7", "CP949", true},                    // 안녕
      {"a rare syllable alone", "ab\x81\x41", "CP949", false},                         // extension area
      {"a symbol and a Hanja", "\xa1\xa1\xca\xa1", "CP949", false},
      {"two syllables and a symbol", "\xbe\xc8\xb3\xe7\xa1\xa4", "CP949", true},
      {"a bell among syllables", "\xbe\xc8\x07", "CP949", false},
      {"accents", "Gr\xc3\xbc\xc3\x9f" "e", "UTF-8", true},
      {"Hangul", "\xec\x95\x88\xeb\x85\x95", "UTF-8", true},
      {"phonetic signs", "\xc9\x90\xca\x83", "UTF-8", false},
      {"private use", "\xee\x80\x80", "UTF-8", false},
      {"ASCII alone", "plain words", "UTF-8", true},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(WeighText(k.bytes, k.codePage).Plausible(), k.plausible) << k.name;
    // In pieces, cut at every point, it weighs the same.
    for (std::size_t cut = 0; cut <= k.bytes.size(); ++cut) {
      PlausibleText pieces(k.codePage);
      pieces.Update(k.bytes.data(), cut);
      pieces.Update(k.bytes.data() + cut, k.bytes.size() - cut);
      EXPECT_EQ(pieces.Common(), WeighText(k.bytes, k.codePage).Common()) << k.name << " cut at " << cut;
      EXPECT_EQ(pieces.Uncommon(), WeighText(k.bytes, k.codePage).Uncommon()) << k.name << " cut at " << cut;
    }
  }
  // Two syllables are thin evidence, five and a space are not.
  EXPECT_TRUE(WeighText("\xbe\xc8\xb3\xe7", "CP949").Thin());
  EXPECT_FALSE(WeighText(In("CP949", "한국어 메모"), "CP949").Thin());
  EXPECT_FALSE(WeighText("sixteen bytes!!!", "UTF-8").Thin());
}

// Wrong passwords on a six-byte text: a decrypt that is valid CP949 only by chance (rare
// syllables, symbols) gets no hint, while a real CP949 text does.
TEST(OtherReading, ValidBytesAloneGetNoHint) {
  TMC_rijndael cipher;
  const std::string cipherText = EncryptWholeText(cipher, "hello!", "right");
  int validByChance = 0, hinted = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string password = "wrong" + std::to_string(i);
    const TextCheckResult own = CheckText(DecryptWholeText(cipher, cipherText, password));
    OtherReading other;
    ReadWholeTextOtherWay(kWholeTextFormat, cipherText, true, password, "UTF-8", Base64Reading::Lenient, other);
    validByChance += other.tried && other.check.ok;
    hinted += OffersOtherReading(own, "UTF-8", other);
    if (OffersOtherReading(own, "UTF-8", other)) {
      EXPECT_TRUE(other.thin) << password;
    }
  }
  EXPECT_GT(validByChance, 10);  // the old rule's hints
  EXPECT_LT(hinted, validByChance / 4);
  const std::string korean = In("CP949", "안녕");
  OtherReading real;
  ReadWholeTextOtherWay(kWholeTextFormat, EncryptWholeText(cipher, korean, "right"), true, "right", "UTF-8", Base64Reading::Lenient, real);
  EXPECT_TRUE(real.Reads());
}

// A fault after a stretch of text is weighed from its line on: another code page,
// damage, or a control character; with too little text before it, nothing is said.
TEST(OtherReading, LaterFaultsAreWeighed) {
  const std::string before(100, 'a');
  struct Case {
    const char* name;
    std::string text;
    LaterFault later;
  } cases[] = {
      {"CP949 from a line on", before + "\n" + In("CP949", "회의는 아홉 시에 시작합니다."), LaterFault::OtherCodePage},
      {"a stray byte", before + "\nab\xff", LaterFault::Damaged},
      {"a control", before + "\nab\x01" "cd", LaterFault::Control},
      {"too little before", "ab\xff", LaterFault::None},
  };
  for (const Case& k : cases) {
    const TextCheckResult own = CheckText(k.text);
    EXPECT_EQ(WeighLaterFault(own, "UTF-8", k.text, 0, true), k.later) << k.name;
    // A piece that begins later in the text gives the same.
    if (own.offset >= 50) {
      EXPECT_EQ(WeighLaterFault(own, "UTF-8", k.text.substr(50), 50, true), k.later) << k.name;
    }
  }
}

}  // namespace
