// The readings that a decrypt tries, as each front end tells them: (password ASCII or
// Hangul) x (text made in UTF-8 or CP949) x (the code page it is read in). The password
// and the text were in the text's code page when it was encrypted; a Hangul password's
// bytes differ between the code pages, so its key does too. The tool's and the window's
// tests run this table; tests/web/test_page.py holds the same rows for the page.
#pragma once

#include <string>

struct ReadingCase {
  const char* name;
  const char* password;      // UTF-8
  const char* text;          // UTF-8
  const char* textCodePage;  // the code page of the text and the password when encrypted
  const char* readAs;        // the code page of the decrypt
  // What the front ends say: "" when the text reads and nothing else does; else the
  // other code page, which reads it (the decrypt fails, or under CP949 the result is
  // also UTF-8 with characters beyond ASCII).
  const char* otherReads;
  bool fails;                 // the decrypt's own check fails
  bool otherPassword;         // the other reading takes the password in other bytes
};

inline constexpr const char* kAsciiPassword = "pass word";
inline constexpr const char* kHangulPassword = "비밀번호";
// Accents: valid in CP949 too, as Hangul and Hanja ("Gr체횩e").
inline constexpr const char* kAccentsText = "Grüße aus München, schöne Grüße!\r\n";
inline constexpr const char* kKoreanText = "회의는 아홉 시에 시작합니다.\r\n";

inline const ReadingCase kReadingCases[] = {
    {"ascii, UTF-8 text, read as UTF-8", kAsciiPassword, kAccentsText, "UTF-8", "UTF-8", "", false, false},
    {"ascii, UTF-8 text, read as CP949", kAsciiPassword, kAccentsText, "UTF-8", "CP949", "UTF-8", false, false},
    {"ascii, CP949 text, read as UTF-8", kAsciiPassword, kKoreanText, "CP949", "UTF-8", "CP949", true, false},
    {"ascii, CP949 text, read as CP949", kAsciiPassword, kKoreanText, "CP949", "CP949", "", false, false},
    {"hangul, UTF-8 text, read as UTF-8", kHangulPassword, kAccentsText, "UTF-8", "UTF-8", "", false, false},
    {"hangul, UTF-8 text, read as CP949", kHangulPassword, kAccentsText, "UTF-8", "CP949", "UTF-8", true, true},
    {"hangul, CP949 text, read as UTF-8", kHangulPassword, kKoreanText, "CP949", "UTF-8", "CP949", true, true},
    {"hangul, CP949 text, read as CP949", kHangulPassword, kKoreanText, "CP949", "CP949", "", false, false},
};
