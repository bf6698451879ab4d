#include "app/unit1.h"

#include <string>

#include <QCloseEvent>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QTextCursor>

#include "app/droppedfile.h"
#include "app/platform/application.h"
#include "crypto/exception.h"
#include "formats/codepage.h"
#include "app/platform/inputquery.h"
#include "formats/lines.h"
#include "formats/otherreading.h"
#include "app/widgets/longcommand.h"
#include "crypto/algorithms/mcrijndael.h"
#include "crypto/algorithms/mcsha256.h"
#include "crypto/utf8.h"
#include "app/platform/secret.h"
#include "app/widgets/slicededit.h"
#include "formats/textcheck.h"
#include "formats/wholetext.h"

TForm1* Form1 = nullptr;

namespace {

// The passphrase of one line command, or false when the user cancels.
bool AskPassphrase(std::string& passphrase, const WindowCodePage& codePage) {
  return InputQuery(QStringLiteral("Passphrase"), QStringLiteral("Enter passphrase"), passphrase, codePage);
}

WholeTextProgress StepsOf(LongCommand& command) {
  return [&command](std::size_t done, std::size_t total) { command.Step(done, total); };
}

// The characters of a text in the code page, a CR LF line break counted as one.
qsizetype Characters(const std::string& bytes, const WindowCodePage& codePage) {
  if (IsUtf8Name(codePage.Name())) return static_cast<qsizetype>(CountCharacters(bytes));
  // Another code page: the text as the box shows it, counted by the same rule.
  qsizetype count = 0;
  QString text = codePage.FromBytes(bytes);
  WipeOnExit wipe(text);
  for (qsizetype i = 0; i < text.size(); ++i)
    count += !text[i].isLowSurrogate() && !(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n');
  return count;
}

// The characters of a long text outside Base64, counted with the command's steps. A
// byte-order mark at its start is no such character: the decoding skips it there.
qsizetype NonBase64In(QStringView text, LongCommand& command) {
  if (text.startsWith(QChar(kByteOrderMark))) text = text.sliced(1);
  qsizetype count = 0;
  InSlices(text, command, [&count](QStringView slice) { count += NonBase64Characters(slice); });
  return count;
}

void AddIf(QStringList& warnings, bool when, const QString& warning) {
  if (when) warnings << warning;
}

}  // namespace

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner), MC_rijndael1(new TMC_rijndael(this)), MC_sha2561(new TMC_sha256(this)) {
  setupUi(this);
  for (TMemo* memo : {Memo1, Memo2, Memo3}) {
    memo->SetCodePage(codePage_);
    connect(memo, &TMemo::FilesDropped, this, [this, memo](const QStringList& files) {
      TApplication::Guard(memo, [&] { LoadDropped(*memo, files); });
    });
  }
  Edt_Password->SetCodePage(codePage_);
  CodePage->SetCodePage(codePage_);
  Button1->SetOnClick(this, &TForm1::Button1Click);
  Button2->SetOnClick(this, &TForm1::Button2Click);
  Button3->SetOnClick(this, &TForm1::Button3Click);
  Button4->SetOnClick(this, &TForm1::Button4Click);
  // The status line's action, when there is one, comes after the selector.
  QWidget::setTabOrder(CodePage, StatusLine->Action());
  // The outcome of a command stays in view however far the boxes are scrolled.
  PinWhenScrolling({StatusLine, CodePageLabel, CodePage});
  connect(CodePage, &TCodePageBox::Chosen, this, &TForm1::CodePageChosen);
  connect(CodePage, &TCodePageBox::Refused, this, [this](const QString& message) { StatusLine->Show({}, {message}); });
  // An edit of Memo3 by the user makes the kept bytes no longer what the box shows.
  connect(Memo3->document(), &QTextDocument::contentsChanged, this, [this] {
    if (writing_ || kept_.Empty()) return;
    kept_.Clear();
    StatusLine->DropAction();
  });
  const QStringList warnings = CodePage->Restore();
  if (!warnings.isEmpty()) StatusLine->Show({}, warnings);
}

void TForm1::closeEvent(QCloseEvent* event) {
  TForm::closeEvent(event);
  if (event->isAccepted()) kept_.Clear();
}

void TForm1::BeginCommand() {
  kept_.Clear();
  StatusLine->Show({});
}

