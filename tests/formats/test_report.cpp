// Each command's report, composed once for the three front ends: the summary, the
// warnings in their order, the tool's advice, and how a line joins a box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/lines.h"
#include "formats/addedline.h"
#include "formats/agetext.h"
#include "formats/report.h"
#include "formats/wholetext.h"

namespace {

using Warnings = std::vector<std::string>;

TEST(Report, SummariesAndWarningsInTheirOrder) {
  const TextCheckResult bad = CheckText("ok\n\xBE", "UTF-8");
  const std::string notText =
      "The decrypted text is not UTF-8 text: line 2 holds a byte 0xBE that is not UTF-8; the password may be wrong";
  const OtherReading none;
  struct Case {
    const char* name;
    Report report;
    const char* summary;
    Warnings warnings;
  };
  const Case cases[] = {
      {"encrypt whole", EncryptedReport(kWholeTextFormat, {.count = 1}), "Encrypted 1 character into one line", {}},
      {"encrypt whole, empty", EncryptedReport(kWholeTextFormat, {.count = 12345, .emptySecret = true}),
       "Encrypted 12,345 characters into one line", {"The password was empty"}},
      {"encrypt lines", EncryptedReport(kLinesFormat, {.count = 3, .skipped = 1, .emptySecret = true}),
       "Encrypted 3 lines, 1 empty line skipped", {"The passphrase was empty"}},
      {"encrypt lines, none skipped", EncryptedReport(kLinesFormat, {.count = 2}), "Encrypted 2 lines", {}},
      // The damage, then the check's warning, then the empty secret.
      {"decrypt whole, every warning",
       DecryptedReport(kWholeTextFormat, {.count = 4, .outsideBase64 = {2, 4}, .base64Fault = "unused",
                                          .emptySecret = true, .check = bad, .codePage = "UTF-8", .other = &none}),
       "Decrypted 4 characters",
       {"Cipher text held 2 characters outside Base64, read as 4 \"A\"s", notText, "The password was empty"}},
      {"decrypt whole, a fault the strict reading found",
       DecryptedReport(kWholeTextFormat, {.count = 0, .base64Fault = "line 1, column 5: '=' before the end",
                                          .codePage = "UTF-8"}),
       "Decrypted 0 characters",
       {"Cipher text is not whole Base64 (line 1, column 5: '=' before the end); it was read as far as it goes"}},
      {"decrypt lines", DecryptedReport(kLinesFormat, {.count = 1, .emptySecret = true, .codePage = "UTF-8"}),
       "Decrypted 1 line", {"The passphrase was empty"}},
      {"decrypt an armor in a mail", DecryptedReport(kAgeFormat, {.count = 2, .emptySecret = true, .armorInText = true}),
       "Decrypted 2 characters", {"Text around the age armor was ignored", "The passphrase was empty"}},
      {"re-encrypted as age", ReencryptedReport({.count = 3, .emptySecret = true}),
       "Re-encrypted 3 characters as age; Ctrl+Z brings the old cipher text back",
       {"The passphrase was empty"}},
      {"shown the other way", ShownOtherReport("CP949", {}),
       "The decrypted text is shown as CP949, the code page from now on", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.report.Summary(Language::English), c.summary) << c.name;
    EXPECT_EQ(c.report.Warnings(Language::English), c.warnings) << c.name;
  }
  EXPECT_EQ(EncryptedReport(kLinesFormat, {.count = 3, .skipped = 1}).Summary(Language::Korean),
            "3줄을 암호화하고 빈 줄 1줄은 건너뛰었습니다");
}

// A format that says for itself whether the secret is right has no "may be wrong" and
// no Base64 damage to report, whatever the check would have found.
TEST(Report, AnAuthenticatedFormatReportsNoCheckAndNoDamage) {
  const Format verdicts{.name = "verdicts",
                        .traits = {.authenticated = true, .base64 = false},
                        .encrypted = Msg::EncryptedWholeText,
                        .encryptedSkipping = Msg::EncryptedWholeText,
                        .decrypted = Msg::DecryptedWholeText};
  const Report report = DecryptedReport(
      verdicts, {.count = 2, .outsideBase64 = {5, 5}, .check = CheckText("\xBE", "UTF-8"), .codePage = "UTF-8"});
  EXPECT_EQ(report.Summary(Language::English), "Decrypted 2 characters");
  EXPECT_EQ(report.Warnings(Language::English), Warnings{});
}

// The tool's advice and the window's warning say "the password may be wrong" with the
// same words, in both languages.
TEST(Report, TheWrongPasswordIsSaidAlikeByTheToolAndTheWindow) {
  const TextCheckResult byte = CheckText("\xBE", "UTF-8");
  const TextCheckResult control = CheckText(std::string("text\0", 5), "UTF-8");
  ASSERT_TRUE(control.otherwiseText);
  const OtherReading none;
  for (const Language language : {Language::English, Language::Korean}) {
    const std::string wrong = NotTextAdvice(byte, "UTF-8", none, true, LaterFault::None, language);
    EXPECT_NE(DecryptedWarning(byte, "UTF-8", none, language).find(wrong), std::string::npos);
    EXPECT_NE(NotTextAdvice(control, "UTF-8", none, true, LaterFault::None, language).find(wrong), std::string::npos);
    EXPECT_NE(DecryptedWarning(control, "UTF-8", none, language).find(wrong), std::string::npos);
  }
  EXPECT_EQ(NotTextAdvice(control, "UTF-8", none, true, LaterFault::None, Language::English),
            "the password may be wrong, or the text holds it: --binary writes the text as it is");
  EXPECT_EQ(AlsoValidWarning(CheckText("ok", "UTF-8"), "UTF-8", none, true, "in.txt", Language::English), "");
}

TEST(Report, ALineJoinsABoxByOneRule) {
  struct Case {
    bool lastEmpty;
    std::string line;
    bool before;
    const char* text;
    bool after;
    bool lastEmptyAfter;
  };
  const Case cases[] = {
      {true, "abc", false, "abc", true, true},     // fills the empty last line
      {false, "abc", true, "abc", false, false},   // a break first
      {true, "", false, "", true, true},
      {false, "", true, "", false, true},
      {true, std::string("ab\0cd", 5), false, "ab", false, false},  // cut at a NUL: no break after
      {true, std::string("\0cd", 3), false, "", false, true},
      {false, std::string("ab\0", 3), true, "ab", false, false},
  };
  for (const Case& c : cases) {
    const AddedLine added = AddLine(c.lastEmpty, c.line);
    EXPECT_EQ(added.breakBefore, c.before) << c.line;
    EXPECT_EQ(added.text, c.text) << c.line;
    EXPECT_EQ(added.breakAfter, c.after) << c.line;
    EXPECT_EQ(added.lastEmpty, c.lastEmptyAfter) << c.line;
  }
}

// Each character once, and an "A" read for each of its bytes.
TEST(Report, CharactersOutsideBase64AreCountedAsCharacters) {
  struct Case {
    const char* codePage;
    std::string text;
    std::uint64_t characters, readAsA;
  };
  const Case cases[] = {
      {"UTF-8", "QUJD\r\nRA==", 0, 0},
      {"UTF-8", "not base64!!", 3, 3},
      {"UTF-8", "a\xC3\xA9\xED\x95\x9C-_ AAAA", 5, 8},  // é and 한
      {"UTF-8", "a\xF0\x9F\x98\x80 AAAA", 2, 5},        // an emoji
      {"UTF-8", "\xEF\xBB\xBFQUJD", 0, 0},              // a byte-order mark at the start is none
      {"UTF-8", "QUJD\xEF\xBB\xBF", 1, 3},              // elsewhere it is one
      {"UTF-8", "\xEF\xBB", 1, 2},                     // the start of one, and no more
      {"CP949", "a\xC7\xD1\xB0\xA1 AAAA", 3, 5},        // 한가
      {"CP949", "\xB0\x41QUJD", 1, 2},                  // a pair whose trail is a letter
  };
  for (const Case& c : cases) {
    const OutsideBase64Count whole = OutsideBase64(c.text, c.codePage);
    EXPECT_EQ(whole.characters, c.characters) << c.text;
    EXPECT_EQ(whole.readAsA, c.readAsA) << c.text;
    // In two pieces, split anywhere (inside a character too), as the window counts a long box.
    for (std::size_t at = 0; at <= c.text.size(); ++at) {
      Base64Damage damage(c.codePage);
      damage.Update(std::string_view(c.text).substr(0, at));
      damage.Update(std::string_view(c.text).substr(at));
      EXPECT_EQ(damage.Result().characters, c.characters) << c.text << " split at " << at;
      EXPECT_EQ(damage.Result().readAsA, c.readAsA) << c.text << " split at " << at;
    }
  }
}

}  // namespace
