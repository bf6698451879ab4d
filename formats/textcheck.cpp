#include "formats/textcheck.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "crypto/cpu.h"
#include "crypto/wipe.h"
#include "formats/codepage.h"
#include "formats/textcheck_avx2.h"
#include "formats/textcheck_avx512.h"
#include "formats/textcheck_wasm.h"
#include "formats/textcheck_cp949.h"
#include "messages/catalogue.h"

namespace {

// What each ASCII byte is to the check; every other byte goes to the UTF-8 decoder.
enum Byte : std::uint8_t {
  kText,         // ASCII that may stand in a text
  kLineFeed,
  kTextControl,  // a control character that texts hold (see the header); off the fast path
  kControl,      // NUL and the other C0 controls
  kNotAscii,     // 80-FF
};

constexpr auto kBytes = [] {
  struct Table { std::uint8_t b[256]; } t{};
  for (int c = 0; c < 0x20; ++c) t.b[c] = kControl;
  t.b[0x09] = t.b[0x0D] = kText;  // tab, CR
  t.b[0x0A] = kLineFeed;
  for (int c : {0x07, 0x08, 0x0B, 0x0C, 0x1A, 0x1B, 0x7F}) t.b[c] = kTextControl;  // BEL BS VT FF ^Z ESC DEL
  for (int c = 0x80; c < 0x100; ++c) t.b[c] = kNotAscii;
  return t;
}();

// U+0080 to U+009F but NEL.
bool IsC1Fault(char32_t c) { return c >= 0x80 && c <= 0x9F && c != 0x85; }

// The C0 controls by name, for the messages.
constexpr Msg kC0Names[32] = {
    Msg::Control00, Msg::Control01, Msg::Control02, Msg::Control03, Msg::Control04, Msg::Control05, Msg::Control06,
    Msg::Control07, Msg::Control08, Msg::Control09, Msg::Control0A, Msg::Control0B, Msg::Control0C, Msg::Control0D,
    Msg::Control0E, Msg::Control0F, Msg::Control10, Msg::Control11, Msg::Control12, Msg::Control13, Msg::Control14,
    Msg::Control15, Msg::Control16, Msg::Control17, Msg::Control18, Msg::Control19, Msg::Control1A, Msg::Control1B,
    Msg::Control1C, Msg::Control1D, Msg::Control1E, Msg::Control1F,
};

Msg ControlName(char32_t c) { return c < 0x20 ? kC0Names[c] : c == 0x7F ? Msg::ControlDelete : Msg::ControlC1; }

std::string ByteName(std::uint8_t b) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[b >> 4] + kDigits[b & 15];
}

// Which vector run PlainRun starts with.
enum class VectorRun : std::uint8_t {
  None,
  Utf8,
  Cp949,  // the pairs of Cp949Bytes::HoldsVectorRanges
};

// The length of the leading run of text the check need not look at byte by byte: on
// AVX-512 or AVX2, well-formed UTF-8 or CP949 (in the page, on wasm SIMD, UTF-8;
// nonAscii set when it holds a multibyte character); then printable ASCII, tabs, CRs
// and (when lines is not null, counted there) LFs, eight bytes at a time, valid alike
// in UTF-8 and CP949. A word with a high bit, a byte below 0x20 or DEL is looked at
// byte by byte. The run ends where a character begins.
[[gnu::always_inline]] inline std::size_t PlainRun(const CpuFeatures& cpu, VectorRun vector, const unsigned char* p,
                                                   std::size_t size, std::uint64_t* lines, bool& nonAscii) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  std::size_t i = 0;
#if MEMOCRYPT_X86
  if (cpu.avx2 && vector != VectorRun::None) {
    const TextRunResult run = vector == VectorRun::Cp949 ? avx2::Cp949Run(p, size, lines)
                              : cpu.avx512                ? avx512::Utf8Run(p, size, lines)
                                                          : avx2::Utf8Run(p, size, lines);
    i = run.size;
    nonAscii |= run.nonAscii;
  }
#elif MEMOCRYPT_WASM_SIMD
  (void)cpu;
  if (vector == VectorRun::Utf8) {
    const TextRunResult run = simd128::Utf8Run(p, size, lines);
    i = run.size;
    nonAscii |= run.nonAscii;
  }
