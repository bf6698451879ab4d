// What of a cipher text is outside Base64: the characters the lenient reading read as
// "A", which the decrypt reports name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Characters of a cipher text outside the Base64 alphabet and its pad, and the "A"s
// the lenient reading read of them: one for each of their bytes in the code page.
struct OutsideBase64Count {
  std::uint64_t characters = 0;
  std::uint64_t readAsA = 0;
};

// Counts the characters of a cipher text's bytes in codePage outside the Base64 alphabet
// and its pad "=", line breaks left out, each character once and an "A" for each of its
// bytes; a byte-order mark at the start is none (the reading skips it). The window and
// the page count by this one rule, the text given whole or in pieces.
class Base64Damage {
 public:
  explicit Base64Damage(const std::string& codePage);
  void Update(std::string_view piece);
  OutsideBase64Count Result() const;

 private:
  void Count(std::string_view bytes);

  bool utf8_;
  std::string start_;  // UTF-8: the first bytes, while they may still be a byte-order mark
  bool started_ = false;
  bool trailDue_ = false;  // CP949: the last piece ended with a lead byte
  OutsideBase64Count count_;
};
OutsideBase64Count OutsideBase64(std::string_view cipherText, const std::string& codePage);
