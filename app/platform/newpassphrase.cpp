/*
 * Builds and runs a modal dialog that takes a passphrase typed twice, or one from a callback
 * instead. While it is open, the signal handlers decide whether OK may close it, so the code after
 * exec reads the first field without comparing again. The result is taken first, then both fields
 * are wiped, and the caller's string changes last, on OK alone.
 */
#include "app/platform/newpassphrase.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/platform/secret.h"
#include "app/platform/showsecret.h"
#include "app/platform/windowtext.h"

namespace {

QLineEdit* MaskedField(QDialog& dialog, const char* name, Msg label, Language language) {
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setEchoMode(QLineEdit::Password);
  edit->setAccessibleName(WindowText(language, label));
  AddShowSecret(*edit, Msg::ShowPassphraseName, Msg::HidePassphraseName, language);
  return edit;
}

// The UTF-8 bytes pass through a temporary array, wiped here once copied; the caller has to wipe
// the returned string and the field itself.
std::string Utf8(const QLineEdit& edit) {
  QByteArray bytes = edit.text().toUtf8();
  std::string out(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  Wipe(bytes);
  return out;
}

}  // namespace

bool AskNewPassphrase(std::string& passphrase, const std::function<std::string()>& samePassword, Language language) {
  QDialog dialog;
  dialog.setObjectName(QStringLiteral("NewPassphraseDialog"));
  dialog.setWindowTitle(WindowText(language, Msg::AgePassphraseTitle));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
  QLineEdit* first = MaskedField(dialog, "NewPassphrase", Msg::AgePassphrasePrompt, language);
  QLineEdit* again = MaskedField(dialog, "NewPassphraseAgain", Msg::AgePassphraseAgainPrompt, language);
  auto* same = new QCheckBox(WindowText(language, Msg::UseSamePassword), &dialog);
  same->setObjectName(QStringLiteral("UseSamePassword"));
  // A hidden box stays unticked, so an empty samePassword is not called after OK.
  if (!samePassword) same->hide();
  auto* differ = new QLabel(WindowText(language, Msg::AgePassphrasesDiffer), &dialog);
  differ->setObjectName(QStringLiteral("PassphrasesDiffer"));
  // The note keeps its room while hidden, so the fixed-size dialog does not jump when it appears.
  QSizePolicy room = differ->sizePolicy();
  room.setRetainSizeWhenHidden(true);
  differ->setSizePolicy(room);
  differ->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);

  auto* fields = new QFormLayout;
  fields->addRow(WindowText(language, Msg::AgePassphrasePrompt), first);
  fields->addRow(WindowText(language, Msg::AgePassphraseAgainPrompt), again);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(fields);
  layout->addWidget(same);
  layout->addWidget(differ);
  layout->addWidget(buttons);

  // The password box's password needs no second typing: the fields step aside.
  QObject::connect(same, &QCheckBox::toggled, &dialog, [=](bool on) {
    first->setEnabled(!on);
    again->setEnabled(!on);
    differ->hide();
  });
  QObject::connect(first, &QLineEdit::textEdited, differ, &QLabel::hide);
  QObject::connect(again, &QLineEdit::textEdited, differ, &QLabel::hide);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    // Returning without accept keeps exec running: "abc" and "abd" show the note and select the
    // second field for retyping. Two empty fields are equal, so they pass and give an empty
    // passphrase.
    if (!same->isChecked() && first->text() != again->text()) {
      differ->show();
      again->setFocus();
      again->selectAll();
      return;
    }
    dialog.accept();
  });
  dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
  first->setFocus();

  const bool confirmed = dialog.exec() == QDialog::Accepted;
  std::string typed;
  // Must come before the wiping below, which empties the fields.
  if (confirmed) typed = same->isChecked() ? samePassword() : Utf8(*first);
  WipeEditText(*first);
  WipeEditText(*again);
  if (confirmed) {
    // The old value is wiped before the swap hands its buffer to typed, which is then wiped too.
    Wipe(passphrase);
    passphrase.swap(typed);
    Wipe(typed);
  }
  return confirmed;
}
