// Decrypted text on its way to the output. With --crlf, each CR LF becomes LF, the
// window's line ends turned into a file's; otherwise the bytes go out as they are.
#pragma once

#include <cstddef>
#include <string>

#include "formats/lineends.h"

class Output;

class TextOutput {
 public:
  TextOutput(Output& output, bool crlf) : output_(output), crlf_(crlf) {}

  // The next piece of the text; with --crlf it is changed in place.
  void Write(std::string& piece) { Write(piece.data(), piece.size()); }
  void Write(char* piece, std::size_t size);
  // The LF that ends a decrypted line.
  void LineEnd();
  // The end of the text: a CR held back for a LF that did not come goes out.
  void Finish();

 private:
  void Put(CrlfToLf::Result result, const char* piece);

  Output& output_;
  bool crlf_;
  CrlfToLf toLf_;
};
