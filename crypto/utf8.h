// UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing past
// U+10FFFF. The one decoder of the program: the code pages name characters with it,
// the text check validates with it, and the window counts characters with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The byte-order mark U+FEFF in UTF-8, as editors on Windows put it at the start of a
// file they save. It is no part of a cipher text nor of a password read from a file.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
inline constexpr char32_t kByteOrderMark = 0xFEFF;

// Decodes a text byte by byte, so a character may be cut between two pieces.
class Utf8Decoder {
 public:
  enum class Step : std::uint8_t {
    Char,     // the byte completes a character: CodePoint()
    More,     // the byte begins or continues a character
    Invalid,  // the byte cannot begin a character (a stray continuation byte, C0, C1, F5-FF)
    Broken,   // the byte cannot continue the character under way, which is dropped; the
              // byte is not taken and may begin the next one
  };

  Step Take(unsigned char b) noexcept {
    if (due_ > 0) {
      if (b < low_ || b > high_) {
        due_ = 0, low_ = 0x80, high_ = 0xBF;
        return Step::Broken;
      }
      codePoint_ = (codePoint_ << 6) | (b & 0x3F);
      low_ = 0x80, high_ = 0xBF;
      return --due_ == 0 ? Step::Char : Step::More;
    }
    if (b < 0x80) {
      codePoint_ = b;
      return Step::Char;
    }
    // The first continuation byte's range rules out what a lead alone cannot.
    if (b < 0xC2) return Step::Invalid;  // 80-BF continue, C0 and C1 only begin overlong forms
    if (b < 0xE0) {
      due_ = 1, codePoint_ = b & 0x1F;
    } else if (b < 0xF0) {
      due_ = 2, codePoint_ = b & 0x0F;
      if (b == 0xE0) low_ = 0xA0;        // shorter forms are overlong
      else if (b == 0xED) high_ = 0x9F;  // ED A0 and above are surrogates
    } else if (b < 0xF5) {
      due_ = 3, codePoint_ = b & 0x07;
      if (b == 0xF0) low_ = 0x90;
      else if (b == 0xF4) high_ = 0x8F;  // past U+10FFFF
    } else {
      return Step::Invalid;
    }
    return Step::More;
  }

  char32_t CodePoint() const noexcept { return codePoint_; }
  // A character is under way: cut, if the text ends here.
  bool Pending() const noexcept { return due_ > 0; }
  void Reset() noexcept { *this = Utf8Decoder(); }

 private:
  char32_t codePoint_ = 0;
  unsigned due_ = 0;                       // continuation bytes still due
  unsigned char low_ = 0x80, high_ = 0xBF;  // the range the next one must be in
};

// The character at p: its code point and length when the bytes there begin with one
// well-formed sequence, length 0 when they do not (ill-formed, or cut at p + left).
struct Utf8Char {
  char32_t codePoint = 0;
  std::size_t size = 0;
};
Utf8Char DecodeUtf8(const unsigned char* p, std::size_t left) noexcept;

// The characters of a UTF-8 text as the window counts them: every character once, and
// a CR LF line break once. Bytes that are not UTF-8 count by where characters would
// begin: a byte that could begin one counts, a stray continuation byte does not.
std::size_t CountCharacters(std::string_view utf8) noexcept;
