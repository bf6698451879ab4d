#include "messages/language.h"

#include <string>

namespace {

// No locale variable set at all is the C locale too.
bool IsCLocale(std::string_view tag) { return tag.empty() || tag == "C" || tag == "POSIX" || tag.starts_with("C."); }

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, as setlocale
// takes the message category's locale.
std::string_view MessagesLocale(EnvironmentLookup lookup) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = lookup(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

std::optional<Language> LanguageFromTag(std::string_view tag) {
  // The language is what comes before the territory, the code set and the modifier.
  const std::size_t end = tag.find_first_of("_-.@");
  // Language tags are read without regard to case: KO, Ko and ko are Korean.
  std::string language(tag.substr(0, end));
  for (char& c : language) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (language == "ko") return Language::Korean;
  if (language == "en") return Language::English;
  return std::nullopt;
}

Language LanguageFromLocale(EnvironmentLookup lookup) {
  const std::string_view locale = MessagesLocale(lookup);
  const char* list = lookup("LANGUAGE");
  if (list != nullptr && !IsCLocale(locale)) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      if (const auto language = LanguageFromTag(rest.substr(0, colon))) return *language;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return LanguageFromTag(locale).value_or(Language::English);
}

Language LanguageFromEnvironment(EnvironmentLookup lookup, const char* overrideVariable) {
  if (const char* chosen = lookup(overrideVariable)) {
    if (const auto language = LanguageFromTag(chosen)) return *language;
  }
  return LanguageFromLocale(lookup);
}

std::string_view LanguageTag(Language language) { return language == Language::Korean ? "ko" : "en"; }

std::string_view LanguageName(Language language) {
  return language == Language::Korean ? "한국어" : "English";
}
