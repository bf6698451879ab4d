#include "formats/textcheck_plausible.h"

#include <algorithm>
#include <cstring>

#include "crypto/utf8.h"
#include "crypto/wipe.h"
#include "formats/codepage.h"

namespace {

// Printable ASCII, tab, LF and CR: neither common nor uncommon, as they are the same in
// both code pages and so say nothing about which one a text is in.
bool PlainAscii(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r'; }

// A character beyond ASCII that texts hold, in UTF-8. Of the two-byte ones, which
// chance bytes give most often, the Latin, Greek and Cyrillic letters (U+00A0 to U+024F,
// U+0370 to U+052F); the rest of them (phonetic signs, combining marks, the scripts of
// U+0530 to U+07FF) count as uncommon, as do the C1 controls, the private use areas and
// the specials. From three bytes on, chance gives few characters at all.
bool CommonInUtf8(char32_t c) {
  if (c < 0x800) return (c >= 0xA0 && c <= 0x24F) || (c >= 0x370 && c <= 0x52F);
  return !(c >= 0xE000 && c <= 0xF8FF) && !(c >= 0xFFF0 && c <= 0xFFFF) && c < 0xF0000;
}

// A pair of CP949 that is a common Hangul syllable of KS X 1001.
bool CommonInCp949(unsigned char lead, unsigned char trail) {
  return lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1 && trail <= 0xFE;
}

// How rarely chance bytes give each kind of character, in bits: -log2 of its share of
// the byte sequences of its length. Printable ASCII, tab, LF, CR: 98 of 256 bytes. A
// common syllable: 2,350 of 65,536 pairs. A common two-byte UTF-8 character: 880 of
// 65,536; one of three bytes about one in 260 triples, of four one in 3,300.
constexpr double kAsciiBits = 1.39;
constexpr double kSyllableBits = 4.8;
constexpr double kUtf8Bits[5] = {0, 0, 6.2, 8.0, 11.7};

}  // namespace

PlausibleText::PlausibleText(const std::string& codePage)
    : kind_(IsUtf8Name(codePage) ? Kind::Utf8 : IsCp949Name(codePage) ? Kind::Cp949 : Kind::Other) {}

PlausibleText::~PlausibleText() { SecureWipe(carried_, sizeof carried_); }

void PlausibleText::Update(const char* data, std::size_t size) {
  if (kind_ == Kind::Other) {
    evidence_ += kAsciiBits * static_cast<double>(size);  // counted as if ASCII
    return;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  if (pending_ > 0) {
    // A character cut at the end of the last piece: weighed with this one's first bytes.
    unsigned char joined[8];
    struct WipeJoined {
      unsigned char* p;
      ~WipeJoined() { SecureWipe(p, 8); }
    } wipeJoined{joined};
    const std::size_t taken = std::min<std::size_t>(size, 4);
    std::memcpy(joined, carried_, pending_);
    std::memcpy(joined + pending_, p, taken);
    Weigh(joined, pending_ + taken);
    if (taken == size) return;  // what is left waits in carried_
    // The bytes left over are the last of those taken: weighed again with the rest.
    const std::size_t used = taken - pending_;
    pending_ = 0;
    p += used, size -= used;
  }
  Weigh(p, size);
}

// Weighs whole characters and carries a character cut at the end.
void PlausibleText::Weigh(const unsigned char* p, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (PlainAscii(c)) evidence_ += kAsciiBits;
      else ++uncommon_;
      ++i;
      continue;
    }
    if (kind_ == Kind::Cp949) {
      if (i + 1 == size) break;  // cut
      if (CommonInCp949(c, p[i + 1])) ++common_, evidence_ += kSyllableBits;
      else ++uncommon_;
      i += 2;
      continue;
    }
    const Utf8Char u = DecodeUtf8(p + i, size - i);
    if (u.size == 0) {
      if (size - i < 4 && c >= 0xC2 && c < 0xF5) break;  // may be cut
      ++uncommon_, ++i;
      continue;
    }
    if (CommonInUtf8(u.codePoint)) ++common_, evidence_ += kUtf8Bits[u.size];
    else ++uncommon_;
    i += u.size;
  }
  pending_ = size - i;
  std::memcpy(carried_, p + i, pending_);
}

PlausibleText WeighText(std::string_view bytes, const std::string& codePage) {
  PlausibleText weight(codePage);
  weight.Update(bytes.data(), bytes.size());
  return weight;
}
