// The Base64 text of a decryptor on its way to the decoder, read the way the caller
// chose: strictly, through StrictBase64Reader, or leniently as the window reads it.
// Both formats take their cipher text through this, so the two readings are wired once,
// and so is the one rule for a byte-order mark.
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

  // Starts a new text whose first line has the given number (for Base64Error). A text
  // that starts at line 1 is the start of a cipher text: a UTF-8 byte-order mark there
  // (kUtf8ByteOrderMark) is skipped, in either reading. Anywhere else, a later line of
  // the line format included, its bytes are characters outside Base64 like any other.
  void Start(Base64Reading reading, Breaks breaks, std::uint64_t line = 1);

  // The next piece as the decoder takes it: the piece itself where it needs nothing
  // done, otherwise a copy held here (valid until the next call). Strict reading throws
  // Base64Error at the first fault, before the decoder takes anything of the piece.
  std::string_view Piece(const char* text, std::size_t size);
  // The end of the text: strict reading gives the "=" a last group lacks, or throws
  // when one character is over; lenient reading gives nothing.
  std::string_view End();

 private:
  // Piece, once the start of the text is past.
  std::string_view Read(const char* text, std::size_t size);
  std::string_view Unbroken(const char* text, std::size_t size);

  Base64Reading reading_ = Base64Reading::Lenient;
  Breaks breaks_ = Breaks::Keep;
  StrictBase64Reader reader_;
  std::string clean_;  // a piece as the reading passed it
  // While atStart_, the first bytes of the text may still be a byte-order mark cut
  // between pieces: marked_ of its bytes have been seen and held back.
  bool atStart_ = false;
  std::size_t marked_ = 0;
  std::string joined_;  // held-back bytes that turned out to be text, and the piece after them
};
