/*
 * Walks the name one UTF-8 character at a time, copying the printable ones and escaping the rest,
 * between the quotes of the language.
 */
#include "cli/quotedname.h"

#include "crypto/utf8.h"
#include "messages/catalogue.h"

std::string QuotedName(std::string_view name, Language language) {
  if (name.empty()) return Text(language, Msg::EmptyName);
  const bool korean = language == Language::Korean;
  std::string out = korean ? "\u2018" : "'";
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  for (std::size_t at = 0; at < name.size();) {
    const Utf8Char c = DecodeUtf8(p + at, name.size() - at);
    // C0 and C1 controls, DEL, and bytes that are not UTF-8: escaped byte by byte.
    const bool control = c.size == 0 || c.codePoint < 0x20 || (c.codePoint >= 0x7F && c.codePoint < 0xA0);
    // A byte that does not decode has size 0; it counts as one, so that the loop moves on.
    const std::size_t size = c.size == 0 ? 1 : c.size;
    if (!control) {
      // Only the straight quote can end the quoted name early, so Korean, with its curly quotes,
      // leaves it bare.
      if (c.codePoint == '\\' || (!korean && c.codePoint == '\'')) out += '\\';
      out.append(name.substr(at, size));
    } else if (c.codePoint == '\n' && c.size == 1) {
      out += "\\n";
    } else if (c.codePoint == '\t' && c.size == 1) {
      out += "\\t";
    } else if (c.codePoint == '\r' && c.size == 1) {
      out += "\\r";
    } else {
      // Three octal digits each, so that a digit after it cannot be taken for part of the escape:
      // U+0085 gives \302\205.
      for (std::size_t i = 0; i < size; ++i) {
        const unsigned byte = p[at + i];
        out += '\\';
        out += static_cast<char>('0' + (byte >> 6));
        out += static_cast<char>('0' + ((byte >> 3) & 7));
        out += static_cast<char>('0' + (byte & 7));
      }
    }
    at += size;
  }
  out += korean ? "\u2019" : "'";
  return out;
}
