#include "unit1.h"

#include <string>

#include "inputquery.h"
#include "lines.h"
#include "mcrijndael.h"
#include "mcsha256.h"
#include "secret.h"
#include "wholetext.h"

TForm1* Form1 = nullptr;

namespace {

// The passphrase of one line command, or false when the user cancels.
bool AskPassphrase(std::string& passphrase) {
  return InputQuery(QStringLiteral("Passphrase"), QStringLiteral("Enter passphrase"), passphrase);
}

}  // namespace

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner), MC_rijndael1(new TMC_rijndael(this)), MC_sha2561(new TMC_sha256(this)) {
  setupUi(this);
  Button1->SetOnClick(this, &TForm1::Button1Click);
  Button2->SetOnClick(this, &TForm1::Button2Click);
  Button3->SetOnClick(this, &TForm1::Button3Click);
  Button4->SetOnClick(this, &TForm1::Button4Click);
}

void TForm1::Button1Click(QObject*) {
  const std::string text = Memo1->Text();
  std::string password = Edt_Password->Text();
  WipeOnExit wipe(password);
  Memo2->SetText(EncryptWholeText(*MC_rijndael1, text, password));
}

void TForm1::Button2Click(QObject*) {
  const std::string cipherText = Memo2->Text();
  std::string password = Edt_Password->Text();
  WipeOnExit wipe(password);
  Memo3->SetText(DecryptWholeText(*MC_rijndael1, cipherText, password));
}

void TForm1::Button3Click(QObject*) {
  // Lines are appended as they are made: a line the code page cannot hold must stop
  // the command before the first one.
  Memo1->CheckText();
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  if (!AskPassphrase(passphrase)) return;
  EncryptLines(passphrase, *Memo1->Lines, *Memo2->Lines);
}

void TForm1::Button4Click(QObject*) {
  Memo2->CheckText();
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  if (!AskPassphrase(passphrase)) return;
  DecryptLines(passphrase, *Memo2->Lines, *Memo3->Lines);
}
