#include "unit1.h"

#include <string>

#include "inputquery.h"
#include "lines.h"
#include "longcommand.h"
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

WholeTextProgress StepsOf(LongCommand& command) {
  return [&command](std::size_t done, std::size_t total) { command.Step(done, total); };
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
  LongCommand command(this, QStringLiteral("Encrypting the text"));
  const std::string text = Memo1->Text();
  std::string password = Edt_Password->Text();
  WipeOnExit wipe(password);
  Memo2->SetText(EncryptWholeText(*MC_rijndael1, text, password, StepsOf(command)));
}

void TForm1::Button2Click(QObject*) {
  LongCommand command(this, QStringLiteral("Decrypting the text"));
  const std::string cipherText = Memo2->Text();
  std::string password = Edt_Password->Text();
  WipeOnExit wipe(password);
  Memo3->SetText(DecryptWholeText(*MC_rijndael1, cipherText, password, StepsOf(command)));
}

// The source is read (and checked against the code page) before the prompt, so a bad
// character stops the command before it asks for anything. The target changes only at
// Commit: a cancelled or failed run leaves it as it was.
void TForm1::Button3Click(QObject*) {
  TStringsSnapshot source(*Memo1);
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  if (!AskPassphrase(passphrase)) return;
  LongCommand command(this, QStringLiteral("Encrypting line by line"));
  source.ReportTo(&command);
  TStringsAppend target(*Memo2);
  EncryptLines(passphrase, source, target);
  source.Release();
  target.Commit();
}

void TForm1::Button4Click(QObject*) {
  TStringsSnapshot source(*Memo2);
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  if (!AskPassphrase(passphrase)) return;
  LongCommand command(this, QStringLiteral("Decrypting line by line"));
  source.ReportTo(&command);
  TStringsAppend target(*Memo3);
  DecryptLines(passphrase, source, target);
  source.Release();
  target.Commit();
}
