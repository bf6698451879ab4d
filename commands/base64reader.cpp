/*
 * Filters Base64 text that arrives in pieces of any size: white space is dropped, a wrong
 * character throws with its place, and the rest is appended to out for a separate decoder. Group
 * count, padding and line position live in members, so a group or line may span pieces. Call
 * Update for each piece, then Finish once to complete the last group; Start resets everything for
 * another text.
 */
#include "base64reader.h"

#include <cstdio>

#include "mcbase64.h"

namespace {

enum Class : std::uint8_t { kBad, kAlphabet, kPad, kSpace };

// The table starts zeroed, so every byte not set here is kBad.
constexpr auto kClasses = [] {
  struct Table { std::uint8_t c[256]; } t{};
  for (int c = 'A'; c <= 'Z'; ++c) t.c[c] = kAlphabet;
  for (int c = 'a'; c <= 'z'; ++c) t.c[c] = kAlphabet;
  for (int c = '0'; c <= '9'; ++c) t.c[c] = kAlphabet;
  t.c['+'] = t.c['/'] = kAlphabet;
  t.c['='] = kPad;
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t.c[c] = kSpace;
  return t;
}();

std::string Describe(Base64Error::Kind kind, unsigned char c) {
  switch (kind) {
    case Base64Error::Kind::BadCharacter: {
      char name[16];
      // Space, control and non-ASCII bytes would be unreadable in quotes, so they are shown in
      // hex.
      if (c > 0x20 && c < 0x7F) std::snprintf(name, sizeof name, "'%c'", c);
      else std::snprintf(name, sizeof name, "byte 0x%02X", c);
      return std::string(name) + " is not a Base64 character";
    }
    case Base64Error::Kind::MisplacedPad:
      return "\"=\" before the end of the Base64 text";
    case Base64Error::Kind::OneOver:
      return "the Base64 text ends one character past a whole group of four (cut short, or a character too many)";
  }
  return {};
}

}  // namespace

Base64Error::Base64Error(Kind kind, std::uint64_t offset, std::uint64_t line, std::uint64_t column,
                         unsigned char character)
    : std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                         Describe(kind, character)),
      kind(kind), offset(offset), line(line), column(column), character(character) {}

void StrictBase64Reader::Start(std::uint64_t line) { *this = StrictBase64Reader(), line_ = line; }

void StrictBase64Reader::Update(const char* text, std::size_t size, std::string& out) {
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  const std::size_t at = out.size();
  // Each input byte yields at most one output byte; the unused tail is cut off at the end.
  out.resize(at + size);
  char* o = out.data() + at;
  // On a fault out gets its old length back, so nothing of the failed piece stays. Columns count
  // from 1: offset 12 in a line starting at 10 is column 3.
  auto fail = [&](Base64Error::Kind kind, std::uint64_t offset, std::uint64_t line, std::uint64_t lineStart,
                  unsigned char c) {
    out.resize(at);
    throw Base64Error(kind, offset, line, offset - lineStart + 1, c);
  };
  std::size_t i = 0;
  // The last counting character's place is noted once per piece, not per character.
  std::size_t lastInPiece = size;
  // lastInPiece equal to size means that no counting character was seen.
  std::uint64_t lastLine = 0, lastLineStart = 0;
  for (; i < size; ++i) {
    const unsigned char c = in[i];
    switch (kClasses.c[c]) {
      case kAlphabet:
        // The first pad is blamed, not this character: "QQ=A" reports column 3.
        if (pads_ > 0) fail(Base64Error::Kind::MisplacedPad, padOffset_, padLine_, padLineStart_, '=');
        *o++ = static_cast<char>(c);
        ++count_;
        lastInPiece = i, lastLine = line_, lastLineStart = lineStart_;
        break;
      case kPad:
        // Only the third and fourth place of the last group may hold "="; after a
        // complete padded group the place is the first of a new group again.
        if (count_ % 4 < 2)
          fail(Base64Error::Kind::MisplacedPad, offset_ + i, line_, lineStart_, c);
        if (pads_++ == 0) padOffset_ = offset_ + i, padLine_ = line_, padLineStart_ = lineStart_;
        *o++ = '=';
        ++count_;
        lastInPiece = i, lastLine = line_, lastLineStart = lineStart_;
        break;
      case kSpace:
        // Only LF starts a new line; the CR of a CR LF is plain white space.
        if (c == '\n') ++line_, lineStart_ = offset_ + i + 1;
        break;
      default:
        fail(Base64Error::Kind::BadCharacter, offset_ + i, line_, lineStart_, c);
    }
  }
  // A piece of white space alone keeps the place noted earlier, which Finish may need.
  if (lastInPiece < size) {
    lastOffset_ = offset_ + lastInPiece, lastLine_ = lastLine, lastLineStart_ = lastLineStart;
    last_ = in[lastInPiece];
  }
  offset_ += size;
  out.resize(static_cast<std::size_t>(o - out.data()));
}

void StrictBase64Reader::Finish(std::string& out) {
  // Missing padding is added: "QQ" and "QQ=" both become "QQ==". One character over holds just 6
  // bits, less than a byte, so it is an error. Empty text passes and adds nothing.
  switch (count_ % 4) {
    case 1:
      throw Base64Error(Base64Error::Kind::OneOver, lastOffset_, lastLine_, lastOffset_ - lastLineStart_ + 1, last_);
    case 2:
      out += "==";
      break;
    case 3:
      out += '=';
      break;
  }
  count_ = 0;
}

// Decoding starts only after the whole text has passed.
std::string StrictBase64DecodeStr(const std::string& text) {
  StrictBase64Reader reader;
  std::string clean;
  reader.Update(text.data(), text.size(), clean);
  reader.Finish(clean);
  return Base64DecodeStr(clean);
}
