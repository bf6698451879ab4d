/*
 * Turns bytes into armor lines and back across calls of any size. The writer keeps fewer than 48
 * bytes in pending_ between calls and encodes whole lines in batches. The reader moves from Before
 * through Begin, Body and End to After, skipping End when the END line follows a full body line.
 * Full body lines are taken straight from the input; marker lines, the last body line and lines
 * split between calls go through TakeLine. Both ways gather characters in chars_, which Flush
 * decodes.
 */
#include "formats/age/armor.h"

#include <algorithm>
#include <cstring>

#include "crypto/mcbase64.h"
#include "messages/messageerror.h"

namespace {

constexpr std::size_t kLineChars = 64;
constexpr std::size_t kLineBytes = 48;
// Whole lines are gathered and decoded in pieces of this size, not line by line.
constexpr std::size_t kDecodePiece = 64 * 1024;

bool IsSpace(char c) { return kBase64Classes[static_cast<unsigned char>(c)] == Base64Class::Space; }

std::size_t AlphabetRun(const char* p, std::size_t size) {
  return Base64AlphabetRun(reinterpret_cast<const std::uint8_t*>(p), size);
}

}  // namespace

ArmorWriter::ArmorWriter(std::string_view label) : label_(label) {}

void ArmorWriter::EncodeLines(const char* in, std::size_t lines, std::string& out) {
  // Encoded in pieces of many lines, then cut into lines: the vector code runs best on
  // long inputs, and a line of 48 bytes is too short for it.
  constexpr std::size_t kLinesAtOnce = 1024;
  while (lines > 0) {
    const std::size_t n = std::min(lines, kLinesAtOnce);
    chars_.resize(n * kLineChars);
    Base64EncodeBuffer(reinterpret_cast<const std::uint8_t*>(in), reinterpret_cast<std::uint8_t*>(chars_.data()),
                       n * kLineBytes);
    const std::size_t at = out.size();
    // Each line takes 65 bytes with its LF: a full batch of 1024 lines is 65536 characters and
    // grows out by 66560.
    out.resize(at + n * (kLineChars + 1));
    char* o = out.data() + at;
    for (std::size_t i = 0; i < n; ++i, o += kLineChars + 1) {
      std::memcpy(o, chars_.data() + i * kLineChars, kLineChars);
      o[kLineChars] = '\n';
    }
    in += n * kLineBytes;
    lines -= n;
  }
}

void ArmorWriter::Begin(std::string& out) {
  // Final calls this too, so empty content still gets its BEGIN line.
  if (begun_) return;
  out.append("-----BEGIN ").append(label_).append("-----\n");
  begun_ = true;
}

void ArmorWriter::Update(const char* data, std::size_t size, std::string& out) {
  Begin(out);
  // With 40 bytes pending and 100 more, 8 complete a line, 48 of the other 92 make a second and 44
  // wait.
  if (!pending_.empty()) {
    const std::size_t take = std::min(size, kLineBytes - pending_.size());
    pending_.append(data, take);
    data += take;
    size -= take;
    if (pending_.size() < kLineBytes) return;
    EncodeLines(pending_.data(), 1, out);
    pending_.clear();
  }
  const std::size_t lines = size / kLineBytes;
  EncodeLines(data, lines, out);
  pending_.assign(data + lines * kLineBytes, size - lines * kLineBytes);
}

void ArmorWriter::Final(std::string& out) {
  Begin(out);
  if (!pending_.empty()) {
    const std::size_t at = out.size();
    // Four characters per started group of three: 10 bytes give 16. A rest of 46 or 47 bytes gives
    // a padded line of the full 64.
    out.resize(at + 4 * ((pending_.size() + 2) / 3));
    Base64EncodeBuffer(reinterpret_cast<const std::uint8_t*>(pending_.data()),
                       reinterpret_cast<std::uint8_t*>(out.data() + at), pending_.size());
    out += '\n';
    pending_.clear();
  }
  out.append("-----END ").append(label_).append("-----\n");
}

ArmorReader::ArmorReader(std::string_view label)
    : begin_("-----BEGIN " + std::string(label) + "-----"), end_("-----END " + std::string(label) + "-----") {}

void ArmorReader::Fail() const { throw MessageError(Msg::AgeArmorDamaged, {{"line", line_}}); }

