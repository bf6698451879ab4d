// How many characters a box's text holds, as the status line counts them.
#pragma once

#include <string>

#include <QtGlobal>

class WindowCodePage;

// The characters of bytes, a text in codePage, a CR LF line break counted as one.
qsizetype Characters(const std::string& bytes, const WindowCodePage& codePage);
