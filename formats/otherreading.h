// The other reading of a cipher text. Decrypted bytes that fail the text check may be
// right text in another code page: CP949 after UTF-8 (texts made on a legacy Korean
// system), UTF-8 after any other. The password has its bytes in the code page too, and
// a Hangul password's differ between UTF-8 and CP949 (an ASCII one's do not), so the
// other reading decrypts again with the password as the other code page has it, and
// checks the result there. The front ends say what they find, or offer to show it.
#pragma once

#include <string>
#include <vector>

#include "formats/base64input.h"
#include "formats/format.h"
#include "formats/textcheck.h"
#include "messages/language.h"

// CP949 for UTF-8; UTF-8 for every other code page.
std::string OtherCodePage(const std::string& codePage);

// The other reading's decrypted bytes, wiped when it goes or is cleared.
struct OtherReading {
  OtherReading() = default;
  ~OtherReading() { Clear(); }
  OtherReading(const OtherReading&) = delete;
  OtherReading& operator=(const OtherReading&) = delete;
  void Clear();

  std::string codePage;     // the other code page
  bool tried = false;       // false when the password holds a character codePage lacks
  bool samePassword = false;  // the password has the same bytes in both code pages
  TextCheckResult check;      // of the bytes below; meaningful when tried
  std::string text;                // whole text
  std::vector<std::string> lines;  // line format, one per cipher line
  bool Reads() const { return tried && check.ok; }
};

// Whether a decrypt tries the other reading: its own check failed, or its code page is
// not UTF-8, where a UTF-8 text with accents can pass as text.
bool WantsOtherReading(const TextCheckResult& own, const std::string& codePage);
// Whether the front ends offer the other reading (or name the option for it): it is
// text, and the decrypt's own is not, or it holds characters beyond ASCII in UTF-8
// while the decrypt's own is in another code page, so the text may be UTF-8.
bool OffersOtherReading(const TextCheckResult& own, const std::string& codePage, const OtherReading& other);

// Decrypts a cipher text of a whole-text format (only its start when complete is false:
// no end of the text is checked) with password, given in codePage, taken in the other
// code page.
void ReadWholeTextOtherWay(const Format& format, const std::string& cipherText, bool complete,
                           const std::string& password, const std::string& codePage, Base64Reading reading,
                           OtherReading& out);
// The same for cipher lines of a line format, from the first line of a run.
void ReadLinesOtherWay(const Format& format, const LineSource& cipherLines, const std::string& passphrase,
                       const std::string& codePage, Base64Reading reading, OtherReading& out);

// The same with the password already in the other code page, for a caller that converts
// it itself (the page, whose C library cannot convert to CP949): otherPassword is null
// when the other code page cannot hold the password.
void ReadWholeTextOtherWay(const Format& format, const std::string& cipherText, bool complete,
                           const std::string& password, const std::string* otherPassword, const std::string& codePage,
                           Base64Reading reading, OtherReading& out);
void ReadLinesOtherWay(const Format& format, const LineSource& cipherLines, const std::string& passphrase,
                       const std::string* otherPassphrase, const std::string& codePage, Base64Reading reading,
                       OtherReading& out);
