// The Base64 text of a decryptor on its way to the decoder, read the way the caller
// chose: strictly, through StrictBase64Reader, or leniently as the window reads it.
// Both formats take their cipher text through this, so the two readings are wired once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/base64reader.h"

class Base64Input {
 public:
  // Lenient reading of a whole text leaves CR and LF out: a whole-text cipher text is
  // one line, so they can only be a wrapping (a mail program's). A line of the line
  // format is taken as it is.
  enum class Breaks { Keep, Skip };

  // Starts a new text whose first line has the given number (for Base64Error).
  void Start(Base64Reading reading, Breaks breaks, std::uint64_t line = 1);

  // The next piece as the decoder takes it: the piece itself where it needs nothing
  // done, otherwise a copy held here (valid until the next call). Strict reading throws
  // Base64Error at the first fault, before the decoder takes anything of the piece.
  std::string_view Piece(const char* text, std::size_t size);
  // The end of the text: strict reading gives the "=" a last group lacks, or throws
  // when one character is over; lenient reading gives nothing.
  std::string_view End();

 private:
  std::string_view Unbroken(const char* text, std::size_t size);

  Base64Reading reading_ = Base64Reading::Lenient;
  Breaks breaks_ = Breaks::Keep;
  StrictBase64Reader reader_;
  std::string clean_;  // a piece as the reading passed it
};
