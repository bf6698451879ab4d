#include "web/boxbytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "crypto/utf8.h"

namespace {

// Room for size more bytes in one allocation: a string that grows itself would leave
// copies of the text behind, unwiped. (A reserve below the capacity may shrink it.)
void ReserveFor(std::string& out, std::size_t size) {
  if (out.capacity() < out.size() + size) out.reserve(out.size() + size);
}

// Eight bytes at a time, for the counts over megabytes of text.
constexpr std::uint64_t kHigh = 0x8080808080808080u;

std::uint64_t Word(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The bytes of w that continue a UTF-8 character (10xxxxxx), each marked by its top bit.
std::uint64_t Continuations(std::uint64_t w) { return w & ~(w << 1) & kHigh; }

// The bytes of w that can lead a four-byte character (11110xxx and up), marked alike.
std::uint64_t FourByteLeads(std::uint64_t w) { return w & (w << 1) & (w << 2) & (w << 3) & kHigh; }

}  // namespace

std::uint64_t CountWellFormed(std::string_view text, bool utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::uint64_t characters = 0;
  std::size_t i = 0;
  if (utf8) {
    for (; i + 8 <= n; i += 8) characters += 8 - std::popcount(Continuations(Word(p + i)));
    for (; i < n; ++i) characters += (p[i] & 0xC0) != 0x80;
  } else {
    // A byte from 0x80 leads two; every run of ASCII is skipped a word at a time.
    while (i < n) {
      if (i + 8 <= n && (Word(p + i) & kHigh) == 0) {
        characters += 8, i += 8;
      } else {
        ++characters, i += p[i] < 0x80 ? 1 : 2;
      }
    }
  }
  // A CR LF is one line break. Neither byte is part of another character in either code page.
  for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1))
    characters -= cr + 1 < n && p[cr + 1] == '\n';
  return characters;
}

void AppendWindowText(std::string_view text, std::string& out) {
  std::size_t breaks = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', lf + 1)) ++breaks;
  // Written in place, a line at a time.
  const std::size_t at = out.size();
  ReserveFor(out, text.size() + breaks);
  out.resize(at + text.size() + breaks);
  char* o = out.data() + at;
  std::size_t start = 0;
  for (std::size_t lf; (lf = text.find('\n', start)) != std::string_view::npos; start = lf + 1) {
    std::memcpy(o, text.data() + start, lf - start);
    o += lf - start;
    *o++ = '\r';
    *o++ = '\n';
  }
  std::memcpy(o, text.data() + start, text.size() - start);
}

std::uint64_t AppendBoxBytes(std::string_view bytes, bool utf8, std::string& out) {
  if (utf8 && bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
  ReserveFor(out, bytes.size());
  std::uint64_t pairs = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (utf8) {
    // Only a well-formed four-byte sequence becomes a character past U+FFFF; its lead
    // byte is never taken as part of another.
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      if (FourByteLeads(Word(p + i)) == 0) continue;
      for (std::size_t k = i; k < i + 8; ++k) pairs += p[k] >= 0xF0 && DecodeUtf8(p + k, bytes.size() - k).size == 4;
    }
    for (; i < bytes.size(); ++i) pairs += p[i] >= 0xF0 && DecodeUtf8(p + i, bytes.size() - i).size == 4;
  }
  // Written in place, and cut to what was written.
  const std::size_t at = out.size();
  out.resize(at + bytes.size());
  char* o = out.data() + at;
  std::size_t start = 0;
  for (std::size_t cr; (cr = bytes.find('\r', start)) != std::string_view::npos;) {
    std::memcpy(o, bytes.data() + start, cr - start);
    o += cr - start;
    *o++ = '\n';
    start = cr + 1 + (cr + 1 < bytes.size() && bytes[cr + 1] == '\n');
  }
  std::memcpy(o, bytes.data() + start, bytes.size() - start);
  out.resize(static_cast<std::size_t>(o - out.data()) + bytes.size() - start);
  return pairs;
}
