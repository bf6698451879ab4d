// Strict reading of Base64 cipher text. The lenient decoder takes any text and turns
// it into bytes; this reader first proves that a text is Base64 and says where it is
// not, so that a damaged or mistyped cipher text is an error instead of wrong bytes.
//
// Rules: ASCII whitespace (space, tab, LF, VT, FF, CR) is ignored anywhere, so a text
// wrapped or indented by a mail program reads as the line it was. Any other character
// outside the RFC 4648 alphabet is an error; so is a "=" that is not at the end (in the
// first half of a group, or followed by more Base64), and a text that leaves one
// character past its last whole group of four. A last group of two or three characters
// without its "=" is completed, so a text that lost only its padding still reads right.
// For every text the encoder writes, the result is exactly the lenient decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "messages/messageerror.h"

// How a decryptor reads its Base64 text: Lenient as the window does (never an error;
// a whole text leaves CR and LF out), Strict through StrictBase64Reader.
enum class Base64Reading { Lenient, Strict };

// Where and why a text is not Base64. Line and column count from 1 (lines at LF,
// columns in bytes); offset counts bytes from 0. what() reads
// "line 3, column 17: '!' is not a Base64 character".
class Base64Error : public MessageError {
 public:
  enum class Kind { BadCharacter, MisplacedPad, OneOver };
  Base64Error(Kind kind, std::uint64_t offset, std::uint64_t line, std::uint64_t column, unsigned char character);

  Kind kind;
  std::uint64_t offset, line, column;
  unsigned char character;  // the character at that place
};

class StrictBase64Reader {
 public:
  // Starts a new text whose first line has the given number (a line of the line
  // format is a text of its own).
  void Start(std::uint64_t line = 1);
  // Checks the next piece and appends its alphabet characters and pads to out,
  // whitespace left out. Throws Base64Error at the first fault.
  void Update(const char* text, std::size_t size, std::string& out);
  // The same check, without the copy where none is needed: the piece itself when it
  // holds alphabet characters only (a long line's pieces), otherwise its characters as
  // Update leaves them in scratch. The view is valid until scratch changes.
  std::string_view Pass(const char* text, std::size_t size, std::string& scratch);
  // Ends the text: appends the "=" that an unpadded last group lacks, or throws when
  // one character is left past the last whole group.
  void Finish(std::string& out);

 private:
  std::uint64_t offset_ = 0;     // bytes read before the current piece
  std::uint64_t line_ = 1, lineStart_ = 0;
  std::uint64_t count_ = 0;      // alphabet characters and pads so far
  unsigned pads_ = 0;
  // The first pad, and the last character that counted, for the messages.
  std::uint64_t padOffset_ = 0, padLine_ = 0, padLineStart_ = 0;
  std::uint64_t lastOffset_ = 0, lastLine_ = 0, lastLineStart_ = 0;
  unsigned char last_ = 0;
};

// The strict decoding of a whole text; throws Base64Error.
std::string StrictBase64DecodeStr(const std::string& text);
