/*
 * Fills the format box from one table and remembers a pick in the window's settings under the
 * format's name. A pick by the user arrives through activated in Take, which writes the settings
 * and emits Picked; Restore reads the same key back without a signal. An entry's index in the box
 * is its row in kEntries, so the two must stay in step.
 */
#include "app/widgets/formatbox.h"

#include <QSignalBlocker>

#include "app/platform/application.h"
#include "app/platform/windowsettings.h"
#include "formats/agetext.h"
#include "formats/wholetext.h"

namespace {

const char* const kKey = "window/format";
// Set once the user was told why age is safer.
const char* const kToldKey = "window/ageExplained";

// Row 0 is the default. The settings hold format names, not rows, so a new row leaves remembered
// choices valid.
const struct {
  const Format* format;
  Msg name;
} kEntries[] = {{&kWholeTextFormat, Msg::FormatOldEntry}, {&kAgeFormat, Msg::FormatAgeEntry}};

QString NameOf(const Format& format) {
  return QString::fromUtf8(format.name.data(), static_cast<qsizetype>(format.name.size()));
}

}  // namespace

TFormatBox::TFormatBox(QWidget* parent) : TSelectorBox(parent) {
  for (const auto& entry : kEntries) addItem(QString(), NameOf(*entry.format));
  SetLanguage(Language::English);
  connect(this, &QComboBox::activated, this,
          [this](int index) { TApplication::Guard(this, [this, index] { Take(index); }); });
}

void TFormatBox::Restore() {
  // A missing or unknown name is not found: findData gives -1 and row 0 is selected.
  const int remembered = findData(WindowSettings().value(QString::fromLatin1(kKey)).toString());
  const QSignalBlocker quiet(this);
  setCurrentIndex(remembered < 0 ? 0 : remembered);
}

const Format& TFormatBox::Chosen() const { return *kEntries[currentIndex() < 0 ? 0 : currentIndex()].format; }

void TFormatBox::SetLanguage(Language language) {
  for (int i = 0; i < count(); ++i) setItemText(i, WindowText(language, kEntries[i].name));
  setAccessibleName(WindowText(language, Msg::FormatLabel));
  setAccessibleDescription(WindowText(language, Msg::FormatDescription));
  setToolTip(WindowText(language, Msg::FormatToolTip));
}

void TFormatBox::Take(int index) {
  const Format& format = *kEntries[index].format;
  QSettings settings = WindowSettings();
  // Read before the key is set below, or the explanation would never be said.
  const bool firstAge = &format == &kAgeFormat && !settings.value(QString::fromLatin1(kToldKey)).toBool();
  settings.setValue(QString::fromLatin1(kKey), NameOf(format));
  if (firstAge) settings.setValue(QString::fromLatin1(kToldKey), true);
  // QSettings defers its writes; status can tell of a failed one only after sync.
  settings.sync();
  Said problem;
  if (settings.status() != QSettings::NoError)
    problem = Saying(Msg::ChoiceNotRemembered, {{"file", settings.fileName().toStdString()}});
  // Captured by value: the text may be asked for again, in another language, after Take has
  // returned.
  const Msg entry = kEntries[index].name;
  emit Picked(firstAge ? Saying(Msg::AgeWhySafer)
                       : Said([entry](Language language) {
                           return WindowText(language, Msg::FormatChosen, {{"format", Text(language, entry)}});
                         }),
              problem);
}
