#include "app/widgets/codepagebox.h"

#include <QInputDialog>
#include <QSettings>
#include <QSignalBlocker>

#include "formats/codepage.h"
#include "crypto/exception.h"
#include "app/platform/application.h"
#include "app/platform/windowcodepage.h"
#include "app/platform/windowsettings.h"

namespace {

const char* const kKey = "window/codePage";

// The entry's code page, in the form iconv was given it; empty for "Other…".
QString NameAt(const QComboBox& box, int index) { return box.itemData(index).toString(); }

// Different spellings of UTF-8, or of CP949, count as one code page. Other names match only apart
// from case: "cp1252" equals "CP1252", but its alias "WINDOWS-1252" does not and would get an
// entry of its own.
bool SameCodePage(const std::string& a, const std::string& b) {
  if (IsUtf8Name(a) || IsUtf8Name(b)) return IsUtf8Name(a) && IsUtf8Name(b);
  if (IsCp949Name(a) || IsCp949Name(b)) return IsCp949Name(a) && IsCp949Name(b);
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Why a code-page name is refused, in the language.
Said NameProblem(const std::string& name) {
  return [name](Language language) { return QString::fromStdString(CodePageNameProblem(name, language)); };
}

}  // namespace

TCodePageBox::TCodePageBox(QWidget* parent) : TSelectorBox(parent), toolTip_(Saying(Msg::CodePageToolTip)) {
  addItem(QString(), QStringLiteral("UTF-8"));
  addItem(QString(), QStringLiteral("CP949"));
  const std::string locale = WindowCodePage::LocaleName();
  if (!IsUtf8Name(locale) && !IsCp949Name(locale)) addItem(QString::fromStdString(locale), QString::fromStdString(locale));
  addItem(QString());  // "Other…"
  SetLanguage(language_);
  // A pick is a click: what it raises goes to the window's one boundary, never into Qt.
  connect(this, &QComboBox::activated, this,
          [this](int index) { TApplication::Guard(this, [this, index] { Picked(index); }); });
}

void TCodePageBox::SetLanguage(Language language) {
  language_ = language;
  setItemText(0, WindowText(language, Msg::CodePageUtf8Entry));
  setItemText(1, WindowText(language, Msg::CodePageCp949Entry));
  setItemText(count() - 1, WindowText(language, Msg::CodePageOtherEntry));
  setAccessibleName(WindowText(language, Msg::CodePageLabel));
  setAccessibleDescription(WindowText(language, Msg::CodePageDescription));
  setToolTip(toolTip_(language));
}

QString TCodePageBox::SettingsFile() { return WindowSettings().fileName(); }

QList<Said> TCodePageBox::Restore() {
  Q_ASSERT(codePage_);
  // Called once QApplication exists: on a bare "C" locale Qt has switched the character
  // set to UTF-8 by then. A refused MEMOCRYPT_ENCODING counts as not set here.
  codePage_->Select(WindowCodePage::FromEnvironment());
  QList<Said> warnings;
  const std::string environment = WindowCodePage::EnvironmentName();
  const std::string refused = environment.empty() ? std::string() : CodePageNameProblem(environment);
  if (!environment.empty() && refused.empty()) {
    // It wins over the remembered choice, for this run only.
    toolTip_ = Saying(Msg::CodePageFromEnvironment, {{"codepage", environment}});
  } else {
    const std::string saved = WindowSettings().value(QString::fromLatin1(kKey)).toString().toStdString();
    const std::string problem = saved.empty() ? std::string() : CodePageNameProblem(saved);
    if (!problem.empty()) {
      const std::string used = codePage_->Name();
      warnings << [used, problem = NameProblem(saved)](Language language) {
        return WindowText(language, Msg::RememberedCodePageRefused,
                          {{"codepage", used}, {"problem", problem(language).toStdString()}});
      };
    } else if (!saved.empty()) {
      try {
        codePage_->Select(saved);
      } catch (const Exception&) {
        warnings << Saying(Msg::RememberedCodePageUnknown, {{"name", saved}, {"codepage", codePage_->Name()}});
      }
    }
    if (!refused.empty()) {
      const std::string used = codePage_->Name();
      warnings.prepend([used, problem = NameProblem(environment)](Language language) {
        return WindowText(language, Msg::EnvironmentCodePageRefused,
                          {{"codepage", used}, {"problem", problem(language).toStdString()}});
      });
    }
  }
  setToolTip(toolTip_(language_));
  ShowCurrent();
  return warnings;
}

Said TCodePageBox::Choose(const std::string& name) {
  codePage_->Select(name);  // raises for an unknown name, before anything changes
  ShowCurrent();
  toolTip_ = Saying(Msg::CodePageToolTip);  // no longer what MEMOCRYPT_ENCODING chose
  setToolTip(toolTip_(language_));
  QSettings settings = WindowSettings();
  settings.setValue(QString::fromLatin1(kKey), QString::fromStdString(name));
  settings.sync();
  if (settings.status() == QSettings::NoError) return {};
  return Saying(Msg::ChoiceNotRemembered, {{"file", settings.fileName().toStdString()}});
}

void TCodePageBox::Picked(int index) {
  const QString name = NameAt(*this, index);
  if (name.isEmpty()) return AskOther();
  if (index == shown_ && SameCodePage(name.toStdString(), codePage_->Name())) return;
  const Said problem = Choose(name.toStdString());
  emit Chosen(name, problem);
}

void TCodePageBox::AskOther() {
  // Back to the code page in use until a known name is given.
  setCurrentIndex(shown_);
  bool ok = false;
  const QString name = QInputDialog::getText(window(), WindowText(language_, Msg::CodePageLabel),
                                             WindowText(language_, Msg::OtherCodePagePrompt), QLineEdit::Normal,
                                             QString(), &ok)
                           .trimmed();
  if (!ok || name.isEmpty()) return;
  try {
    const Said problem = Choose(name.toStdString());
    emit Chosen(name, problem);
  } catch (const Exception&) {
    emit Refused([error = SayingError(std::current_exception()), stays = codePage_->Name()](Language language) {
      // The error starts the line: "the code-page name ..." as a sentence.
      QString said = error(language);
      if (!said.isEmpty()) said[0] = said[0].toUpper();
      return WindowText(language, Msg::CodePageStays, {{"error", said.toStdString()}, {"codepage", stays}});
    });
  }
}

void TCodePageBox::ShowCurrent() {
  const std::string current = codePage_->Name();
  int found = -1;
  for (int i = 0; i + 1 < count() && found < 0; ++i)
    if (SameCodePage(NameAt(*this, i).toStdString(), current)) found = i;
  if (found < 0) {
    // With UTF-8, CP949 and "Other…", CP1252 goes in at index 2 and "Other…" moves to 3. The new
    // entry stays in the list and is found the next time.
    found = count() - 1;  // before "Other…"
    insertItem(found, QString::fromStdString(current), QString::fromStdString(current));
  }
  // Moving the entry to match the code page is no pick, so the box's signals are held back until
  // the end of the function.
  const QSignalBlocker quiet(this);
  setCurrentIndex(found);
  shown_ = found;
}
