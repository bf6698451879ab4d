// What the window's program does before its window: its own options, and opening the
// display without letting Qt abort when the window system cannot be reached.
#pragma once

#include <cstdio>
#include <optional>

#include "messages/language.h"

class TApplication;

// --help (-h, in language) and --version print to out and give the exit status 0. Any
// other command line gives nothing and is left to Qt, which takes its own options
// (-platform, -style, ...).
std::optional<int> RunOwnOptions(int argc, const char* const* argv, std::FILE* out, Language language);

// Opens the display through application.Initialize(). When the window system cannot be
// started at all, writes one line (in language) to standard error and ends the process with status 1
// instead of Qt's abort. Qt's other messages of the start-up pass on unchanged once it
// has succeeded. Exceptions of Initialize are swallowed here: the program's start-up
// calls it again and shows them by its own rules.
void OpenDisplay(TApplication& application, Language language);
