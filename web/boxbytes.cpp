#include "web/boxbytes.h"

#include <algorithm>
#include <cstring>

#include "crypto/utf8.h"

namespace {

// Room for size more bytes in one allocation: a string that grows itself would leave
// copies of the text behind, unwiped. (A reserve below the capacity may shrink it.)
void ReserveFor(std::string& out, std::size_t size) {
  if (out.capacity() < out.size() + size) out.reserve(out.size() + size);
}

}  // namespace

std::uint64_t AppendWindowText(std::string_view text, bool utf8, std::string& out) {
  const std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  ReserveFor(out, text.size() + breaks);
  std::uint64_t characters = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  if (utf8) {
    for (std::size_t i = 0; i < text.size(); ++i) characters += (p[i] & 0xC0) != 0x80;
  } else {
    for (std::size_t i = 0; i < text.size(); i += p[i] < 0x80 ? 1 : 2) ++characters;
  }
  std::size_t start = 0;
  for (std::size_t lf; (lf = text.find('\n', start)) != std::string_view::npos; start = lf + 1) {
    out.append(text.substr(start, lf - start));
    out += "\r\n";
  }
  out.append(text.substr(start));
  return characters;
}

std::uint64_t AppendBoxBytes(std::string_view bytes, bool utf8, std::string& out) {
  if (utf8 && bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
  ReserveFor(out, bytes.size());
  std::uint64_t pairs = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (utf8) {
    // Only a well-formed four-byte sequence becomes a character past U+FFFF; its lead
    // byte is never taken as part of another.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      pairs += p[i] >= 0xF0 && DecodeUtf8(p + i, bytes.size() - i).size == 4;
  }
  std::size_t start = 0;
  for (std::size_t cr; (cr = bytes.find('\r', start)) != std::string_view::npos;) {
    out.append(bytes.substr(start, cr - start));
    out += '\n';
    start = cr + 1 + (cr + 1 < bytes.size() && bytes[cr + 1] == '\n');
  }
  out.append(bytes.substr(start));
  return pairs;
}
