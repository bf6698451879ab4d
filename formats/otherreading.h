// The other reading of a cipher text. Decrypted bytes that fail the text check may be
// right text in another code page: CP949 after UTF-8 (texts made on a legacy Korean
// system), UTF-8 after any other. The password has its bytes in the code page too, and
// a Hangul password's differ between UTF-8 and CP949 (an ASCII one's do not), so the
// other reading decrypts again with the password as the other code page has it, and
// checks the result there. The front ends say what they find, or offer to show it, only
// when the result is plausible text (formats/textcheck_plausible.h), and where the
// evidence is thin in words that leave a wrong password possible.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/base64input.h"
#include "formats/format.h"
#include "formats/textcheck.h"
#include "formats/textcheck_plausible.h"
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
  bool plausible = false;     // they look like a text, not chance bytes
  bool thin = true;           // too little of them to rule a wrong password out
  std::string text;                // whole text
  std::vector<std::string> lines;  // line format, one per cipher line
  bool Reads() const { return tried && check.ok && plausible; }
};

// What a fault after a stretch of text is. That many bytes of text do not come of a
// wrong password, so the password is right, and the fault is in the text itself.
enum class LaterFault : std::uint8_t {
  None,            // no fault, or too little text before it to tell
  OtherCodePage,   // from the fault's line on, the text reads in the other code page
  Damaged,         // bytes that are no text in either
  Control,         // a control character in a text that is otherwise text
};
// Text before a fault from which the password is taken for right.
inline constexpr std::uint64_t kTextBeforeLaterFault = 64;
// own is the check of a text in codePage, and bytes are the text or a piece of it that
// holds the fault, beginning at byte bytesAt of the text (for the line format, the
// fault's line, at the offset of its first byte); last tells that it reaches the end.
LaterFault WeighLaterFault(const TextCheckResult& own, const std::string& codePage, std::string_view bytes,
                           std::uint64_t bytesAt, bool last);

// Whether bytes that fail the text check in their code page read as text in codePage:
// valid there, beyond ASCII, and plausible (for a plain text about to be encrypted, which
// no wrong password made). bytes are the text from its start, or its first piece; last
// tells that they reach its end.
bool ReadsAsText(std::string_view bytes, const std::string& codePage, bool last);

// The other reading of a long text, made beside the decrypt when the password has the
// same bytes in both code pages: the decrypt's own bytes are checked in the other code
// page as they pass, so that it covers the whole text and not only its start. Does
// nothing (Active() is false) when the code page is UTF-8 or the password differs.
class OtherReadingBeside {
 public:
  OtherReadingBeside(const std::string& password, const std::string& codePage, TextCheck::Shape shape);
  bool Active() const { return check_ != nullptr; }
  void StartLine(std::uint64_t line);
  void Update(const char* data, std::size_t size);
  void Finish();
  // Whole lines at once, numbered from firstLine, each ended by the LF at its place in
  // lineEnds (TextCheck::CheckLines): as StartLine, Update and Finish on each in turn.
  void AddLines(std::uint64_t firstLine, const char* data, std::span<const std::size_t> lineEnds);
  // Puts the check of the whole text in place of that of its start.
  void Into(OtherReading& other) const;

 private:
  std::unique_ptr<TextCheck> check_;
  std::unique_ptr<PlausibleText> weight_;
};

// Whether a decrypt tries the other reading: its own check failed, or its code page is
// not UTF-8, where a UTF-8 text with accents can pass as text.
bool WantsOtherReading(const TextCheckResult& own, const std::string& codePage);
// Whether the front ends offer the other reading (or name the option for it): it is
// text, and the decrypt's own is not, or it holds characters beyond ASCII in UTF-8
// while the decrypt's own is in another code page, so the text may be UTF-8.
bool OffersOtherReading(const TextCheckResult& own, const std::string& codePage, const OtherReading& other);
// A fault in a text that is otherwise text: the text may hold the character.
bool OnlyAControl(const TextCheckResult& own);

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
