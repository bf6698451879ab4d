/*
 * Keeps the language choice as a tag under one settings key and turns stored or environment tags
 * back into languages. StartLanguage takes the first source that yields a language, so an unknown
 * tag counts as no choice and the next source is tried.
 */
#include "app/platform/windowlanguage.h"

#include <cstdlib>

#include <QString>

#include "app/platform/windowsettings.h"

namespace {

const char* const kKey = "window/language";

}  // namespace

std::optional<Language> RememberedLanguage() {
  const QString tag = WindowSettings().value(QString::fromLatin1(kKey)).toString();
  if (tag.isEmpty()) return std::nullopt;
  return LanguageFromTag(tag.toStdString());
}

bool RememberLanguage(std::optional<Language> choice) {
  QSettings settings = WindowSettings();
  // No choice is stored as a null string, which RememberedLanguage reads back as empty.
  settings.setValue(QString::fromLatin1(kKey),
                    choice ? QString::fromUtf8(LanguageTag(*choice).data(), LanguageTag(*choice).size()) : QString());
  // Written out now, so that status() covers this write.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

std::optional<Language> EnvironmentLanguage(EnvironmentLookup lookup) {
  const char* chosen = lookup("MEMOCRYPT_LANGUAGE");
  return chosen ? LanguageFromTag(chosen) : std::nullopt;
}

Language SystemLanguage(EnvironmentLookup lookup) { return LanguageFromLocale(lookup); }

const char* ProcessEnvironment(const char* name) { return std::getenv(name); }

Language StartLanguage() {
  if (const auto chosen = EnvironmentLanguage(ProcessEnvironment)) return *chosen;
  if (const auto remembered = RememberedLanguage()) return *remembered;
  return SystemLanguage(ProcessEnvironment);
}
