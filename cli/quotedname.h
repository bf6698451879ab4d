// How the tool's messages show a name the user gave.
#pragma once

#include <string>
#include <string_view>

#include "messages/language.h"

// A name the user gave (a file, a folder, an argument) as every message shows it: in
// the language's quotes ('name', ‘name’), with each control character, each byte that
// is not UTF-8 and the backslash written as a C escape (\n, \033, \\), so that a name
// can neither break a message's line nor drive the terminal; an empty name says so.
std::string QuotedName(std::string_view name, Language language);
