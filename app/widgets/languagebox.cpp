/*
 * Offers the system's language as entry 0 and the spoken languages after it. Restore settles the
 * language at the start and keeps lookup, with which Picked can ask for the system's language
 * later. Select and ChoiceAt turn a choice, empty for entry 0, into an index and back. A new
 * toolTip_ shows only when SetLanguage is next called, so that call must follow Restore and
 * Chosen.
 */
#include "app/widgets/languagebox.h"

#include <QSignalBlocker>

#include "app/platform/application.h"
#include "app/platform/windowlanguage.h"
#include "app/platform/windowsettings.h"

namespace {

QString Name(Language language) {
  const std::string_view name = LanguageName(language);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

TLanguageBox::TLanguageBox(QWidget* parent) : TSelectorBox(parent), toolTip_(Saying(Msg::LanguageToolTip)) {
  addItem(QString());  // the system's, named in the language in use
  for (Language language : kLanguages) addItem(Name(language), static_cast<int>(language));
  SetLanguage(language_);
  connect(this, &QComboBox::activated, this,
          [this](int index) { TApplication::Guard(this, [this, index] { Picked(index); }); });
}

Language TLanguageBox::Restore(EnvironmentLookup lookup) {
  lookup_ = lookup;
  if (const auto chosen = EnvironmentLanguage(lookup)) {
    // It wins over the remembered choice, for this run only.
    toolTip_ = Saying(Msg::LanguageFromEnvironment, {{"language", LanguageName(*chosen)}});
    Select(*chosen);
    return *chosen;
  }
  const std::optional<Language> remembered = RememberedLanguage();
  Select(remembered);
  return remembered.value_or(SystemLanguage(lookup));
}

void TLanguageBox::SetLanguage(Language language) {
  language_ = language;
  setItemText(0, WindowText(language, Msg::LanguageSystemEntry));
  setAccessibleName(WindowText(language, Msg::LanguageLabel));
  setAccessibleDescription(WindowText(language, Msg::LanguageDescription));
  setToolTip(toolTip_(language));
}

std::optional<Language> TLanguageBox::ChoiceAt(int index) const {
  // Entry 0 has no data, which toInt would turn into 0, so it is told by its index. No selection,
  // -1, counts as the system's too.
  if (index <= 0) return std::nullopt;
  return static_cast<Language>(itemData(index).toInt());
}

void TLanguageBox::Select(std::optional<Language> choice) {
  const QSignalBlocker quiet(this);
  setCurrentIndex(choice ? findData(static_cast<int>(*choice)) : 0);
}

void TLanguageBox::Picked(int index) {
  const std::optional<Language> choice = ChoiceAt(index);
  Select(choice);
  toolTip_ = Saying(Msg::LanguageToolTip);  // no longer what MEMOCRYPT_LANGUAGE chose
  Said problem;
  // A failed write does not stop the switch: Chosen is still emitted, with the problem beside it.
  if (!RememberLanguage(choice))
    problem = Saying(Msg::ChoiceNotRemembered, {{"file", WindowSettings().fileName().toStdString()}});
  // lookup_ is null until Restore has run; the process's own environment serves then.
  emit Chosen(choice.value_or(SystemLanguage(lookup_ ? lookup_ : ProcessEnvironment)), problem);
}
