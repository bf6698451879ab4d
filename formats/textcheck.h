// Whether decrypted bytes are text. Neither cipher text format authenticates, so a
// wrong password shows only as bytes that are not text: invalid in the code page, or
// holding a NUL or another control character than tab, CR and LF (the C0 controls, DEL
// and, in UTF-8, the C1 controls U+0080 to U+009F). Random bytes almost never pass;
// texts typed by people do (a file with form feeds or escapes needs the caller's way
// around the check). Lines are counted at LF, from 1.
//
// Use it piece by piece (Update for each piece, Finish at the end of the text) or on a
// whole string (CheckText). After the first fault the check stays failed and keeps the
// number of the line where the fault is.
//
// It also follows whether the same bytes are text in CP949, the code page of the legacy
// Korean system these texts come from, so that a caller can suggest that code page
// when UTF-8 fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "crypto/utf8.h"

class CodePageConverter;

struct TextCheckResult {
  bool ok = true;
  std::uint64_t line = 0;    // the line of the first fault, from 1; 0 when ok
  bool validCp949 = false;   // every byte given is text in CP949 (a character cut at
                             // the end of a piece counts only at Finish)
};

class TextCheck {
 public:
  // Which texts a check accepts.
  enum class Shape {
    Text,     // any number of lines
    OneLine,  // one line of the line format: a LF is a fault
  };

  // codePage is an iconv name; UTF-8 is checked directly, any other code page by
  // converting to UTF-8 (throws UnknownCodePage for a name iconv does not know).
  explicit TextCheck(const std::string& codePage = "UTF-8", Shape shape = Shape::Text);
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
  // line format); the CP949 verdict carries on over the whole run.
  void StartLine(std::uint64_t line);

  TextCheckResult Result() const { return {ok_, ok_ ? 0 : faultLine_, cp949_}; }
  bool Ok() const { return ok_; }
  const std::string& CodePage() const { return codePage_; }

 private:
  void CheckUtf8(const unsigned char* p, std::size_t size);
  void TrackCp949(const unsigned char* p, std::size_t size);
  void Fault(std::uint64_t line);

  std::string codePage_;
  Shape shape_;
  std::unique_ptr<CodePageConverter> toUtf8_;  // null for UTF-8
  std::string converted_;
  bool ok_ = true;
  std::uint64_t line_ = 1, faultLine_ = 0;
  Utf8Decoder utf8_;  // a character cut between pieces waits here
  bool cp949_ = true;
  unsigned char cp949State_ = 0;  // a CP949 lead byte waiting for its trail byte
};

// The check of a whole text.
TextCheckResult CheckText(const std::string& bytes, const std::string& codePage = "UTF-8",
                          TextCheck::Shape shape = TextCheck::Shape::Text);
