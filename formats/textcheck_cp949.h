// CP949 byte by byte, as the C library's iconv reads it, so that the text check can
// check CP949 on its bytes and convert it without iconv: which single bytes are
// characters, which begin a pair, and which character each pair is.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

class Cp949Bytes {
 public:
  enum class Single : std::uint8_t { Char, Lead, Invalid };
  enum class Pair : std::uint8_t {
    Char,
    Invalid,  // the lead is not text
    // iconv takes the two bytes and then stops, naming the byte after them (A2 E8 in
    // glibc): the check names the same byte.
    TakenInvalid,
  };

  // The table of this process's iconv, read from it once. Null when its CP949 is one
  // the check on the bytes cannot follow exactly: a byte from 80 up that is a character
  // alone, an ASCII byte that is not itself, a pair that is not one character from
  // U+00A0 to U+FFFF. The check then converts through iconv.
  static const Cp949Bytes* Get();

  Single Kind(unsigned char b) const {
    return b < 0x80 ? Single::Char : lead_[b - 0x80] ? Single::Lead : Single::Invalid;
  }
  Pair Kind(unsigned char lead, unsigned char trail) const {
    const std::size_t at = (lead - 0x80u) * 256u + trail;
    return codes_[at] != 0 ? Pair::Char : taken_[at] ? Pair::TakenInvalid : Pair::Invalid;
  }
  // The character of a pair of kind Char, as iconv gives it: U+00A0 to U+FFFF.
  char16_t CodePoint(unsigned char lead, unsigned char trail) const { return codes_[(lead - 0x80u) * 256u + trail]; }
  // Every pair the vector path takes for a character is one here: a lead 81-C5 with
  // a trail 41-5A, 61-7A or 81-A0, and a lead 81-A0 or B0-C8 with a trail A1-FE (the
  // Hangul syllables).
  bool HoldsVectorRanges() const { return vectorRanges_; }

 private:
  Cp949Bytes() = default;

  std::bitset<128> lead_;                   // bytes 80-FF that begin a pair
  std::array<char16_t, 128 * 256> codes_{};  // at (lead - 80) * 256 + trail; 0: no character
  std::bitset<128 * 256> taken_;
  bool vectorRanges_ = false;
};