#else
  (void)cpu, (void)vector, (void)nonAscii;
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

}  // namespace

std::string TextCheckFinding(const TextCheckResult& r, const std::string& codePage, Language language) {
  const std::string line = std::to_string(r.line);
  switch (r.fault) {
    case TextCheckResult::Fault::None:
      return {};
    case TextCheckResult::Fault::NotInCodePage:
      return Text(language, Msg::FindingNotInCodePage, {{"line", line}, {"byte", ByteName(r.byte)}, {"codepage", codePage}});
    case TextCheckResult::Fault::CutAtEnd:
      return Text(language, Msg::FindingCutAtEnd, {{"line", line}, {"codepage", codePage}});
    case TextCheckResult::Fault::Control:
      return Text(language, Msg::FindingControl,
                  {{"line", line},
                   {"control", Text(language, ControlName(r.codePoint))},
                   {"codepoint", CodePointName(r.codePoint)}});
  }
  return {};
}

TextCheck::TextCheck(const std::string& codePage, Shape shape, const CpuFeatures& cpu)
    : codePage_(codePage), shape_(shape), cpu_(cpu) {
  if (IsUtf8Name(codePage)) return;
  toUtf8_ = std::make_unique<CodePageConverter>(codePage, "UTF-8");
  if (IsCp949Name(codePage)) cp949_ = Cp949Bytes::Get();
}

TextCheck::~TextCheck() { Wipe(converted_); }

// Bytes that are not text end the scan; after a control character they also tell that
// the text is not otherwise text.
void TextCheck::NotText(TextCheckResult::Fault fault, std::uint64_t line, std::uint8_t byte, std::uint64_t offset) {
  if (result_.ok) {
    result_.ok = false;
    result_.fault = fault;
    result_.line = line;
    result_.byte = byte;
    result_.offset = offset;
  }
  result_.otherwiseText = false;
}

void TextCheck::Control(char32_t codePoint, std::uint64_t line, std::uint64_t offset) {
  if (!result_.ok) return;
  result_.ok = false;
  result_.fault = TextCheckResult::Fault::Control;
  result_.line = line;
  result_.offset = offset;
  result_.codePoint = codePoint;
  result_.otherwiseText = true;
}

bool TextCheck::Update(const char* data, std::size_t size, std::string* utf8) {
  if (!Scanning()) return false;
  origin_ = checked_;
  checked_ += size;
  if (!toUtf8_) {
    CheckUtf8(reinterpret_cast<const unsigned char*>(data), size);
    if (utf8 && result_.ok) utf8->append(data, size);
    return result_.ok;
  }
  if (cp949_) {
    const unsigned char carried = cp949Lead_;
    CheckCp949(reinterpret_cast<const unsigned char*>(data), size);
    if (utf8 && result_.ok) Cp949ToUtf8(carried, reinterpret_cast<const unsigned char*>(data), size, *utf8);
    return result_.ok;
  }
  std::string& out = utf8 ? *utf8 : converted_;
  const std::size_t at = out.size();
  bool invalid = false;
  std::uint64_t line = 0;
  std::uint8_t byte = 0;
  try {
    toUtf8_->Convert(data, size, out);
  } catch (const CodePageError& e) {
    invalid = true, line = e.line, byte = e.byte;
  }
  // What converted before a fault may hold an earlier one.
  CheckUtf8(reinterpret_cast<const unsigned char*>(out.data() + at), out.size() - at);
  if (invalid) NotText(TextCheckResult::Fault::NotInCodePage, line, byte, origin_);
  if (!utf8) Wipe(converted_);
  return result_.ok;
}

