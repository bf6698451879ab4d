/*
 * Without crlf_ pieces go straight out; with it they pass through toLf_, so Finish must follow the
 * last Write.
 */
#include "cli/textoutput.h"

#include "cli/output.h"

void TextOutput::Write(char* piece, std::size_t size) {
  if (!crlf_) return output_.Write(piece, size);
  Put(toLf_.Convert(piece, size, false), piece);
}

void TextOutput::LineEnd() {
  char lf = '\n';
  Write(&lf, 1);
}

void TextOutput::Finish() {
  if (crlf_) Put(toLf_.Convert(nullptr, 0, true), nullptr);
}

void TextOutput::Put(CrlfToLf::Result result, const char* piece) {
  // The held CR precedes this piece, so it goes out first.
  if (result.cr) output_.Write("\r", 1);
  if (result.size > 0) output_.Write(piece, result.size);
}
