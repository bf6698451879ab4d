// What the tool writes to standard error besides the progress display: one line each,
// "memocrypt-cli: <message>", and how its messages name a file or a stream.
#pragma once

#include <string>

#include "messages/catalogue.h"

// "memocrypt-cli: <message>\n" in one write, so that the line stays whole beside other
// processes' output.
void PrintLine(const std::string& message);
// "memocrypt-cli: warning: <warning>" in the language.
void Warn(Language language, const std::string& warning);

// "standard input" (standard output for an output) for "-", else the path as messages
// name a file ("‘path’ 파일" in Korean).
std::string InputName(const std::string& path, Language language);
std::string OutputName(const std::string& path, Language language);
