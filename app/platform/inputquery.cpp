#include "inputquery.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QValidator>

#include "application.h"
#include "secret.h"
#include "tform.h"
#include "windowcodepage.h"

namespace {

// Qt limits a line edit in UTF-16 units; the limit here is bytes of the code page, so
// an edit that would pass it is refused as it is typed or pasted.
class ByteLimit : public QValidator {
 public:
  ByteLimit(QObject* parent, const QString& secretName) : QValidator(parent), secretName_(secretName.toUtf8()) {}

  State validate(QString& input, int&) const override {
    try {
      std::string bytes = windowcodepage::ToBytes(input, secretName_.constData());
      const bool fits = bytes.size() <= kInputQueryMaxBytes;
      Wipe(bytes);
      return fits ? Acceptable : Invalid;
    } catch (...) {
      // A character the code page lacks: the command reports it when OK is pressed.
      return Acceptable;
    }
  }

 private:
  QByteArray secretName_;  // what a message calls the typed text: never its characters
};

// The edit box's text shares its buffer with the copies handed out; wiping through one
// of them clears the box's own, so the passphrase does not linger in the freed dialog.
void WipeEditText(QLineEdit& edit) {
  QString shared = edit.text();
  WipeShared(shared);
  edit.clear();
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

bool InputQuery(const QString& Caption, const QString& Prompt, std::string& Value) {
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
  edit->setValidator(new ByteLimit(edit, Caption));
  edit->setText(windowcodepage::FromBytes(Value));
  edit->selectAll();
  // Fixed at the size its contents need, whatever the layout does on show. (The dialog
  // makes its layout when first asked for its size.)
  dialog.adjustSize();
  if (QLayout* layout = dialog.layout()) layout->setSizeConstraint(QLayout::SetFixedSize);
  dialog.setFixedSize(dialog.sizeHint());
  CentreOn(dialog, *OwnerScreen());

  const bool confirmed = dialog.exec() == QDialog::Accepted;
  std::string typed;
  if (confirmed) {
    try {
      typed = windowcodepage::ToBytes(edit->text(), Caption.toUtf8().constData());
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
