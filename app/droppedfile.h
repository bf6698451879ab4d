// A file dropped on a text box: its bytes are loaded only when they are text in the
// window's code page, the rule the decrypt commands apply to their output, so a box
// never shows a file it would misread.
#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "formats/textcheck.h"

// Larger files are refused: a box of that size would leave the window unusable.
inline constexpr std::int64_t kLargestDroppedFile = std::int64_t{256} << 20;

// The bytes of the file at path, read to its end whatever size it tells, when they are
// text in codePage. When they are not, check says why, readsAs (when given) gets the
// other code page when they are text in that one, and the result is empty (the bytes
// read are wiped). Raises MessageError naming the file when it cannot be read whole,
// is a folder or too large. checkedAs (when given) gets the code page the file was
// checked in: UTF-8 for a file that starts with a byte-order mark, whatever codePage is.
std::string ReadDroppedFile(const QString& path, const std::string& codePage, TextCheckResult& check,
                            std::string* checkedAs = nullptr, std::string* readsAs = nullptr);
