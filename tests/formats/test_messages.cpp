// What formats/ says reaches each front end in its user's language: the findings, the
// decrypt's warning, and the errors it throws, which keep their parameters.
#include <gtest/gtest.h>

#include <functional>

#include "formats/base64reader.h"
#include "formats/codepage.h"
#include "formats/otherreading.h"
#include "formats/report.h"
#include "formats/textcheck.h"
#include "messages/messageerror.h"

namespace {

TEST(FormatsMessages, FindingsAndTheWarningSpeakBothLanguages) {
  const TextCheckResult nul = CheckText(std::string("ok\nno\0", 6), "UTF-8");
  const TextCheckResult byte = CheckText("ok\n\xBE", "UTF-8");
  EXPECT_EQ(TextCheckFinding(nul, "UTF-8", Language::English), "line 2 holds a null character (U+0000)");
  EXPECT_EQ(TextCheckFinding(nul, "UTF-8", Language::Korean), "2번째 줄에 제어 문자가 있습니다: 널 문자(U+0000)");
  EXPECT_EQ(TextCheckFinding(byte, "UTF-8", Language::Korean), "2번째 줄에 UTF-8 문자가 아닌 바이트가 있습니다: 0xBE");
  // Left as constructed, with no second reading made, so the expected warnings hold just the
  // finding and the password advice.
  const OtherReading none;
  EXPECT_EQ(DecryptedWarning(byte, "UTF-8", none, Language::Korean),
            "복호화된 텍스트는 UTF-8 텍스트가 아닙니다: 2번째 줄에 UTF-8 문자가 아닌 바이트가 있습니다: 0xBE. "
            "비밀번호가 틀렸을 수 있습니다");
  EXPECT_EQ(DecryptedWarning(byte, "UTF-8", none, Language::English),
            "The decrypted text is not UTF-8 text: line 2 holds a byte 0xBE that is not UTF-8; the password may be "
            "wrong");
}

// Each error keeps its message and parameters, so a front end shows it in Korean.
TEST(FormatsMessages, ErrorsAreShownInTheFrontEndsLanguage) {
  struct Case {
    // Run inside the loop's try, so building the table throws nothing.
    std::function<void()> raise;
    // May be null, and then only the Korean text is compared.
    const char* english;
    // Must not be null: it is compared as a prefix, so the message may go on after it.
    const char* korean;
  };
  const Case cases[] = {
      {[] { CheckCodePageName("UTF-8//IGNORE"); },
       "the code-page name \"UTF-8//IGNORE\" cannot hold '/': suffixes such as //TRANSLIT and //IGNORE change or drop "
       "characters without a word",
       "코드 페이지 이름 \"UTF-8//IGNORE\"에는 '/'를 쓸 수 없습니다: //TRANSLIT, //IGNORE 같은 접미사는 알리지 않고 "
       "문자를 바꾸거나 버립니다"},
      {[] { CheckCodePageName("A\xFF"); }, nullptr, "코드 페이지 이름 \"A\xFF\"에 쓸 수 없는 바이트가 있습니다: 0xFF."},
      {[] { CodePageConverter("UTF-8", "NO-SUCH-CODE-PAGE"); }, "unknown encoding \"NO-SUCH-CODE-PAGE\"",
       "알 수 없는 인코딩입니다: \"NO-SUCH-CODE-PAGE\""},
      {[] {
         CodePageConverter converter("UTF-8", "CP949");
         ConvertWhole(converter, "a\n\xF0\x9F\x98\x80");
       },
       "line 2: U+1F600 cannot be represented in CP949", "2번째 줄: CP949 코드 페이지로 나타낼 수 없는 문자가 있습니다: U+1F600"},
      {[] { StrictBase64DecodeStr("QUJD\n*"); }, "line 2, column 1: '*' is not a Base64 character",
       "2번째 줄 1번째 열: Base64 문자가 아닌 문자가 있습니다: '*'"},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
      // Reached only when nothing was thrown; it does not end the test, so the later cases still
      // run. An exception of another type passes the catch below and ends the loop.
      ADD_FAILURE() << "no error for " << (c.english ? c.english : c.korean);
    } catch (const MessageError& e) {
      if (c.english) {
        EXPECT_EQ(ErrorText(e, Language::English), c.english);
      }
      // substr clamps its length, so a message shorter than the expected text compares unequal
      // instead of throwing.
      EXPECT_EQ(ErrorText(e, Language::Korean).substr(0, std::string(c.korean).size()), c.korean);
    }
  }
}

}  // namespace
