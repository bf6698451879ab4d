#include "formats/textcheck_cp949.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace {

struct Conversion {
  bool done = false;      // every byte taken, no error
  bool incomplete = false;  // EINVAL: the bytes end inside a character
  std::size_t taken = 0;  // bytes taken
  char out[16] = {};
  std::size_t size = 0;   // bytes written
};

Conversion Convert(iconv_t cd, const unsigned char* bytes, std::size_t size) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2] = {static_cast<char>(bytes[0]), size > 1 ? static_cast<char>(bytes[1]) : '\0'};
  Conversion c;
  char* i = in;
  char* o = c.out;
  std::size_t left = size, room = sizeof c.out;
  const std::size_t r = iconv(cd, &i, &left, &o, &room);
  c.done = r != static_cast<std::size_t>(-1) && left == 0;
  c.incomplete = r == static_cast<std::size_t>(-1) && errno == EINVAL;
  c.taken = static_cast<std::size_t>(i - in);
  c.size = static_cast<std::size_t>(o - c.out);
  return c;
}

// The one character of U+00A0 to U+FFFF the conversion gave, or 0: past the ASCII
// and the C1 controls, so the UTF-8 check would take it without a word.
char16_t OneCharBeyondC1(const Conversion& c) {
  const auto* b = reinterpret_cast<const unsigned char*>(c.out);
  char32_t code = 0;
  if (c.size == 2 && b[0] >= 0xC2 && b[0] < 0xE0) code = (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu);
  if (c.size == 3 && b[0] >= 0xE0 && b[0] < 0xF0) code = (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu);
  return code >= 0xA0 ? static_cast<char16_t>(code) : 0;
}

bool InVectorRanges(unsigned lead, unsigned trail) {
  const bool letter = (trail >= 0x41 && trail <= 0x5A) || (trail >= 0x61 && trail <= 0x7A);
  return (lead >= 0x81 && lead <= 0xC5 && (letter || (trail >= 0x81 && trail <= 0xA0))) ||
         (((lead >= 0x81 && lead <= 0xA0) || (lead >= 0xB0 && lead <= 0xC8)) && trail >= 0xA1 && trail <= 0xFE);
}

}  // namespace

const Cp949Bytes* Cp949Bytes::Get() {
  // About 33,000 conversions of one or two bytes, a millisecond, once per process.
  static const std::unique_ptr<Cp949Bytes> table = []() -> std::unique_ptr<Cp949Bytes> {
    const iconv_t cd = iconv_open("UTF-8", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    std::unique_ptr<Cp949Bytes> t(new Cp949Bytes);
    bool exact = true;
    t->vectorRanges_ = true;
    for (unsigned b = 0; b < 256 && exact; ++b) {
      const unsigned char single = static_cast<unsigned char>(b);
      const Conversion c = Convert(cd, &single, 1);
      if (b < 0x80) {
        exact = c.done && c.size == 1 && static_cast<unsigned char>(c.out[0]) == b;
        continue;
      }
      if (c.done || c.taken != 0) exact = false;  // a character alone, or a byte taken and then refused
      if (!c.incomplete) continue;
      t->lead_[b - 0x80] = true;
      for (unsigned trail = 0; trail < 256 && exact; ++trail) {
        const unsigned char pair[2] = {single, static_cast<unsigned char>(trail)};
        const Conversion p = Convert(cd, pair, 2);
        const std::size_t at = (b - 0x80) * 256 + trail;
        // A LF in a pair iconv takes would be counted as a line where the check does not.
        if (trail == '\n' && p.taken != 0) exact = false;
        if (p.done) {
          t->codes_[at] = OneCharBeyondC1(p);
          exact = exact && t->codes_[at] != 0;
        } else if (p.taken == 2 && p.size == 0) {
          t->taken_[at] = true;
        } else if (p.taken != 0 || p.incomplete) {
          exact = false;
        }
        if (InVectorRanges(b, trail) && !p.done) t->vectorRanges_ = false;
      }
    }
    iconv_close(cd);
    if (!exact) return nullptr;
    return t;
  }();
  return table.get();
}
