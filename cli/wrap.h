// Text laid out for a terminal of fixed width, where a Hangul syllable takes two
// columns and every other character one (the help holds no other wide characters).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The columns text takes on a terminal; text is UTF-8.
std::size_t DisplayWidth(std::string_view text);

// text broken at spaces into lines of at most width columns (a longer word stands on a
// line of its own), without a line end after the last.
std::string Wrapped(std::string_view text, std::size_t width);
