// Line ends between the window and files. The window's whole text has CR LF line ends
// (it joins its lines so), a text file on this system has LF; the tool's --crlf turns
// one into the other, on a text that arrives in pieces.
#pragma once

#include <cstddef>

// LF line ends to CR LF, as the window's text has them: a LF without a CR before it
// becomes CR LF, a CR LF stays as it is.
class LfToCrlf {
 public:
  // Writes the piece, converted, to out and returns how many bytes it wrote: at most
  // twice size. out may be the piece's own buffer when the piece lies at least size
  // bytes after out, so that a buffer is filled in place from its second half.
  std::size_t Convert(const char* piece, std::size_t size, char* out);

 private:
  bool afterCr_ = false;  // the piece before ended in CR
};

// CR LF line ends to LF. A CR at the end of a piece may be the first half of a CR LF
// cut between two pieces, so it waits for the next one.
class CrlfToLf {
 public:
  struct Result {
    bool cr;           // a CR held back from the piece before comes first
    std::size_t size;  // then the first size bytes of the piece
  };
  // Converts the piece in place. Unless last, a CR that ends it is held back.
  Result Convert(char* piece, std::size_t size, bool last);

 private:
  bool held_ = false;  // a CR held back
};
