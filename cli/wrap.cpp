/*
 * Breaks text into lines by terminal columns rather than bytes, splitting at whitespace, so runs
 * of spaces and line breaks in the input collapse.
 */
#include "cli/wrap.h"

#include <sstream>

namespace {

// Hangul syllables (U+AC00..U+D7A3), the Jamo and the CJK ranges a Korean text may
// hold: two columns each.
bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Keeps the lead byte's payload bits: ED 95 9C has size 3, mask 0x0F, and gives U+D55C, two
    // columns.
    char32_t c = size == 1 ? lead : lead & (0x7F >> size);
    for (std::size_t k = 1; k < size && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    columns += Wide(c) ? 2 : 1;
    i += size;
  }
  return columns;
}

std::string Wrapped(std::string_view text, std::size_t width) {
  std::istringstream words{std::string(text)};
  std::string out, word;
  std::size_t used = 0;
  while (words >> word) {
    const std::size_t columns = DisplayWidth(word);
    // With width 10 and 6 used, a word of 3 fits exactly and one of 4 breaks. An overlong first
    // word gets no empty line before it.
    if (used > 0 && used + 1 + columns > width) {
      out += '\n';
      used = 0;
    } else if (used > 0) {
      out += ' ';
      ++used;
    }
    out += word;
    used += columns;
  }
  return out;
}
