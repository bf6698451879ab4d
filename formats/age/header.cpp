/*
 * Writes and reads the header around its MAC. To write, AgeHeaderWithoutMac gives the text up to
 * "---", the caller computes the MAC over it and appends AgeMacLineEnd. To read, AgeHeaderReader
 * gathers the raw bytes, cuts them at each LF and lets TakeLine go from the version line through
 * stanzas and their bodies to the MAC line. The raw bytes are kept so that the MAC is checked over
 * what came in, not over a new encoding.
 */
#include "formats/age/header.h"

#include <cstring>

#include "crypto/mcbase64.h"
#include "messages/messageerror.h"

namespace {

constexpr std::size_t kColumns = 64;
constexpr std::size_t kMacChars = 43;  // 32 bytes in unpadded Base64
// Far beyond any real header (a stanza is a few hundred bytes), so that an input that
// only starts like one is not held whole.
constexpr std::size_t kMaxHeader = std::size_t{1} << 20;

[[noreturn]] void Damaged() { throw MessageError(Msg::AgeHeaderDamaged); }

std::size_t AlphabetRun(std::string_view text) {
  return Base64AlphabetRun(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// An argument is one or more visible ASCII characters.
bool IsArgument(std::string_view argument) {
  if (argument.empty()) return false;
  for (const char c : argument) {
    // Bytes from 0x80 up are refused whether char is signed or not: they are negative or above
    // 0x7E.
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

std::string EncodeAgeBase64(std::span<const std::uint8_t> bytes) {
  // 32 bytes take 44 characters here, and dropping the one "=" leaves 43.
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  Base64EncodeBuffer(bytes.data(), reinterpret_cast<std::uint8_t*>(text.data()), bytes.size());
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

bool DecodeAgeBase64(std::string_view text, std::string& out) {
  const std::size_t n = text.size();
  // A single character left over holds 6 bits, less than a byte, so no encoding has that length.
  if (n % 4 == 1 || AlphabetRun(text) != n) return false;
  // The bits past the last byte must be zero.
  const std::uint8_t last = n == 0 ? 0 : kBase64Values[static_cast<unsigned char>(text.back())];
  // 43 characters hold 258 bits for 32 bytes, so the last one's low 2 bits must be zero.
  if ((n % 4 == 2 && (last & 0x0F) != 0) || (n % 4 == 3 && (last & 0x03) != 0)) return false;
  std::string padded(text);
  // The outer remainder adds nothing to a length that is already whole; 43 gets one "=".
  padded.append((4 - n % 4) % 4, '=');
  out.resize(padded.size() / 4 * 3);
  out.resize(Base64DecodeBuffer(reinterpret_cast<const std::uint8_t*>(padded.data()),
                                reinterpret_cast<std::uint8_t*>(out.data()), padded.size()));
  return true;
}

std::string AgeHeaderWithoutMac(std::span<const AgeStanza> stanzas) {
  std::string header = std::string(kAgeVersionLine) + '\n';
  for (const AgeStanza& stanza : stanzas) {
    header += "->";
    for (const std::string& argument : stanza.arguments) header.append(1, ' ').append(argument);
    header += '\n';
    const std::string body = EncodeAgeBase64(
        std::span(reinterpret_cast<const std::uint8_t*>(stanza.body.data()), stanza.body.size()));
    std::size_t at = 0;
    for (; body.size() - at >= kColumns; at += kColumns) header.append(body, at, kColumns).append(1, '\n');
    header.append(body, at).append(1, '\n');  // the last line is shorter, empty after a whole one
  }
  return header + "---";
}

std::string AgeMacLineEnd(std::span<const std::uint8_t, kAgeMacSize> mac) {
  return ' ' + EncodeAgeBase64(mac) + '\n';
}

std::size_t AgeHeaderReader::Update(const char* data, std::size_t size) {
  std::size_t taken = 0;
  while (taken < size && state_ != State::Done) {
    const char* p = data + taken;
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', size - taken));
    const std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - p) + 1 : size - taken;
    // Checked before appending, so raw_ stays within the limit even when no LF comes.
    if (raw_.size() + n > kMaxHeader) Damaged();
    raw_.append(p, n);
    taken += n;
    if (lf == nullptr) break;
    TakeLine(std::string_view(raw_).substr(lineStart_, raw_.size() - 1 - lineStart_));
    // Moved only after TakeLine, which reads it to set macInputSize_.
    lineStart_ = raw_.size();
  }
  return taken;
}

void AgeHeaderReader::TakeLine(std::string_view line) {
  switch (state_) {
    case State::Version:
      if (line != kAgeVersionLine) Damaged();
      state_ = State::Stanza;
      return;
    case State::Stanza:
      if (line.starts_with("-> ")) {
        AgeStanza stanza;
        // Split at single spaces: two in a row, or one at the end, give an empty argument, which
        // is refused.
        for (std::string_view rest = line.substr(3);;) {
          const std::size_t space = rest.find(' ');
          const std::string_view argument = rest.substr(0, space);
          if (!IsArgument(argument)) Damaged();
          stanza.arguments.emplace_back(argument);
          if (space == std::string_view::npos) break;
          rest.remove_prefix(space + 1);
        }
        stanzas_.push_back(std::move(stanza));
        body_.clear();
        state_ = State::Body;
        return;
      }
      if (line.starts_with("---")) {
        std::string mac;
        // The length, 47 in all, is checked before line[3] and the substr, which it keeps in
        // range.
        if (stanzas_.empty() || line.size() != 4 + kMacChars || line[3] != ' ' ||
            !DecodeAgeBase64(line.substr(4), mac) || mac.size() != kAgeMacSize)
          Damaged();
        std::memcpy(mac_.data(), mac.data(), kAgeMacSize);
        // Up to and including "---", without the space after it, just where AgeHeaderWithoutMac
        // ends.
        macInputSize_ = lineStart_ + 3;
        state_ = State::Done;
        return;
      }
      Damaged();
    case State::Body:
      if (line.size() > kColumns || AlphabetRun(line) != line.size()) Damaged();
      body_ += line;
      // A body of 48 bytes fills one line of 64, so an empty line must follow to end it.
      if (line.size() < kColumns) {
        if (!DecodeAgeBase64(body_, stanzas_.back().body)) Damaged();
        state_ = State::Stanza;
      }
      return;
    case State::Done:
      return;
  }
}