bool TextCheck::Finish(std::string* utf8) {
  if (!Scanning()) return false;
  if (cp949_) {
    if (cp949Lead_ != 0) NotText(TextCheckResult::Fault::NotInCodePage, line_, cp949Lead_, checked_ - 1);  // a pair cut at the end
    return result_.ok;
  }
  if (toUtf8_) {
    std::string& out = utf8 ? *utf8 : converted_;
    const std::size_t at = out.size();
    origin_ = checked_;
    try {
      toUtf8_->Finish(out);
      CheckUtf8(reinterpret_cast<const unsigned char*>(out.data() + at), out.size() - at);
    } catch (const CodePageError& e) {
      NotText(TextCheckResult::Fault::NotInCodePage, e.line, e.byte, checked_);  // a character cut at the end
    }
    if (!utf8) Wipe(converted_);
  }
  if (utf8_.Pending()) NotText(TextCheckResult::Fault::CutAtEnd, line_, utf8Lead_, checked_);
  return result_.ok;
}

void TextCheck::StartLine(std::uint64_t line) {
  line_ = line;
  utf8_.Reset();
  utf8Lead_ = 0;
  cp949Lead_ = 0;
  if (toUtf8_) toUtf8_->StartLine(line);
}

bool TextCheck::CheckLine(std::uint64_t line, std::string_view text) {
  StartLine(line);
  Update(text.data(), text.size());
  return Finish();
}

// The lines joined by their LFs are text in the shape Text exactly when each line is
// one line of text: a character cut at a line's end, or begun at its start, is broken
// at the LF, and a LF within a line shows as one line too many.
bool TextCheck::CheckLines(std::uint64_t firstLine, const char* data, std::span<const std::size_t> lineEnds,
                           std::string* utf8) {
  if (!result_.ok || shape_ != Shape::OneLine || (toUtf8_ && !cp949_)) return false;
  if (lineEnds.empty()) return true;
  const std::size_t size = lineEnds.back() + 1, count = lineEnds.size();
  const TextCheckResult before = result_;
  const std::uint64_t checkedBefore = checked_, lineBefore = line_;
  const std::size_t utf8Before = utf8 ? utf8->size() : 0;
  shape_ = Shape::Text;
  StartLine(firstLine);
  const bool text = Update(data, size, utf8) && Finish(utf8) && line_ == firstLine + count;
  shape_ = Shape::OneLine;
  if (text) {
    checked_ = checkedBefore + size - count;  // the LFs are no bytes of the lines
    line_ = firstLine + count - 1;
    return true;
  }
  result_ = before;
  checked_ = checkedBefore;
  StartLine(lineBefore);
  if (utf8) {
    SecureWipe(utf8->data() + utf8Before, utf8->size() - utf8Before);
    utf8->resize(utf8Before);
  }
  return false;
}

void TextCheck::CheckUtf8(const unsigned char* p, std::size_t size) {
  // The state in locals, stored back at the end.
  Utf8Decoder decoder = utf8_;
  unsigned char lead = utf8Lead_;
  std::uint64_t line = line_;
  const bool oneLine = shape_ == Shape::OneLine;
  std::size_t i = 0;
  // Where the byte just taken stands in the text.
  auto at = [this, &i] { return origin_ + i - 1; };
  while (i < size && Scanning()) {
    if (!decoder.Pending()) {
      i += PlainRun(cpu_, VectorRun::Utf8, p + i, size - i, oneLine ? nullptr : &line, result_.nonAscii);
      if (i == size) break;
    }
    const unsigned char c = p[i++];
    if (!decoder.Pending() && c < 0x80) {
      if (kBytes.b[c] == kLineFeed) {
        if (oneLine) Control(c, line, at());
        ++line;
      } else if (kBytes.b[c] == kControl) {
        Control(c, line, at());
      }
      continue;
    }
    switch (decoder.Take(c)) {
      case Utf8Decoder::Step::Char:
        result_.nonAscii = true;
        if (IsC1Fault(decoder.CodePoint())) Control(decoder.CodePoint(), line, at());
        lead = 0;
        break;
      case Utf8Decoder::Step::More:
        if (lead == 0) lead = c;
        break;
      case Utf8Decoder::Step::Invalid:  // a stray continuation byte, a byte never in UTF-8
        NotText(TextCheckResult::Fault::NotInCodePage, line, c, at());
        break;
      case Utf8Decoder::Step::Broken:  // the character under way is broken off
        NotText(TextCheckResult::Fault::NotInCodePage, line, lead, at());
        break;
    }
  }
  utf8_ = decoder, utf8Lead_ = lead, line_ = line;
}

