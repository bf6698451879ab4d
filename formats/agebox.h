// An age text in a text box, as the window and the page hold one: its armor found
// inside other text (a pasted mail), read with the armor's lines counted in the box,
// and the plain text in the form an age text holds it (UTF-8, LF line ends).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/format.h"

// Where an age armor stands in a text.
struct ArmorInText {
  std::size_t begin = 0, end = 0;  // from the start of its BEGIN line to its END line's line end
  std::uint64_t linesBefore = 0;   // the lines of the text before it
  bool surrounded = false;         // the text holds more than whitespace around it
};

// The first age armor of text: a BEGIN line that starts a line (after spaces or tabs),
// to the END line after it, or to the end of the text when none follows (the armor's
// reader then says where it stops). None when no line begins so.
std::optional<ArmorInText> FindAgeArmor(std::string_view text);

// Decrypts the armor found in text, as kAgeFormat does (keying during the key
// derivation, progress over the armor); throws its MessageError, a damaged armor line
// numbered as a line of text.
std::string DecryptAgeArmor(std::string_view text, const ArmorInText& armor, const std::string& passphrase,
                            const TextProgress& keying = {}, const TextProgress& progress = {});

// A box's text, with CR LF line ends, as an age text holds it: LF line ends. In place,
// the bytes left over wiped.
void ToLfLineEnds(std::string& text);
// The plain text of an age text as a box holds it: CR LF line ends (a CR LF stays).
std::string ToCrlfLineEnds(std::string_view text);
