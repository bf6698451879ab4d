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
// pass about one time in 120 at six bytes, one in 10,000 at twelve (measured by
// scripts/textcheck-figures.sh). Below 16 bytes the evidence stays thin either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class PlausibleText {
 public:
  // Bytes from this many on are strong evidence when they are plausible.
  static constexpr std::uint64_t kConvincingBytes = 16;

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
  bool Thin() const { return bytes_ < kConvincingBytes; }
  std::uint64_t Common() const { return common_; }
  std::uint64_t Uncommon() const { return uncommon_; }

 private:
  void Weigh(const unsigned char* p, std::size_t size);

  enum class Kind : std::uint8_t { Utf8, Cp949, Other } kind_;
  std::uint64_t bytes_ = 0, common_ = 0, uncommon_ = 0;
  unsigned char carried_[4] = {};  // a character cut at the end of the last piece: wiped
  std::size_t pending_ = 0;
};

// The weight of a whole text.
PlausibleText WeighText(std::string_view bytes, const std::string& codePage);
