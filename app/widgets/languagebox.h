// The selector of the window's language: the system's (the locale's), or English or
// 한국어, each named in itself. A choice made here is remembered with the code page's
// and restored at the next start, unless MEMOCRYPT_LANGUAGE chooses for that run.
#pragma once

#include <optional>

#include "app/platform/windowtext.h"
#include "app/widgets/selectorbox.h"
#include "messages/language.h"

class TLanguageBox : public TSelectorBox {
  Q_OBJECT

 public:
  explicit TLanguageBox(QWidget* parent = nullptr);

  // The language of this run: MEMOCRYPT_LANGUAGE when it names one we speak, else the
  // remembered choice, else the system's (lookup reads the environment). Selects its entry.
  Language Restore(EnvironmentLookup lookup);
  // Names the box and its system entry in language, the language in use.
  void SetLanguage(Language language);

 signals:
  // The user picked an entry: the language to speak now, and why the choice could not
  // be remembered, or nothing.
  void Chosen(Language language, const Said& problem);

 private:
  void Picked(int index);
  // The entry's choice: none for the system's language.
  std::optional<Language> ChoiceAt(int index) const;
  void Select(std::optional<Language> choice);

  EnvironmentLookup lookup_ = nullptr;
  Language language_ = Language::English;
  Said toolTip_;
};