void TForm1::Button1Click(QObject*) {
  BeginCommand();
  LongCommand command(*this, QStringLiteral("Encrypting the text"), CommandTimings);
  std::string text = Memo1->Text(&command);
  WipeOnExit wipeText(text);  // the plain text's bytes: the box keeps the only copy
  std::string password = Edt_Password->Text();
  WipeOnExit wipe(password);
  Memo2->SetText(EncryptWholeText(*MC_rijndael1, text, password, StepsOf(command)), &command);
  Memo2->ShowStart();
  QStringList warnings;
  AddIf(warnings, password.empty(), QStringLiteral("The password was empty"));
  const QString count = CountOf(Characters(text, codePage_), "character", "characters");
  StatusLine->Show(QStringLiteral("Encrypted %1 into one line").arg(count), warnings);
}

// Memo2's line breaks are left out before decoding (a whole-text cipher text is one
// line, so they can only be a wrapping); DecryptWholeText does that.
void TForm1::Button2Click(QObject*) {
  BeginCommand();
  LongCommand command(*this, QStringLiteral("Decrypting the text"), CommandTimings);
  const std::string cipherText = Memo2->Text(&command);
  // Counted before Memo3 changes: after that no step may stop the command.
  const qsizetype damaged = NonBase64In(Memo2->Joined(&command), command);
  std::string password = Edt_Password->Text();
  WipeOnExit wipe(password);
  std::string plain = DecryptWholeText(*MC_rijndael1, cipherText, password, StepsOf(command));
  WipeOnExit wipePlain(plain);
  const std::string codePage = codePage_.Name();
  const TextCheckResult check = CheckText(plain, codePage);
  Memo3->SetText(plain, &command);
  Memo3->ShowStart();
  if (WantsOtherReading(check, codePage)) {
    kept_.whole = true;
    ReadWholeTextOtherWay(cipherText, true, password, codePage, Base64Reading::Lenient, kept_.other);
  }
  const QString summary = QStringLiteral("Decrypted %1").arg(CountOf(Characters(plain, codePage_), "character", "characters"));
  QStringList warnings;
  AddIf(warnings, damaged > 0, NonBase64Warning(damaged));
  AddIf(warnings, password.empty(), QStringLiteral("The password was empty"));
  ReportDecrypted(summary, warnings, check);
}

// The source is read (and checked against the code page) before the prompt, so a bad
// character stops the command before it asks for anything. The target changes only at
// Commit, and a run cancelled there is taken back: it leaves the box as it was.
void TForm1::Button3Click(QObject*) {
  TStringsSnapshot source = ReadLines(*Memo1);
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  if (!AskPassphrase(passphrase, codePage_)) return;  // and nothing changes, the status line included
  BeginCommand();
  LongCommand command(*this, QStringLiteral("Encrypting line by line"), CommandTimings);
  source.ReportTo(&command);
  const std::size_t lines = source.Count();
  TStringsAppend target(*Memo2);
  EncryptLines(passphrase, source, target);
  source.Release();
  target.Commit(&command);
  Memo2->ShowLine(target.FirstBlock());
  const std::size_t encrypted = target.Added();
  QString summary = QStringLiteral("Encrypted %1").arg(CountOf(encrypted, "line", "lines"));
  if (lines > encrypted) summary += QStringLiteral(", %1 skipped").arg(CountOf(lines - encrypted, "empty line", "empty lines"));
  QStringList warnings;
  AddIf(warnings, passphrase.empty(), QStringLiteral("The passphrase was empty"));
  StatusLine->Show(summary, warnings);
}

