// Which language the window speaks: the one the user chose in it (remembered with the
// other settings), unless MEMOCRYPT_LANGUAGE chooses for one run; without either, the
// system's, found in the locale as gettext finds it.
#pragma once

#include <optional>

#include "messages/language.h"

// The language the user chose in the window; none when the window follows the system.
std::optional<Language> RememberedLanguage();
// Remembers choice (none: follow the system). False when the settings could not be written.
bool RememberLanguage(std::optional<Language> choice);

// MEMOCRYPT_LANGUAGE, when it names a language we speak.
std::optional<Language> EnvironmentLanguage(EnvironmentLookup lookup);
// The language of the locale: LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
Language SystemLanguage(EnvironmentLookup lookup);
// The process's own environment, as an EnvironmentLookup.
const char* ProcessEnvironment(const char* name);

// The window's language at a start: MEMOCRYPT_LANGUAGE, else the remembered choice,
// else the system's.
Language StartLanguage();
