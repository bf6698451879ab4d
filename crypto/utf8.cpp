/*
 * Both functions feed bytes to a Utf8Decoder: DecodeUtf8 stops at the first complete character or
 * error, while CountCharacters carries on past ill-formed bytes.
 */
#include "crypto/utf8.h"

Utf8Char DecodeUtf8(const unsigned char* p, std::size_t left) noexcept {
  Utf8Decoder decoder;
  for (std::size_t i = 0; i < left; ++i) {
    switch (decoder.Take(p[i])) {
      case Utf8Decoder::Step::Char:
        return {decoder.CodePoint(), i + 1};
      case Utf8Decoder::Step::More:
        break;
      default:
        return {};
    }
  }
  return {};
}

std::size_t CountCharacters(std::string_view utf8) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  Utf8Decoder decoder;
  std::size_t count = 0;
  for (std::size_t i = 0; i < size; ++i) {
    switch (decoder.Take(p[i])) {
      case Utf8Decoder::Step::Char:
        count += !(p[i] == '\r' && i + 1 < size && p[i + 1] == '\n');
        break;
      case Utf8Decoder::Step::More:
        break;
      case Utf8Decoder::Step::Invalid:
        count += (p[i] & 0xC0) != 0x80;
        break;
      // The decoder has dropped its state, so the byte taken again cannot break twice: E2 82 41
      // counts 2.
      case Utf8Decoder::Step::Broken:
        ++count;  // the character that broke off
        --i;      // the byte begins afresh
        break;
    }
  }
  // A sequence cut off by the end of the text counts as one.
  return count + decoder.Pending();
}
