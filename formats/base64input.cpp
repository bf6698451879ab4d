#include "formats/base64input.h"

#include <algorithm>
#include <cstring>

#include "crypto/utf8.h"

namespace {

constexpr std::string_view kMark = kUtf8ByteOrderMark;

}  // namespace

void Base64Input::Start(Base64Reading reading, Breaks breaks, std::uint64_t line) {
  reading_ = reading;
  breaks_ = breaks;
  reader_.Start(line);
  atStart_ = line == 1;
  marked_ = 0;
}

std::string_view Base64Input::Piece(const char* text, std::size_t size) {
  if (!atStart_) return Read(text, size);
  std::size_t i = 0;
  while (marked_ + i < kMark.size() && i < size && text[i] == kMark[marked_ + i]) ++i;
  if (marked_ + i == kMark.size()) {
    atStart_ = false;
    return Read(text + i, size - i);
  }
  if (i == size) {  // all of it may still be the start of a mark
    marked_ += i;
    return {};
  }
  // No mark: the bytes held back are the text's first characters.
  atStart_ = false;
  if (marked_ == 0) return Read(text, size);
  joined_.assign(kMark.substr(0, marked_));
  joined_.append(text, size);
  return Read(joined_.data(), joined_.size());
}

std::string_view Base64Input::Read(const char* text, std::size_t size) {
  if (reading_ == Base64Reading::Strict) {
    // The reader checks the whole piece first; a piece of alphabet characters only
    // goes on where it lies.
    return reader_.Pass(text, size, clean_);
  }
  if (breaks_ == Breaks::Skip) return Unbroken(text, size);
  return {text, size};
}

std::string_view Base64Input::End() {
  if (atStart_ && marked_ > 0) {
    // A text that is only the start of a mark: its bytes are characters outside
    // Base64, which strict reading refuses here and lenient reading decodes.
    atStart_ = false;
    joined_.assign(kMark.substr(0, marked_));
    return Read(joined_.data(), joined_.size());
  }
  atStart_ = false;
  if (reading_ == Base64Reading::Lenient) return {};
  clean_.clear();
  reader_.Finish(clean_);
  return clean_;
}

std::string_view Base64Input::Unbroken(const char* text, std::size_t size) {
  const char* const end = text + size;
  // The next CR and the next LF, each looked for again only once passed, so a text
  // wrapped at every line costs one pass over it.
  auto next = [end](const char* from, char c) {
    const void* at = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return at ? static_cast<const char*>(at) : end;
  };
  const char* cr = next(text, '\r');
  const char* lf = next(text, '\n');
  if (cr == end && lf == end) return {text, size};
  // The lines are joined first: decoding them one short line at a time costs more.
  clean_.clear();
  for (;;) {
    const char* brk = std::min(cr, lf);
    clean_.append(text, brk);
    if (brk == end) break;
    text = brk + 1;
    if (cr < text) cr = next(text, '\r');
    if (lf < text) lf = next(text, '\n');
  }
  return clean_;
}