// The bytes of a CP949 text as iconv would convert them, and the UTF-8 it would give
// checked for controls: ASCII as in UTF-8, and a pair that iconv takes for a character
// is one past U+009F (Cp949Bytes::Get holds to that), so only the ASCII bytes can be
// controls.
void TextCheck::CheckCp949(const unsigned char* p, std::size_t size) {
  const Cp949Bytes& bytes = *cp949_;
  const VectorRun vector = bytes.HoldsVectorRanges() ? VectorRun::Cp949 : VectorRun::None;
  unsigned char lead = cp949Lead_;
  std::uint64_t line = line_;
  const bool oneLine = shape_ == Shape::OneLine;
  // The bytes iconv sees with a pair cut at the end of the last piece: the converter
  // finishes it with the next 16 bytes in a buffer of their own.
  const std::size_t carried = lead != 0 ? std::min<std::size_t>(size, 16) : 0;
  std::size_t i = 0;
  auto at = [this, &i] { return origin_ + i - 1; };
  while (i < size && Scanning()) {
    if (lead == 0) {
      i += PlainRun(cpu_, vector, p + i, size - i, oneLine ? nullptr : &line, result_.nonAscii);
      if (i == size) break;
    }
    const unsigned char c = p[i++];
    if (lead != 0) {
      switch (bytes.Kind(lead, c)) {
        case Cp949Bytes::Pair::Char:
          result_.nonAscii = true;
          break;
        case Cp949Bytes::Pair::Invalid:
          NotText(TextCheckResult::Fault::NotInCodePage, line, lead, at() - 1);
          break;
        case Cp949Bytes::Pair::TakenInvalid: {  // iconv names the byte after the pair, if it has it
          const std::size_t seen = i <= carried ? carried : size;
          NotText(TextCheckResult::Fault::NotInCodePage, line, i < seen ? p[i] : 0, at() + 1);
          break;
        }
      }
      lead = 0;
    } else if (c < 0x80) {
      if (kBytes.b[c] == kLineFeed) {
        if (oneLine) Control(c, line, at());
        ++line;
      } else if (kBytes.b[c] == kControl) {
        Control(c, line, at());
      }
    } else if (bytes.Kind(c) == Cp949Bytes::Single::Lead) {
      lead = c;
    } else {
      NotText(TextCheckResult::Fault::NotInCodePage, line, c, at());
    }
  }
  cp949Lead_ = lead, line_ = line;
}

// The UTF-8 of CP949 bytes the check has taken, iconv's by the table read from it;
// lead is the first byte of a pair the last piece cut, which the first byte here ends.
void TextCheck::Cp949ToUtf8(unsigned char lead, const unsigned char* p, std::size_t size, std::string& utf8) const {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const Cp949Bytes& bytes = *cp949_;
  const std::size_t at = utf8.size();
  utf8.resize(at + 3 + size / 2 * 3 + size % 2);  // a pair gives at most three bytes
  char* o = utf8.data() + at;
  auto put = [&o](char16_t c) {
    if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | c >> 6);
    } else {
      *o++ = static_cast<char>(0xE0 | c >> 12);
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  };
  std::size_t i = 0;
  if (lead != 0 && size > 0) put(bytes.CodePoint(lead, p[i++]));
  while (i < size) {
    std::uint64_t w;
    if (i + 8 <= size && (std::memcpy(&w, p + i, 8), (w & kHigh) == 0)) {
      std::memcpy(o, &w, 8);
      o += 8, i += 8;
    } else if (p[i] < 0x80) {
      *o++ = static_cast<char>(p[i++]);
    } else if (i + 1 < size) {
      put(bytes.CodePoint(p[i], p[i + 1]));
      i += 2;
    } else {
      break;  // a lead the next piece ends
    }
  }
  utf8.resize(static_cast<std::size_t>(o - utf8.data()));
}

TextCheckResult CheckText(const std::string& bytes, const std::string& codePage, TextCheck::Shape shape) {
  TextCheck check(codePage, shape);
  check.Update(bytes.data(), bytes.size());
  check.Finish();
  return check.Result();
}
