#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "codepage.h"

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

}  // namespace
