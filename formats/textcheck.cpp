#include "formats/textcheck.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/codepage.h"
#include "crypto/cpu.h"
#include "formats/textcheck_avx2.h"
#include "crypto/wipe.h"

namespace {

// What each ASCII byte is to the check; every other byte goes to the UTF-8 decoder.
enum Byte : std::uint8_t {
  kText,      // ASCII that may stand in a text
  kLineFeed,
  kControl,   // NUL and the other C0 controls but tab and CR, and DEL
  kNotAscii,  // 80-FF
};

constexpr auto kBytes = [] {
  struct Table { std::uint8_t b[256]; } t{};
  for (int c = 0; c < 0x20; ++c) t.b[c] = kControl;
  t.b[0x09] = t.b[0x0D] = kText;  // tab, CR
  t.b[0x0A] = kLineFeed;
  t.b[0x7F] = kControl;
  for (int c = 0x80; c < 0x100; ++c) t.b[c] = kNotAscii;
  return t;
}();

// The two-byte characters of CP949 (lead 81-FE, trail 41-FE), one bit each, as the C
// library's iconv knows them; the plain byte ranges if iconv has no CP949.
class Cp949Pairs {
 public:
  Cp949Pairs() {
    const iconv_t cd = iconv_open("UTF-8", "CP949");
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x41; trail <= 0xFE; ++trail) {
        bool valid;
        if (cd == reinterpret_cast<iconv_t>(-1)) {
          valid = (trail <= 0x5A) || (trail >= 0x61 && trail <= 0x7A) || trail >= 0x81;
        } else {
          char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
          char out[8];
          char* i = in;
          char* o = out;
          std::size_t inLeft = 2, outLeft = sizeof out;
          valid = iconv(cd, &i, &inLeft, &o, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
        }
        if (valid) bits_[Index(lead, trail) / 64] |= std::uint64_t{1} << (Index(lead, trail) % 64);
      }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  bool Valid(unsigned lead, unsigned trail) const {
    return (bits_[Index(lead, trail) / 64] >> (Index(lead, trail) % 64)) & 1;
  }

 private:
  static unsigned Index(unsigned lead, unsigned trail) { return (lead - 0x80) * 256 + trail; }
  std::array<std::uint64_t, 128 * 256 / 64> bits_{};
};

// The length of the leading run of printable ASCII, tabs, CRs and (when lines is not
// null, counted there) LFs: the bulk of most texts, valid alike in UTF-8 and CP949.
// 32 bytes at a time on AVX2, then eight at a time; a word with a high bit, a byte
// below 0x20 or DEL is looked at byte by byte.
std::size_t PlainRun(const unsigned char* p, std::size_t size, std::uint64_t* lines) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  std::size_t i = 0;
#if MEMOCRYPT_X86
  if (Cpu().avx2) i = avx2::TextRun(p, size, lines);
#endif
  while (i < size) {
    if (i + 8 <= size) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      const std::uint64_t del = w ^ (0x7F * kOnes);
      // Nonzero when some byte has its high bit, is below 0x20, or is DEL.
      const std::uint64_t odd = (w | ((w - 0x20 * kOnes) & ~w) | ((del - kOnes) & ~del)) & kHigh;
      if (odd == 0) {
        i += 8;
        continue;
      }
    }
    const std::size_t end = std::min(size, i + 8);
    for (; i < end; ++i) {
      const std::uint8_t kind = kBytes.b[p[i]];
      if (kind == kText) continue;
      if (kind != kLineFeed || lines == nullptr) return i;
      ++*lines;
    }
  }
  return i;
}

const Cp949Pairs& Pairs() {
  static const Cp949Pairs pairs;  // built once, on the first non-ASCII byte
  return pairs;
}

}  // namespace

TextCheck::TextCheck(const std::string& codePage, Shape shape) : codePage_(codePage), shape_(shape) {
  if (!IsUtf8Name(codePage)) toUtf8_ = std::make_unique<CodePageConverter>(codePage, "UTF-8");
}

TextCheck::~TextCheck() { Wipe(converted_); }

void TextCheck::Fault(std::uint64_t line) {
  if (!ok_) return;
  ok_ = false;
  faultLine_ = line;
}