void ArmorReader::Update(const char* data, std::size_t size, std::string& out) {
  const char* p = data;
  const char* const e = data + size;
  // Bounds partial_: an unfinished line beyond this cannot become a valid one, so it fails without
  // waiting for its LF.
  const std::size_t longest = std::max({begin_.size(), end_.size(), kLineChars}) + 1;  // with a CR
  while (p < e) {
    if (state_ == State::Before) {
      // The first other character is left in place for the BEGIN line; the LFs skipped still
      // count, so that errors name the input's line.
      for (; p < e && IsSpace(*p); ++p) line_ += *p == '\n';
      if (p < e) state_ = State::Begin;
      continue;
    }
    if (state_ == State::After) {
      for (; p < e; ++p) {
        if (!IsSpace(*p)) Fail();
        line_ += *p == '\n';
      }
      break;
    }
    // Whole body lines straight from the input: the bulk of any armor.
    if (state_ == State::Body && partial_.empty()) {
      // More than 64 bytes must be left so that the character after the line can be read. A CR
      // that ends the input goes to partial_ below until its LF comes.
      while (e - p > static_cast<std::ptrdiff_t>(kLineChars) && AlphabetRun(p, kLineChars) == kLineChars) {
        std::size_t taken = 0;
        if (p[kLineChars] == '\n') {
          taken = kLineChars + 1;
        } else if (p[kLineChars] == '\r' && e - p > static_cast<std::ptrdiff_t>(kLineChars + 1) &&
                   p[kLineChars + 1] == '\n') {
          taken = kLineChars + 2;
        } else {
          break;
        }
        chars_.append(p, kLineChars);
        p += taken;
        ++line_;
        // chars_ holds whole lines of 64 here, thus whole groups of four, and can be decoded at
        // any line's end.
        if (chars_.size() >= kDecodePiece) Flush(out);
      }
      if (p == e) break;
    }
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(e - p)));
    if (lf == nullptr) {
      partial_.append(p, static_cast<std::size_t>(e - p));
      if (partial_.size() > longest) Fail();
      break;
    }
    std::string_view line;
    if (partial_.empty()) {
      line = std::string_view(p, static_cast<std::size_t>(lf - p));
    } else {
      partial_.append(p, static_cast<std::size_t>(lf - p));
      line = partial_;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    TakeLine(line, out);
    partial_.clear();
    p = lf + 1;
    // Counted after TakeLine, so that a fault is reported with the number of the line it is in.
    ++line_;
  }
  Flush(out);
}

void ArmorReader::TakeLine(std::string_view line, std::string& out) {
  switch (state_) {
    case State::Begin:
      if (line != begin_) Fail();
      state_ = State::Body;
      return;
    case State::Body:
      if (line == end_) {  // after a whole line, or no line at all
        state_ = State::After;
        return;
      }
      if (line.size() == kLineChars && AlphabetRun(line.data(), line.size()) == kLineChars) {
        chars_.append(line);
        return;
      }
      // Any other line must be the last of the body; from then on only the END line is accepted.
      TakeLastLine(line, out);
      state_ = State::End;
      return;
    case State::End:
      if (line != end_) Fail();
      state_ = State::After;
      return;
    case State::Before:
    case State::After:
      break;
  }
}

void ArmorReader::TakeLastLine(std::string_view line, std::string& out) {
  const std::size_t n = line.size();
  if (n == 0 || n > kLineChars || n % 4 != 0) Fail();
  const std::size_t run = AlphabetRun(line.data(), n);
  const std::size_t pads = n - run;
  if (pads > 2 || line.find_first_not_of('=', run) != std::string_view::npos) Fail();
  // The bits past the last byte must be zero: one encoding per content.
  const auto value = [&](std::size_t i) { return kBase64Values[static_cast<unsigned char>(line[i])]; };
  // "QQ==" has two pads and its second Q is 16, low four bits zero; "QR==" would give the same
  // byte, but R is 17 and it is refused.
  if ((pads == 1 && (value(n - 2) & 0x03) != 0) || (pads == 2 && (value(n - 3) & 0x0F) != 0)) Fail();
  chars_.append(line);
  Flush(out);
}

void ArmorReader::Flush(std::string& out) {
  if (chars_.empty()) return;
  const std::size_t at = out.size();
  // Room for three bytes per group, then cut to what was decoded: "QQ==" reserves 3 and keeps 1.
  out.resize(at + chars_.size() / 4 * 3);
  out.resize(at + Base64DecodeBuffer(reinterpret_cast<const std::uint8_t*>(chars_.data()),
                                     reinterpret_cast<std::uint8_t*>(out.data() + at), chars_.size()));
  chars_.clear();
}

void ArmorReader::Final(std::string& out) {
  if (state_ == State::Body || state_ == State::End) {
    std::string_view line = partial_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == end_) state_ = State::After;  // an END line without a line end
  }
  if (state_ != State::After) Fail();
  partial_.clear();
  Flush(out);
}
