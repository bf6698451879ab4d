#include "inputquery.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QValidator>

#include "secret.h"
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
  if (!shared.isEmpty()) {
    SecureWipe(const_cast<QChar*>(shared.constData()), static_cast<std::size_t>(shared.size()) * sizeof(QChar));
  }
  edit.clear();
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
  edit->setValidator(new ByteLimit(edit, Caption));
  edit->setText(windowcodepage::FromBytes(Value));
  edit->selectAll();
  dialog.adjustSize();
  dialog.setFixedSize(dialog.size());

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
