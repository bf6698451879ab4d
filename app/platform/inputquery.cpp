#include "app/platform/inputquery.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "app/platform/application.h"
#include "app/platform/bytelimit.h"
#include "app/platform/secret.h"
#include "app/platform/showsecret.h"
#include "app/platform/tform.h"
#include "app/platform/windowcodepage.h"
#include "app/platform/windowtext.h"

namespace {

// A key held down on the button that opened the prompt repeats into it, where Return
// or Enter would confirm it and Space would type into it. Repeats of those keys are
// dropped until a key is let go or pressed afresh.
class HeldKeyGuard : public QObject {
 public:
  explicit HeldKeyGuard(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!key->isAutoRepeat()) {
      watched->removeEventFilter(this);
      return false;
    }
    return event->type() == QEvent::KeyPress &&
           (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space);
  }
};

// A note under the field while its last edit was cut to fit, told to screen readers in
// the field's description. Its room is kept while it is hidden: the dialog keeps its size.
void AddCutNote(QInputDialog& dialog, QLineEdit& edit, const ByteLimit& limit, Language language) {
  auto* note = new QLabel(WindowText(language, Msg::CutToBytes, {{"n", kInputQueryMaxBytes}}), &dialog);
  note->setObjectName(QStringLiteral("CutNote"));
  QSizePolicy room = note->sizePolicy();
  room.setRetainSizeWhenHidden(true);
  note->setSizePolicy(room);
  note->hide();
  dialog.adjustSize();  // the dialog makes its layout when first asked for its size
  auto* layout = qobject_cast<QBoxLayout*>(dialog.layout());
  layout->insertWidget(layout->indexOf(&edit) + 1, note);
  const QString description = edit.accessibleDescription();
  QObject::connect(&limit, &ByteLimit::Changed, note, [note, &edit, description](bool cut) {
    note->setVisible(cut);
    edit.setAccessibleDescription(cut ? description + QStringLiteral(". ") + note->text() : description);
  });
}

// The screen of the window the user works in: the active one, else the main form.
QScreen* OwnerScreen() {
  QWidget* owner = QApplication::activeWindow();
  if (!owner && Application) owner = Application->MainForm;
  return owner ? owner->screen() : QGuiApplication::primaryScreen();
}

// Centres dialog, frame included, on the whole of screen. The dialog has no frame yet;
// the main window's frame stands in for it. It is kept inside the available area.
void CentreOn(QWidget& dialog, const QScreen& screen) {
  QMargins frame;
  if (const QWidget* main = QApplication::activeWindow()) {
    const QRect inner = main->geometry(), outer = main->frameGeometry();
    frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
  }
  const QSize outer = dialog.size().grownBy(frame);
  const QRect room = screen.availableGeometry();
  const QRect whole = screen.geometry();
  QPoint place(whole.x() + (whole.width() - outer.width()) / 2, whole.y() + (whole.height() - outer.height()) / 2);
  place.setX(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
  place.setY(std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
  dialog.move(place);
}

}  // namespace

bool InputQuery(const QString& Caption, const QString& Prompt, std::string& Value, const WindowCodePage& codePage,
                Language language) {
  QInputDialog dialog;
  dialog.setWindowTitle(Caption);
  dialog.setLabelText(Prompt);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextEchoMode(QLineEdit::Password);
  dialog.setWindowModality(Qt::ApplicationModal);
  // A fixed border, without the help button some styles add.
  dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
  QLineEdit* edit = dialog.findChild<QLineEdit*>();
  edit->setAccessibleName(Caption);
  edit->setAccessibleDescription(Prompt);
  new HeldKeyGuard(edit);
  // Under the fixed English words, what they ask in the window's language; and the eye,
  // off at every prompt.
  AddShowSecret(*edit, Msg::ShowPassphraseName, Msg::HidePassphraseName, language);
  dialog.adjustSize();  // the dialog makes its layout when first asked for its size
  auto* line = new QLabel(WindowText(language, Msg::PassphraseLine), &dialog);
  line->setObjectName(QStringLiteral("PromptLine"));
  auto* layout = qobject_cast<QBoxLayout*>(dialog.layout());
  layout->insertWidget(layout->indexOf(edit), line);
  // The prompt's masked value is the line commands' passphrase.
  AddCutNote(dialog, *edit, *new ByteLimit(edit, kInputQueryMaxBytes, Secret::Passphrase, codePage),
             language);
  edit->setText(codePage.FromBytes(Value));
  edit->selectAll();
  // Fixed at the size its contents need, whatever the layout does on show.
  dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
  dialog.adjustSize();
  dialog.setFixedSize(dialog.sizeHint());
  CentreOn(dialog, *OwnerScreen());

  const bool confirmed = dialog.exec() == QDialog::Accepted;
  std::string typed;
  if (confirmed) {
    try {
      typed = codePage.ToBytes(edit->text(), Secret::Passphrase);
    } catch (...) {
      WipeEditText(*edit);
      throw;
    }
  }
  WipeEditText(*edit);
  if (confirmed) {
    Wipe(Value);
    Value = std::move(typed);
  }
  return confirmed;
}
