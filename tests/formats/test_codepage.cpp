#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <string_view>

#include "formats/codepage.h"
#include "tests/support/refused_codepage_names.h"

namespace {

// "비밀" in UTF-8 and in CP949.
const std::string kSecretUtf8 = "\xeb\xb9\x84\xeb\xb0\x80";
const std::string kSecretCp949 = "\xba\xf1\xb9\xd0";

TEST(CodePage, ConvertPieceConvertsOnlyWithAConverterAndFinishesTheLastPiece) {
  std::string out = "stale";
  const std::string_view same = ConvertPiece(nullptr, kSecretUtf8.data(), kSecretUtf8.size(), true, out);
  EXPECT_EQ(same.data(), kSecretUtf8.data());  // passed through, not copied
  EXPECT_EQ(out, "stale");

  CodePageConverter converter("UTF-8", "CP949");
  // A character cut between pieces is carried to the next one.
  EXPECT_EQ(ConvertPiece(&converter, kSecretUtf8.data(), 4, false, out), "\xba\xf1");
  EXPECT_EQ(ConvertPiece(&converter, kSecretUtf8.data() + 4, 2, true, out), "\xb9\xd0");
  // A last piece that ends inside a character is an error.
  EXPECT_THROW(ConvertPiece(&converter, kSecretUtf8.data(), 4, true, out), CodePageError);
}

TEST(CodePage, SecretToCodePageConvertsAndItsErrorsNameNothingOfTheSecret) {
  CodePageConverter converter("UTF-8", "CP949");
  EXPECT_EQ(SecretToCodePage(converter, kSecretUtf8), kSecretCp949);

  struct Case {
    std::string secret;
    CodePageError::Kind kind;
  };
  const Case cases[] = {
      {"pass\xf0\x9f\x98\x80word", CodePageError::Kind::Unrepresentable},  // U+1F600 has no CP949 form
      {"pass\xff", CodePageError::Kind::Invalid},
      {"pass\xeb\xb9", CodePageError::Kind::Invalid},  // ends inside a character
  };
  for (const Case& c : cases) {
    try {
      SecretToCodePage(converter, c.secret);
      ADD_FAILURE() << "converted: " << c.secret;
    } catch (const CodePageError& e) {
      EXPECT_EQ(e.kind, c.kind);
      EXPECT_EQ(e.codePoint, 0U);
      EXPECT_EQ(e.line, 0U);
      EXPECT_EQ(std::string(e.what()).find("U+"), std::string::npos) << e.what();
    }
    // The converter is left ready for the next secret.
    EXPECT_EQ(SecretToCodePage(converter, kSecretUtf8), kSecretCp949);
  }
}

// Whether glibc's iconv, given name as the target, takes the whole of "Café €" (a
// suffix at work: ASCII stops at "é"). With //IGNORE the call still reports an error,
// after dropping characters, so what counts is the input it took.
bool IconvChangesSilently(const std::string& name) {
  const iconv_t cd = iconv_open(name.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string text = "Caf\xc3\xa9 \xe2\x82\xac";
  char out[64];
  char* in = text.data();
  char* o = out;
  std::size_t left = text.size(), room = sizeof out;
  iconv(cd, &in, &left, &o, &room);
  iconv_close(cd);
  return left == 0;
}

TEST(CodePageName, NamesIconvReadsAsMoreAreRefusedWithWhy) {
  for (const CodePageNameCase& c : RefusedCodePageNames()) {
    const std::string problem = CodePageNameProblem(c.name);
    EXPECT_NE(problem.find("cannot hold " + c.cannotHold + ":"), std::string::npos) << c.name << ": " << problem;
    EXPECT_EQ(problem.find('\t'), std::string::npos) << problem;  // a control character is escaped
    EXPECT_EQ(problem.find('\x01'), std::string::npos) << problem;
    EXPECT_THROW(CheckCodePageName(c.name), RefusedCodePageName) << c.name;
    // Neither side of a converter takes it, so no front end can pass it by.
    EXPECT_THROW(CodePageConverter("UTF-8", c.name), RefusedCodePageName) << c.name;
    EXPECT_THROW(CodePageConverter(c.name, "UTF-8"), RefusedCodePageName) << c.name;
  }
  EXPECT_NE(CodePageNameProblem("ASCII//TRANSLIT").find("\"ASCII//TRANSLIT\""), std::string::npos);
  EXPECT_NE(CodePageNameProblem("ASCII/\t/X").find("\"ASCII/\\x09/X\""), std::string::npos);
  EXPECT_NE(CodePageNameProblem("").find("empty"), std::string::npos);
  EXPECT_NE(CodePageNameProblem("ASCII\xff").find("cannot hold the byte 0xFF"), std::string::npos);
  // iconv_open stops at a NUL: "CP949\0X" would be CP949 under another name.
  EXPECT_NE(CodePageNameProblem(std::string("CP949\0X", 7)).find("\"CP949\\x00X\" cannot hold the byte 0x00"),
            std::string::npos);
}

// Names as iconv --list shows them pass, and open.
TEST(CodePageName, PlainNamesPass) {
  for (const char* name : {"UTF-8", "utf8", "CP949", "UHC", "EUC-KR", "CP1252", "ISO_8859-1:1987", "ANSI_X3.4-1968",
                           "NF_Z_62-010_1973", "TIS620.2533-0"}) {
    EXPECT_EQ(CodePageNameProblem(name), "") << name;
    EXPECT_NO_THROW(CodePageConverter("UTF-8", name)) << name;
  }
}

// Against glibc itself: every byte, in the places a suffix or an option could start,
// either leaves iconv's conversion as strict as without it, or is refused.
TEST(CodePageName, NoFormThatIconvReadsAsASuffixPasses) {
  ASSERT_FALSE(IconvChangesSilently("ASCII"));
  ASSERT_TRUE(IconvChangesSilently("ASCII//TRANSLIT"));  // the probe sees a suffix at work
  for (int b = 1; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    for (const std::string& name : {"ASCII" + c + c + "TRANSLIT", "ASCII/" + c + "/TRANSLIT", "ASCII" + c + "/TRANSLIT",
                                    "ASCII/" + c + "TRANSLIT", "ASCII" + c + "TRANSLIT", "ASCII" + c + "IGNORE"})
      EXPECT_TRUE(!IconvChangesSilently(name) || !CodePageNameProblem(name).empty()) << "byte " << b;
  }
}

}  // namespace