void TForm1::Button4Click(QObject*) {
  TStringsSnapshot source = ReadLines(*Memo2);
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  if (!AskPassphrase(passphrase, codePage_)) return;  // and nothing changes, the status line included
  BeginCommand();
  LongCommand command(*this, QStringLiteral("Decrypting line by line"), CommandTimings);
  source.ReportTo(&command);
  const qsizetype damaged = NonBase64In(source.Joined(), command);
  TStringsAppend target(*Memo3);
  const std::string codePage = codePage_.Name();
  CheckedLines checked(target, codePage);
  DecryptLines(passphrase, source, checked);
  const TextCheckResult check = checked.Result();
  if (WantsOtherReading(check, codePage)) {
    kept_.from = Memo3->document()->characterCount() - 1;
    ReadLinesOtherWay(source, passphrase, codePage, Base64Reading::Lenient, kept_.other);
  }
  source.Release();
  {
    // The window's own write to Memo3: the other reading stays, unless it is cancelled.
    const QScopedValueRollback<bool> writing(writing_, true);
    try {
      target.Commit(&command);
    } catch (...) {
      kept_.Clear();
      throw;
    }
  }
  Memo3->ShowLine(target.FirstBlock());
  QStringList warnings;
  AddIf(warnings, damaged > 0, NonBase64Warning(damaged));
  AddIf(warnings, passphrase.empty(), QStringLiteral("The passphrase was empty"));
  ReportDecrypted(QStringLiteral("Decrypted %1").arg(CountOf(checked.Added(), "line", "lines")), warnings, check);
}

// Reading a long box is a command of its own, over before the prompt opens.
TStringsSnapshot TForm1::ReadLines(const TMemo& memo) {
  LongCommand reading(*this, QStringLiteral("Reading the lines"), CommandTimings);
  return TStringsSnapshot(memo, &reading);
}

void TForm1::ReportDecrypted(const QString& summary, QStringList warnings, const TextCheckResult& check) {
  const std::string codePage = codePage_.Name();
  const QString warning = QString::fromStdString(DecryptedWarning(check, codePage, kept_.other));
  if (!warning.isEmpty()) warnings.prepend(warning);
  // The other reading's bytes stay only while they are offered.
  if (!OffersOtherReading(check, codePage, kept_.other)) kept_.Clear();
  StatusLine->Show(summary, warnings);
  if (!kept_.Empty())
    StatusLine->OfferAction(QStringLiteral("Read as %1").arg(QString::fromStdString(kept_.other.codePage)),
                            [this] { ReadOtherWay(); });
}

void TForm1::ReadOtherWay() {
  if (kept_.Empty()) return;
  const std::string name = kept_.other.codePage;
  const QString problem = CodePage->Choose(name);
  // The window's own write to Memo3, which keeps the bytes it shows: not a user's edit.
  const QScopedValueRollback<bool> writing(writing_, true);
  TextCheckResult check;
  if (kept_.whole) {
    Memo3->SetText(kept_.other.text);
    Memo3->ShowStart();
    check = CheckText(kept_.other.text, codePage_.Name());
  } else {
    // The lines of the last run are taken out and appended again, now read the other way.
    QTextCursor cursor(Memo3->document());
    cursor.setPosition(kept_.from);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    TStringsAppend target(*Memo3);
    CheckedLines checked(target, codePage_.Name());
    for (const std::string& line : kept_.other.lines) checked.Add(line);
    target.Commit();
    Memo3->ShowLine(target.FirstBlock());
    check = checked.Result();
  }
  kept_.Clear();  // and so nothing more to offer
  QStringList warnings;
  AddIf(warnings, !problem.isEmpty(), problem);
  ReportDecrypted(QStringLiteral("The decrypted text is shown as %1, the code page from now on")
                      .arg(QString::fromStdString(name)),
                  warnings, check);
}

void TForm1::CodePageChosen(const QString& name, const QString& problem) {
  QStringList warnings;
  AddIf(warnings, !problem.isEmpty(), problem);
  StatusLine->Show(QStringLiteral("Code page: %1 — applies to the next command").arg(name), warnings);
}

void TForm1::LoadDropped(TMemo& memo, const QStringList& files) {
  BeginCommand();
  if (files.size() != 1) return StatusLine->Show({}, {QStringLiteral("Drop one file at a time; nothing changed")});
  std::string text;
  WipeOnExit wipe(text);
  try {
    text = ReadDroppedFile(files.front(), codePage_.Name());
  } catch (const Exception& e) {
    return StatusLine->Show({}, {QString::fromStdString(e.Message())});
  }
  LongCommand command(*this, QStringLiteral("Loading the file"), CommandTimings);
  memo.SetText(text, &command);
  memo.ShowStart();
  StatusLine->Show(QStringLiteral("Loaded %1 (%2) into %3")
                       .arg(QFileInfo(files.front()).fileName(),
                            CountOf(Characters(text, codePage_), "character", "characters"), memo.accessibleName()));
}
