// Whether bytes that passed the text check look like a text someone wrote, or like
// chance bytes that happen to be valid. A wrong password gives chance bytes, and short
// ones are often valid CP949 or UTF-8: six of them are about one time in eight. Texts
// are made of a few kinds of characters: printable ASCII, tab, CR, LF and, beyond ASCII,
// the common Hangul syllables of KS X 1001 in CP949 (B0A1 to C8FE, where nearly all
// written Korean lies) or, in UTF-8, Latin, Greek and Cyrillic letters and the
// characters of three bytes and more (Hangul, CJK, punctuation). Chance bytes give far more of the rest: in
// CP949 the extension area's rare syllables, the symbols and the Hanja, six pairs in
// seven; in both the control characters that texts seldom hold (bell, escape, form
// feed and the like) and the private use area. A text is plausible when it holds at
// most one such character for every two of the common ones beyond ASCII; random bytes
// pass about one time in 110 at six bytes, one in 25,000 at sixteen (measured by
// scripts/textcheck-figures.sh). The evidence is how rarely chance bytes would give
// what the text holds: each printable ASCII byte one time in 2.6 (1.4 bits), each
// common syllable one in 28 (4.8 bits), and so on; under 20 bits, one time in a
// million, it stays thin, and a wrong password is still possible.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class PlausibleText {
 public:
  // Evidence from this many bits on is strong.
  static constexpr double kConvincingBits = 20;

  // codePage as the text check takes it; CP949 and UTF-8 are weighed as above, any
  // other code page counts its bytes only.
  explicit PlausibleText(const std::string& codePage);
  ~PlausibleText();
  PlausibleText(const PlausibleText& other) = default;
  PlausibleText& operator=(const PlausibleText& other) = default;

  // The next piece of the text (a character may be cut between pieces); bytes that are
  // not a character of the code page count as uncommon.
  void Update(const char* data, std::size_t size);
  // A new text (the next line of the line format): a cut character is dropped.
  void StartLine() { pending_ = 0; }

  bool Plausible() const { return 2 * uncommon_ <= common_; }
  bool Thin() const { return evidence_ < kConvincingBits; }
  double Evidence() const { return evidence_; }
  std::uint64_t Common() const { return common_; }
  std::uint64_t Uncommon() const { return uncommon_; }

 private:
  void Weigh(const unsigned char* p, std::size_t size);

  enum class Kind : std::uint8_t { Utf8, Cp949, Other } kind_;
  std::uint64_t common_ = 0, uncommon_ = 0;
  double evidence_ = 0;  // bits
  unsigned char carried_[4] = {};  // a character cut at the end of the last piece: wiped
  std::size_t pending_ = 0;
};

// The weight of a whole text.
PlausibleText WeighText(std::string_view bytes, const std::string& codePage);
