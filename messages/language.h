// The languages the program speaks, and how a front end finds the user's: an override
// of its own, else the locale's variables as gettext reads them. English is the
// fallback for every language we do not speak.
#pragma once

#include <optional>
#include <string_view>

enum class Language { English, Korean };

inline constexpr Language kLanguages[] = {Language::English, Language::Korean};

// "ko", "ko_KR.UTF-8", "ko-KR", "ko_KR@euro" are Korean; "en", "en_GB.UTF-8" English;
// any other tag (and "C", "POSIX", an empty one) is no language we speak.
std::optional<Language> LanguageFromTag(std::string_view tag);

// Looks up an environment variable as getenv does (null when unset); tests pass their own.
using EnvironmentLookup = const char* (*)(const char* name);

// The language of the locale, in gettext's order: LANGUAGE, a colon-separated list of
// which the first language we speak counts (gettext passes it over when the locale is
// "C" or "POSIX", or none is set), then the first set of LC_ALL, LC_MESSAGES and LANG.
// English when none names a language we speak.
Language LanguageFromLocale(EnvironmentLookup lookup);

// The same, after an override variable (MEMOCRYPT_LANGUAGE for the tool): a tag in it
// that names a language we speak wins over the locale.
Language LanguageFromEnvironment(EnvironmentLookup lookup, const char* overrideVariable);

// "en", "ko": the tag a setting stores and a page's lang attribute takes.
std::string_view LanguageTag(Language language);
// "English", "한국어": each language named in itself, as a language menu lists it.
std::string_view LanguageName(Language language);
