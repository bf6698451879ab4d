// Whether decrypted bytes are text. Neither cipher text format authenticates, so a
// wrong password shows only as bytes that are not text: invalid in the code page, or
// holding a control character that texts do not hold. Texts do hold tab, CR and LF,
// and also form feed (page breaks), vertical tab (a word processor's line break),
// backspace (overstrike in printed manuals), bell and escape (terminal colours and
// titles), ^Z (the end of an old DOS file), DEL and, in UTF-8, NEL (U+0085, texts from
// mainframes); those pass. NUL, the other C0 controls and the other C1 controls
// (U+0080 to U+009F) are faults. scripts/textcheck-figures.sh measures the rule: no
// such text refused, and random bytes caught.
//
// Use it piece by piece (Update for each piece, Finish at the end of the text) or on a
// whole string (CheckText). After the first fault the check stays failed and keeps
// what it found there. Lines are counted at LF, from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "crypto/cpu.h"
#include "crypto/utf8.h"
#include "messages/language.h"

class CodePageConverter;
class Cp949Bytes;

struct TextCheckResult {
  enum class Fault : std::uint8_t {
    None,
    NotInCodePage,  // byte: where the bytes stop being text in the code page
    CutAtEnd,       // the text ends inside a character
    Control,        // codePoint: a control character texts do not hold (or a LF in one line)
  };
  bool ok = true;
  Fault fault = Fault::None;
  std::uint64_t line = 0;  // the line of the first fault, from 1; 0 when ok
  // The bytes given before the byte of the first fault (over all the lines of the line
  // format): how much text came before it. In a code page converted through iconv, an
  // estimate from the converted bytes.
  std::uint64_t offset = 0;
  std::uint8_t byte = 0;
  char32_t codePoint = 0;
  // Control: every byte given up to the end of the piece with the fault (the whole
  // text for CheckText) is text in the code page but for such characters, so the
  // text may be right and only hold them.
  bool otherwiseText = false;
  // Some character is not ASCII (a multibyte character in UTF-8).
  bool nonAscii = false;
};

// What the check found, for messages: "line 3 holds a null character (U+0000)", "line 1
// holds a byte 0xEF that is not UTF-8", "line 2 ends inside a UTF-8 character"; empty
// when ok.
std::string TextCheckFinding(const TextCheckResult& result, const std::string& codePage,
                             Language language = Language::English);

class TextCheck {
 public:
  // Which texts a check accepts.
  enum class Shape {
    Text,     // any number of lines
    OneLine,  // one line of the line format: a LF is a fault
  };

  // codePage is an iconv name; UTF-8 and CP949 are checked on their bytes, any other
  // code page by converting to UTF-8 (throws UnknownCodePage for a name iconv does not
  // know). cpu chooses the path, so that tests can hold the vector path against the
  // portable one.
  explicit TextCheck(const std::string& codePage = "UTF-8", Shape shape = Shape::Text,
                     const CpuFeatures& cpu = Cpu());
  ~TextCheck();
  TextCheck(const TextCheck&) = delete;
  TextCheck& operator=(const TextCheck&) = delete;

  // Checks the next piece; false once a fault has been found. Given utf8, it also
  // appends there the piece's text in UTF-8, as the check made it (the bytes as they
  // are when the code page is UTF-8), so that a caller writing UTF-8 converts nothing
  // twice; after a fault, what it appended is not to be used.
  bool Update(const char* data, std::size_t size, std::string* utf8 = nullptr);
  // Ends the text (a character cut at its end is a fault); false on a fault. Given
  // utf8, appends there what the end of the conversion gives.
  bool Finish(std::string* utf8 = nullptr);
  // Starts a new text whose first line has the given number (the next line of the
  // line format).
  void StartLine(std::uint64_t line);
  // Checks one whole line of the line format, numbered line, as a text of its own
  // (StartLine, Update, Finish); false on a fault.
  bool CheckLine(std::uint64_t line, std::string_view text);
  // Checks whole lines of the line format at once, numbered from firstLine, so that
  // many short lines cost what one text does: lineEnds says where in data the LF that
  // ends each line stands (a line may hold a LF of its own). True when every line is
  // text: the check then stands as after CheckLine on each in turn, and utf8 (when
  // given) has their text with the LFs. False when one is not, or when the check cannot
  // take them at once (a code page converted through iconv, or the shape Text): the
  // check and utf8 are as they were, and the caller checks the lines one by one with
  // CheckLine, which finds the fault as it always has.
  bool CheckLines(std::uint64_t firstLine, const char* data, std::span<const std::size_t> lineEnds,
                  std::string* utf8 = nullptr);

  TextCheckResult Result() const { return result_; }
  bool Ok() const { return result_.ok; }
  const std::string& CodePage() const { return codePage_; }

 private:
  void CheckUtf8(const unsigned char* p, std::size_t size);
  void CheckCp949(const unsigned char* p, std::size_t size);
  void Cp949ToUtf8(unsigned char lead, const unsigned char* p, std::size_t size, std::string& utf8) const;
  void NotText(TextCheckResult::Fault fault, std::uint64_t line, std::uint8_t byte, std::uint64_t offset);
  void Control(char32_t codePoint, std::uint64_t line, std::uint64_t offset);
  // Whether the bytes are still looked at: before any fault, and after a control
  // character while the rest is text.
  bool Scanning() const { return result_.ok || result_.otherwiseText; }

  std::string codePage_;
  Shape shape_;
  CpuFeatures cpu_;
  std::unique_ptr<CodePageConverter> toUtf8_;  // null for UTF-8
  std::string converted_;
  TextCheckResult result_;
  std::uint64_t line_ = 1;
  std::uint64_t checked_ = 0;  // the bytes given so far
  std::uint64_t origin_ = 0;   // where the bytes being scanned begin in them
  Utf8Decoder utf8_;             // a character cut between pieces waits here
  unsigned char utf8Lead_ = 0;   // the first byte of that character
  const Cp949Bytes* cp949_ = nullptr;  // CP949 is checked on its bytes; null for any other
  unsigned char cp949Lead_ = 0;        // the first byte of a pair cut between pieces
};

// The check of a whole text.
TextCheckResult CheckText(const std::string& bytes, const std::string& codePage = "UTF-8",
                          TextCheck::Shape shape = TextCheck::Shape::Text);
