#include "formats/base64reader.h"

#include <cstdio>
#include <cstring>

#include "crypto/mcbase64.h"

namespace {

// The fault as a message, and the character as it names it: itself when it shows,
// else its byte.
std::pair<Msg, std::string> Describe(Base64Error::Kind kind, unsigned char c) {
  char name[8];
  switch (kind) {
    case Base64Error::Kind::BadCharacter:
      if (c > 0x20 && c < 0x7F) {
        std::snprintf(name, sizeof name, "'%c'", c);
        return {Msg::Base64BadCharacter, name};
      }
      std::snprintf(name, sizeof name, "0x%02X", c);
      return {Msg::Base64BadByte, name};
    case Base64Error::Kind::MisplacedPad:
      return {Msg::Base64MisplacedPad, {}};
    case Base64Error::Kind::OneOver:
      break;
  }
  return {Msg::Base64OneOver, {}};
}

}  // namespace

Base64Error::Base64Error(Kind errorKind, std::uint64_t at, std::uint64_t atLine, std::uint64_t atColumn,
                         unsigned char byte)
    : MessageError(Describe(errorKind, byte).first, {{"line", std::to_string(atLine)},
                                                     {"column", std::to_string(atColumn)},
                                                     {"character", Describe(errorKind, byte).second}}),
      kind(errorKind), offset(at), line(atLine), column(atColumn), character(byte) {}

void StrictBase64Reader::Start(std::uint64_t line) { *this = StrictBase64Reader(), line_ = line; }

void StrictBase64Reader::Update(const char* text, std::size_t size, std::string& out) {
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  const std::size_t at = out.size();
  out.resize(at + size);
  char* o = out.data() + at;
  // The state in locals: writes through o could otherwise alias every member.
  std::uint64_t count = count_, line = line_, lineStart = lineStart_;
  unsigned pads = pads_;
  auto fail = [&](Base64Error::Kind kind, std::uint64_t offset, std::uint64_t faultLine, std::uint64_t faultLineStart,
                  unsigned char c) {
    // Takes out back to its length on entry, so the accepted start of a faulty piece is not left
    // there. Offset 20 in a line that starts at offset 4 is column 17.
    out.resize(at);
    throw Base64Error(kind, offset, faultLine, offset - faultLineStart + 1, c);
  };
  // The last counting character's place is noted once per piece, not per character.
  std::size_t last = size;
  std::uint64_t lastLine = 0, lastLineStart = 0;
  std::size_t i = 0;
  while (i < size) {
    if (pads == 0) {
      // Runs of alphabet characters, the bulk of any text, are copied as they are.
      const std::size_t start = i;
      i += Base64AlphabetRun(in + i, size - i);
      if (i > start) {
        std::memcpy(o, in + start, i - start);
        o += i - start;
        count += i - start;
        last = i - 1, lastLine = line, lastLineStart = lineStart;
        if (i == size) break;
      }
    }
    const unsigned char c = in[i];
    switch (kBase64Classes[c]) {
      case Base64Class::Alphabet:  // after a pad
        // The error names the first pad, not the character found now: in "QQ==QQ" that is offset
        // 2, though the fault shows at offset 4.
        fail(Base64Error::Kind::MisplacedPad, padOffset_, padLine_, padLineStart_, '=');
        break;
      // After "QQ" the count is 2, so pads are taken at 2 and 3; a third one meets 4 % 4 = 0 and
      // is refused.
      case Base64Class::Pad:
        // Only the third and fourth place of the last group may hold "="; after a
        // complete padded group the place is the first of a new group again.
        if (count % 4 < 2) fail(Base64Error::Kind::MisplacedPad, offset_ + i, line, lineStart, c);
        if (pads++ == 0) padOffset_ = offset_ + i, padLine_ = line, padLineStart_ = lineStart;
        *o++ = '=';
        ++count;
        last = i, lastLine = line, lastLineStart = lineStart;
        break;
      case Base64Class::Space:
        if (c == '\n') ++line, lineStart = offset_ + i + 1;
        break;
      default:
        fail(Base64Error::Kind::BadCharacter, offset_ + i, line, lineStart, c);
    }
    ++i;
  }
  // last still equals size when the piece held whitespace alone; the place noted from an earlier
  // piece then stays.
  if (last < size) {
    lastOffset_ = offset_ + last, lastLine_ = lastLine, lastLineStart_ = lastLineStart;
    last_ = in[last];
  }
  count_ = count, line_ = line, lineStart_ = lineStart, pads_ = pads;
  offset_ += size;
  out.resize(static_cast<std::size_t>(o - out.data()));
}

std::string_view StrictBase64Reader::Pass(const char* text, std::size_t size, std::string& scratch) {
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  // A pad seen earlier sends the piece to Update, which has to refuse alphabet characters after
  // it. An empty piece goes there too, as size - 1 below would wrap.
  if (pads_ == 0 && size > 0 && Base64AlphabetRun(in, size) == size) {
    count_ += size;
    lastOffset_ = offset_ + size - 1, lastLine_ = line_, lastLineStart_ = lineStart_;
    last_ = in[size - 1];
    offset_ += size;
    return {text, size};
  }
  scratch.clear();
  Update(text, size, scratch);
  return scratch;
}

// Pads are in the count, so "QQ" has 2 and gets "==", while "QQ=" has 3 and gets one more. With a
// remainder of 1 the last character is never a pad, since Update refuses one in that place.
void StrictBase64Reader::Finish(std::string& out) {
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
  // A second call adds nothing, but the other fields stay, so a new text still needs Start.
  count_ = 0;
}

std::string StrictBase64DecodeStr(const std::string& text) {
  StrictBase64Reader reader;
  std::string clean;
  reader.Update(text.data(), text.size(), clean);
  reader.Finish(clean);
  return Base64DecodeStr(clean);
}
