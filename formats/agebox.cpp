/*
 * Locates an armored block inside a larger text, decrypts just that block, and converts line ends
 * between the two forms. FindAgeArmor yields offsets and a line count that DecryptAgeArmor relies
 * on, so both must be given the same unchanged text.
 */
#include "formats/agebox.h"

#include <algorithm>

#include "crypto/wipe.h"
#include "formats/age/age.h"
#include "formats/agetext.h"
#include "formats/lineends.h"
#include "messages/messageerror.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool AllBlank(std::string_view s) { return std::all_of(s.begin(), s.end(), Blank); }

// Where the line that holds at begins.
std::size_t LineStart(std::string_view text, std::size_t at) {
  // rfind includes its start position, so the search begins one before at. In "ab\ncd" with at = 4
  // it finds the LF at 2 and returns 3.
  const std::size_t lf = text.rfind('\n', at == 0 ? 0 : at - 1);
  return at == 0 || lf == std::string_view::npos ? 0 : lf + 1;
}

// Whether only spaces and tabs stand between from and to.
bool Indent(std::string_view text, std::size_t from, std::size_t to) {
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(to),
                     [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

std::optional<ArmorInText> FindAgeArmor(std::string_view text) {
  for (std::size_t at = text.find(kAgeArmorBegin); at != std::string_view::npos;
       at = text.find(kAgeArmorBegin, at + 1)) {
    const std::size_t line = LineStart(text, at);
    // A marker with other characters before it on its line, such as a quoted "> ", is passed over
    // and the search goes on.
    if (!Indent(text, line, at)) continue;
    ArmorInText armor;
    armor.begin = line;
    armor.linesBefore = static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(line), '\n'));
    // Stands unless an END line is found below.
    armor.end = text.size();
    for (std::size_t end = text.find(kAgeArmorEnd, at); end != std::string_view::npos;
         end = text.find(kAgeArmorEnd, end + 1)) {
      if (!Indent(text, LineStart(text, end), end)) continue;
      const std::size_t lf = text.find('\n', end);
      armor.end = lf == std::string_view::npos ? text.size() : lf + 1;
      break;
    }
    armor.surrounded = !AllBlank(text.substr(0, armor.begin)) || !AllBlank(text.substr(armor.end));
    return armor;
  }
  return std::nullopt;
}

std::string DecryptAgeArmor(std::string_view text, const ArmorInText& armor, const std::string& passphrase,
                            const TextProgress& keying, const TextProgress& progress) {
  const std::string block(text.substr(armor.begin, armor.end - armor.begin));
  try {
    return DecryptText(kAgeFormat, block, passphrase, {.keying = keying}, progress);
  } catch (const MessageError& e) {
    if (e.Id() != Msg::AgeArmorDamaged || e.Args().empty()) throw;
    const long long line = e.Args().front().Number() + static_cast<long long>(armor.linesBefore);
    throw MessageError(Msg::AgeArmorDamaged, {{"line", line}});
  }
}

void ToLfLineEnds(std::string& text) {
  CrlfToLf convert;  // fresh, and told it is the last piece: no CR is held back
  const std::size_t size = text.size();
  const std::size_t kept = convert.Convert(text.data(), size, true).size;
  // Wiped before the resize, since shrinking a string only moves its end and would leave old text
  // in the buffer.
  SecureWipe(text.data() + kept, size - kept);
  text.resize(kept);
}

std::string ToCrlfLineEnds(std::string_view text) {
  // Room for the worst case, in which every byte is an LF and doubles. "a\nb" gets 6 bytes and
  // uses 4.
  std::string out(2 * text.size(), '\0');
  LfToCrlf convert;
  out.resize(convert.Convert(text.data(), text.size(), out.data()));  // shrinks: nothing is left behind
  return out;
}
