/*
 * Offers the code pages as the entries of a combo box, applies the chosen one to the
 * WindowCodePage the box was given, and remembers it in the user's settings. That object has to be
 * handed over before Restore, which settles the code page at start-up. Later a pick goes through
 * Picked, by way of AskOther when a name must be typed, to Choose, which selects, shows and saves
 * it. ShowCurrent brings the entry in line with the code page in use and keeps its index in
 * shown_. The outcome leaves as the Chosen or Refused signal.
 */
#include "app/widgets/codepagebox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QInputDialog>
#include <QSettings>
#include <QSignalBlocker>

#include "formats/codepage.h"
#include "crypto/exception.h"
#include "app/platform/application.h"
#include "app/platform/windowcodepage.h"

namespace {

const char* const kKey = "window/codePage";
const QString kToolTip =
    QStringLiteral("The code page the texts of the boxes are in; applies to the next command and is remembered");

QSettings Settings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("memocrypt"), QStringLiteral("memocrypt"));
}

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

// Qt names a combo box on Linux by its current entry; this one is named "Code page",
// and the entry is its value. Its list is its child, as in Qt's own.
class CodePageAccessible : public QAccessibleWidget {
 public:
  explicit CodePageAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Box()->currentText();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
  }
  // The inverse of child(): the list's view is 0, and anything else, null included, is -1.
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == Box()->view() ? 0 : -1;
  }
  QStringList actionNames() const override { return QAccessibleWidget::actionNames() << showMenuAction(); }
  // Press and show-menu both just open the list; the code page changes only once an entry is
  // picked there.
  void doAction(const QString& name) override {
    if (name == showMenuAction() || name == pressAction()) return Box()->showPopup();
    QAccessibleWidget::doAction(name);
  }

 private:
  // The cast holds because the constructor accepts nothing but a QComboBox.
  QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

// Null for any other object leaves it to Qt's own interfaces, so ordinary combo boxes keep theirs.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  auto* box = qobject_cast<TCodePageBox*>(object);
  return box ? new CodePageAccessible(box) : nullptr;
}

}  // namespace

TCodePageBox::TCodePageBox(QWidget* parent) : QComboBox(parent) {
  // A static, so the factory is installed once however many boxes are made; the comma supplies a
  // value, as installFactory returns none.
  static const bool installed = (QAccessible::installFactory(&Factory), true);
  (void)installed;
  addItem(QStringLiteral("UTF-8"), QStringLiteral("UTF-8"));
  addItem(QStringLiteral("CP949 (Korean)"), QStringLiteral("CP949"));
  const std::string locale = WindowCodePage::LocaleName();
  if (!IsUtf8Name(locale) && !IsCp949Name(locale)) addItem(QString::fromStdString(locale), QString::fromStdString(locale));
  // Carries no data, which is how Picked recognizes it. It must stay last: ShowCurrent leaves the
  // last entry out of its search and inserts before it.
  addItem(QStringLiteral("Other…"));
  setAccessibleName(QStringLiteral("Code page"));
  setAccessibleDescription(QStringLiteral("The code page the texts of the boxes are in; applies to the next command"));
  setToolTip(kToolTip);
  // A pick is a click: what it raises goes to the window's one boundary, never into Qt.
  connect(this, &QComboBox::activated, this,
          [this](int index) { TApplication::Guard(this, [this, index] { Picked(index); }); });
}

QString TCodePageBox::SettingsFile() { return Settings().fileName(); }

QStringList TCodePageBox::Restore() {
  Q_ASSERT(codePage_);
  // Called once QApplication exists: on a bare "C" locale Qt has switched the character
  // set to UTF-8 by then. A refused MEMOCRYPT_ENCODING counts as not set here.
  codePage_->Select(WindowCodePage::FromEnvironment());
  QStringList warnings;
  const std::string environment = WindowCodePage::EnvironmentName();
  // Empty both when the variable is unset and when its name is acceptable, so the test below needs
  // the two strings together.
  const std::string refused = environment.empty() ? std::string() : CodePageNameProblem(environment);
  if (!environment.empty() && refused.empty()) {
    // It wins over the remembered choice, for this run only.
    setToolTip(QStringLiteral("MEMOCRYPT_ENCODING chooses %1 for this run, over the remembered choice")
                   .arg(QString::fromStdString(environment)));
  } else {
    const QString saved = Settings().value(QString::fromLatin1(kKey)).toString();
    const std::string problem = saved.isEmpty() ? std::string() : CodePageNameProblem(saved.toStdString());
    if (!problem.empty()) {
      warnings << QStringLiteral("The remembered code page is refused and %1 is used: %2")
                      .arg(QString::fromStdString(codePage_->Name()), QString::fromStdString(problem));
    } else if (!saved.isEmpty()) {
      // A failed Select keeps the code page selected above, which is therefore the one the warning
      // names.
      try {
        codePage_->Select(saved.toStdString());
      } catch (const Exception&) {
        warnings << QStringLiteral("The remembered code page \"%1\" is not known to iconv; %2 is used")
                        .arg(saved, QString::fromStdString(codePage_->Name()));
      }
    }
    // Added last but put first, so that Name() already reflects the remembered choice: with CP949
    // remembered, the message says CP949 is used.
    if (!refused.empty())
      warnings.prepend(QStringLiteral("MEMOCRYPT_ENCODING is refused and %1 is used: %2")
                           .arg(QString::fromStdString(codePage_->Name()), QString::fromStdString(refused)));
  }
  ShowCurrent();
  return warnings;
}

QString TCodePageBox::Choose(const std::string& name) {
  codePage_->Select(name);  // raises for an unknown name, before anything changes
  ShowCurrent();
  setToolTip(kToolTip);  // no longer what MEMOCRYPT_ENCODING chose
  QSettings settings = Settings();
  settings.setValue(QString::fromLatin1(kKey), QString::fromStdString(name));
  // Written out now, as status() could not otherwise tell of a failed write. The code page stays
  // selected even then; only the returned text says it was not remembered.
  settings.sync();
  if (settings.status() == QSettings::NoError) return {};
  return QStringLiteral("The choice could not be remembered in %1").arg(settings.fileName());
}

void TCodePageBox::Picked(int index) {
  const QString name = NameAt(*this, index);
  if (name.isEmpty()) return AskOther();
  // Both tests are needed: the code page can also be selected without this box, and then picking
  // the entry already shown must still apply it.
  if (index == shown_ && SameCodePage(name.toStdString(), codePage_->Name())) return;
  const QString problem = Choose(name.toStdString());
  emit Chosen(name, problem);
}

void TCodePageBox::AskOther() {
  // Back to the code page in use until a known name is given.
  setCurrentIndex(shown_);
  bool ok = false;
  const QString name =
      QInputDialog::getText(window(), QStringLiteral("Code page"),
                            QStringLiteral("Name of a code page iconv knows, such as EUC-KR or CP1252:"),
                            QLineEdit::Normal, QString(), &ok)
          .trimmed();
  if (!ok || name.isEmpty()) return;
  // A mistyped name is expected here, so it becomes a Refused signal. Choose raises before
  // changing anything, so Name() is still the code page to report as staying.
  try {
    const QString problem = Choose(name.toStdString());
    emit Chosen(name, problem);
  } catch (const Exception& e) {
    emit Refused(QString::fromStdString(e.Message()) + QStringLiteral("; the code page stays ") +
                 QString::fromStdString(codePage_->Name()));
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