bool TextCheck::Update(const char* data, std::size_t size, std::string* utf8) {
  // The CP949 verdict covers every byte given, also after a fault.
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  if (cp949_) TrackCp949(p, size);
  if (!ok_) return false;
  if (!toUtf8_) {
    CheckUtf8(p, size);
    if (utf8 && ok_) utf8->append(data, size);
    return ok_;
  }
  std::string& out = utf8 ? *utf8 : converted_;
  const std::size_t at = out.size();
  try {
    toUtf8_->Convert(data, size, out);
  } catch (const CodePageError& e) {
    // What converted before the fault may hold an earlier one.
    CheckUtf8(reinterpret_cast<const unsigned char*>(out.data() + at), out.size() - at);
    Fault(e.line);
  }
  if (ok_) CheckUtf8(reinterpret_cast<const unsigned char*>(out.data() + at), out.size() - at);
  if (!utf8) Wipe(converted_);
  return ok_;
}

bool TextCheck::Finish(std::string* utf8) {
  if (cp949State_ != 0) cp949_ = false;
  if (!ok_) return false;
  if (toUtf8_) {
    std::string& out = utf8 ? *utf8 : converted_;
    const std::size_t at = out.size();
    try {
      toUtf8_->Finish(out);
    } catch (const CodePageError& e) {
      Fault(e.line);
    }
    if (ok_) CheckUtf8(reinterpret_cast<const unsigned char*>(out.data() + at), out.size() - at);
    if (!utf8) Wipe(converted_);
  }
  if (utf8_.Pending()) Fault(line_);  // a character cut at the end
  return ok_;
}

void TextCheck::StartLine(std::uint64_t line) {
  line_ = line;
  utf8_.Reset();
  if (toUtf8_) toUtf8_->StartLine(line);
  if (cp949State_ != 0) cp949_ = false;
  cp949State_ = 0;
}

void TextCheck::CheckUtf8(const unsigned char* p, std::size_t size) {
  // The state in locals, stored back at the end.
  Utf8Decoder decoder = utf8_;
  std::uint64_t line = line_;
  std::size_t i = 0;
  auto fault = [&] { Fault(line); };
  while (i < size) {
    if (!decoder.Pending()) {
      i += PlainRun(p + i, size - i, shape_ == Shape::OneLine ? nullptr : &line);
      if (i == size) break;
    }
    const unsigned char c = p[i++];
    if (!decoder.Pending() && c < 0x80) {
      if (kBytes.b[c] == kLineFeed) {
        if (shape_ == Shape::OneLine) fault();
        ++line;
      } else if (kBytes.b[c] == kControl) {
        fault();
      }
    } else {
      switch (decoder.Take(c)) {
        case Utf8Decoder::Step::Char:
          if (decoder.CodePoint() <= 0x9F) fault();  // U+0080 to U+009F are the C1 controls
          break;
        case Utf8Decoder::Step::More:
          break;
        default:  // a stray continuation byte, a byte never in UTF-8, a character broken off
          fault();
      }
    }
    if (!ok_) break;
  }
  utf8_ = decoder, line_ = line;
}

void TextCheck::TrackCp949(const unsigned char* p, std::size_t size) {
  unsigned char lead = cp949State_;
  std::size_t i = 0;
  while (i < size) {
    if (lead == 0) {
      std::uint64_t lines = 0;
      i += PlainRun(p + i, size - i, &lines);
      if (i == size) break;
    }
    const unsigned char c = p[i++];
    if (lead != 0) {
      if (!Pairs().Valid(lead, c)) {
        cp949_ = false;
        return;
      }
      lead = 0;
    } else if (c >= 0x81 && c <= 0xFE) {
      lead = c;
    } else if (c >= 0x80 || kBytes.b[c] == kControl) {
      cp949_ = false;
      return;
    }
  }
  cp949State_ = lead;
}

TextCheckResult CheckText(const std::string& bytes, const std::string& codePage, TextCheck::Shape shape) {
  TextCheck check(codePage, shape);
  check.Update(bytes.data(), bytes.size());
  check.Finish();
  return check.Result();
}
