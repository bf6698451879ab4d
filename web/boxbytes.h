// A box's text as bytes, between the page's boxes and the core. The browser's boxes
// separate lines by LF; the window reads a whole text with CR LF. The page decodes the
// core's bytes once, with the browser's decoder keeping a byte-order mark, so the
// bytes come already as the box shows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The characters of a text that is well-formed in the code page (UTF-8 when utf8,
// otherwise CP949, each character one byte below 0x80 and two from there) as the window
// counts them, a CR LF once (CountCharacters, for a text known to be UTF-8), a word at
// a time.
std::uint64_t CountWellFormed(std::string_view text, bool utf8);

// Appends a box's text with every LF made CR LF, as the window reads a box.
void AppendWindowText(std::string_view boxText, std::string& out);

// Appends bytes as the box shows them once decoded: CR LF and a lone CR made LF and a
// UTF-8 byte-order mark at the start left out, as the decoder would leave it out.
// Returns how many characters past U+FFFF the decoder will make of them (each two
// UTF-16 units in the box), so that the page counts characters without a loop.
std::uint64_t AppendBoxBytes(std::string_view bytes, bool utf8, std::string& out);
