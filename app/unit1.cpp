#include "app/unit1.h"

#include <string>

#include <QCloseEvent>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QTextCursor>

#include <memory>

#include "app/droppedfile.h"
#include "app/widgets/bottomrow.h"
#include "app/platform/application.h"
#include "app/platform/windowlanguage.h"
#include "app/platform/windowtext.h"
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
#include "app/platform/slicededit.h"
#include "formats/textcheck.h"
#include "formats/wholetext.h"

TForm1* Form1 = nullptr;

namespace {

WholeTextProgress StepsOf(LongCommand& command) {
  return [&command](std::size_t done, std::size_t total) { command.Step(done, total); };
}

// The characters of a text in the code page, a CR LF line break counted as one.
qsizetype Characters(const std::string& bytes, const WindowCodePage& codePage) {
  // A byte-order mark at the start is not shown, so it is not counted.
  if (IsUtf8Name(codePage.Name()))
    return static_cast<qsizetype>(
        CountCharacters(std::string_view(bytes).substr(bytes.starts_with(kUtf8ByteOrderMark) ? 3 : 0)));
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
NonBase64 NonBase64In(QStringView text, const WindowCodePage& codePage, LongCommand& command) {
  if (text.startsWith(QChar(kByteOrderMark))) text = text.sliced(1);
  NonBase64 found;
  InSlices(text, command, [&](QStringView slice) { found += NonBase64Characters(slice, codePage); });
  return found;
}

// A summary whose parameter is a count: "Decrypted {lines}" with "3 lines".
Said Counted(Msg summary, const char* parameter, Msg count, long long n) {
  return [=](Language language) {
    return WindowText(language, summary, {{parameter, Count(language, count, n)}});
  };
}

void AddIf(QList<Said>& warnings, bool when, const Said& warning) {
  if (when) warnings << warning;
}

// What the decrypted-text warning needs of the other reading: none of its bytes.
std::shared_ptr<const OtherReading> Outline(const OtherReading& other) {
  auto outline = std::make_shared<OtherReading>();
  outline->codePage = other.codePage;
  outline->tried = other.tried;
  outline->samePassword = other.samePassword;
  outline->check = other.check;
  outline->plausible = other.plausible;
  outline->thin = other.thin;
  return outline;
}

}  // namespace

TForm1::TForm1(TComponent* Owner, EnvironmentLookup lookup)
    : TForm(Owner), MC_rijndael1(new TMC_rijndael(this)), MC_sha2561(new TMC_sha256(this)) {
  setupUi(this);
  DesignBottomRow(*this);
  for (TMemo* memo : {Memo1, Memo2, Memo3}) {
    memo->SetCodePage(codePage_);
    memo->SetMemoryRelease(MemoryRelease());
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
  // The status line's action, when there is one, comes after the selectors.
  QWidget::setTabOrder(Language, StatusLine->Action());
  // The outcome of a command stays in view however far the boxes are scrolled.
  PinWhenScrolling([this](QWidget& parent, bool pinned) { PlaceBottomRow(*this, parent, pinned); });
  connect(CodePage, &TCodePageBox::Chosen, this, &TForm1::CodePageChosen);
  connect(CodePage, &TCodePageBox::Refused, this, [this](const Said& message) { StatusLine->Show({}, {message}); });
  connect(this->Language, &TLanguageBox::Chosen, this, [this](::Language language, const Said& problem) {
    SetLanguage(language);
    if (problem) StatusLine->Show({}, {problem});
  });
  // An edit of Memo3 by the user makes the kept bytes no longer what the box shows.
  connect(Memo3->document(), &QTextDocument::contentsChanged, this, [this] {
    if (writing_ || kept_.Empty()) return;
    kept_.Clear();
    StatusLine->DropAction();
  });
  SetLanguage(this->Language->Restore(lookup ? lookup : ProcessEnvironment));
  const QList<Said> warnings = CodePage->Restore();
  if (!warnings.isEmpty()) StatusLine->Show({}, warnings);
}

void TForm1::SetLanguage(::Language language) {
  language_ = language;
  if (Application) Application->SpeakQt(language);
  Relabel();
}

void TForm1::Relabel() {
  const ::Language language = language_;
  auto say = [language](Msg message) { return WindowText(language, message); };
  setAccessibleDescription(say(Msg::WindowDescription));
  Edt_Password->setAccessibleName(say(Msg::PasswordName));
  Edt_Password->setAccessibleDescription(say(Msg::PasswordDescription));
  Button1->setAccessibleDescription(say(Msg::Button1Description));
  Button2->setAccessibleDescription(say(Msg::Button2Description));
  Button3->setAccessibleDescription(say(Msg::Button3Description));
  Button4->setAccessibleDescription(say(Msg::Button4Description));
  Memo1->setAccessibleName(say(Msg::PlainTextName));
  Memo1->setAccessibleDescription(say(Msg::Memo1Description));
  Memo2->setAccessibleName(say(Msg::CipherTextName));
  Memo2->setAccessibleDescription(say(Msg::Memo2Description));
  Memo3->setAccessibleName(say(Msg::DecryptedTextName));
  Memo3->setAccessibleDescription(say(Msg::Memo3Description));
  Label2->setText(say(Msg::NoteLabel));
  CodePageLabel->setText(say(Msg::CodePageLabel));
  LanguageLabel->setText(say(Msg::LanguageLabel));
  FitBottomRowCaptions(*this);
  CodePage->SetLanguage(language);
  this->Language->SetLanguage(language);
  StatusLine->SetLanguage(language);
}

bool TForm1::AskPassphrase(std::string& passphrase) {
  return InputQuery(QStringLiteral("Passphrase"), QStringLiteral("Enter passphrase"), passphrase, codePage_, language_);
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
  LongCommand command(*this, Msg::EncryptingText, CommandTimings);
  std::string text = Memo1->Text(&command);
  WipeOnExit wipeText(text);  // the plain text's bytes: the box keeps the only copy
  std::string password = Edt_Password->Text();
  WipeOnExit wipe(password);
  Memo2->SetText(EncryptWholeText(*MC_rijndael1, text, password, StepsOf(command)), &command);
  Memo2->ShowStart();
  QList<Said> warnings;
  AddIf(warnings, password.empty(), Saying(Msg::PasswordWasEmpty));
  StatusLine->Show(Counted(Msg::EncryptedWholeText, "characters", Msg::CountCharacters, Characters(text, codePage_)),
                   warnings);
}

// Memo2's line breaks are left out before decoding (a whole-text cipher text is one
// line, so they can only be a wrapping); DecryptWholeText does that.
void TForm1::Button2Click(QObject*) {
  BeginCommand();
  LongCommand command(*this, Msg::DecryptingText, CommandTimings);
  // The box is read once, for its bytes and for the count of characters outside Base64,
  // which is made before Memo3 changes: after that no step may stop the command.
  std::string cipherText;
  NonBase64 damaged;
  {
    const QString joined = Memo2->Joined(&command);
    cipherText = Memo2->Bytes(joined, &command);
    damaged = NonBase64In(joined, codePage_, command);
  }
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
  QList<Said> damage, warnings;
  AddIf(damage, damaged.characters > 0, NonBase64Warning(damaged));
  AddIf(warnings, password.empty(), Saying(Msg::PasswordWasEmpty));
  ReportDecrypted(Counted(Msg::DecryptedWholeText, "characters", Msg::CountCharacters, Characters(plain, codePage_)),
                  damage, warnings, check, WeighLaterFault(check, codePage, plain, 0, true));
}

// The source is read (and checked against the code page) before the prompt, so a bad
// character stops the command before it asks for anything. The target changes only at
// Commit, and a run cancelled there is taken back: it leaves the box as it was.
void TForm1::Button3Click(QObject*) {
  TStringsSnapshot source = ReadLines(*Memo1);
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  if (!AskPassphrase(passphrase)) return;  // and nothing changes, the status line included
  BeginCommand();
  LongCommand command(*this, Msg::EncryptingLines, CommandTimings);
  source.ReportTo(&command);
  const std::size_t lines = source.Count();
  TStringsAppend target(*Memo2);
  EncryptLines(passphrase, source, target);
  source.Release();
  target.Commit(&command);
  Memo2->ShowLine(target.FirstBlock());
  const long long encrypted = static_cast<long long>(target.Added());
  const long long skipped = static_cast<long long>(lines) - encrypted;
  Said summary = Counted(Msg::EncryptedLines, "lines", Msg::CountLines, encrypted);
  if (skipped > 0) {
    summary = [encrypted, skipped](::Language language) {
      return WindowText(language, Msg::EncryptedLinesSkipping,
                        {{"lines", Count(language, Msg::CountLines, encrypted)},
                         {"skipped", Count(language, Msg::CountEmptyLines, skipped)}});
    };
  }
  QList<Said> warnings;
  AddIf(warnings, passphrase.empty(), Saying(Msg::PassphraseWasEmpty));
  StatusLine->Show(summary, warnings);
}

void TForm1::Button4Click(QObject*) {
  TStringsSnapshot source = ReadLines(*Memo2);
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  if (!AskPassphrase(passphrase)) return;  // and nothing changes, the status line included
  BeginCommand();
  LongCommand command(*this, Msg::DecryptingLines, CommandTimings);
  source.ReportTo(&command);
  const NonBase64 damaged = NonBase64In(source.Joined(), codePage_, command);
  TStringsAppend target(*Memo3);
  const std::string codePage = codePage_.Name();
  // The lines numbered as in Memo3, where they are shown.
  CheckedLines checked(target, codePage, static_cast<std::uint64_t>(target.FirstBlock()) + 1);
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
  QList<Said> damage, warnings;
  AddIf(damage, damaged.characters > 0, NonBase64Warning(damaged));
  AddIf(warnings, passphrase.empty(), Saying(Msg::PassphraseWasEmpty));
  ReportDecrypted(Counted(Msg::DecryptedLines, "lines", Msg::CountLines, static_cast<long long>(checked.Added())),
                  damage, warnings, check, checked.Later());
}

// Reading a long box is a command of its own, over before the prompt opens.
TStringsSnapshot TForm1::ReadLines(const TMemo& memo) {
  LongCommand reading(*this, Msg::ReadingLines, CommandTimings);
  return TStringsSnapshot(memo, &reading);
}

void TForm1::ReportDecrypted(const Said& summary, const QList<Said>& damage, QList<Said> warnings,
                             const TextCheckResult& check, LaterFault later) {
  const std::string codePage = codePage_.Name();
  if (!DecryptedWarning(check, codePage, kept_.other, ::Language::English, later).empty()) {
    warnings.prepend([check, codePage, other = Outline(kept_.other), later](::Language language) {
      return QString::fromStdString(DecryptedWarning(check, codePage, *other, language, later));
    });
  }
  warnings = damage + warnings;
  // The other reading's bytes stay only while they are offered.
  if (!OffersOtherReading(check, codePage, kept_.other)) kept_.Clear();
  StatusLine->Show(summary, warnings);
  if (!kept_.Empty()) {
    StatusLine->OfferAction(Saying(Msg::ReadAsCodePage, {{"codepage", kept_.other.codePage}}),
                            [this] { ReadOtherWay(); });
  }
}

void TForm1::ReadOtherWay() {
  if (kept_.Empty()) return;
  const std::string name = kept_.other.codePage;
  const Said problem = CodePage->Choose(name);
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
    CheckedLines checked(target, codePage_.Name(), static_cast<std::uint64_t>(target.FirstBlock()) + 1);
    for (const std::string& line : kept_.other.lines) checked.Add(line);
    target.Commit();
    Memo3->ShowLine(target.FirstBlock());
    check = checked.Result();
  }
  kept_.Clear();  // and so nothing more to offer
  QList<Said> warnings;
  AddIf(warnings, bool(problem), problem);
  ReportDecrypted(Saying(Msg::ShownAsCodePage, {{"codepage", name}}), {}, warnings, check);
}

void TForm1::CodePageChosen(const QString& name, const Said& problem) {
  QList<Said> warnings;
  AddIf(warnings, bool(problem), problem);
  StatusLine->Show(Saying(Msg::CodePageChosen, {{"codepage", name.toStdString()}}), warnings);
}

void TForm1::LoadDropped(TMemo& memo, const QStringList& files) {
  BeginCommand();
  if (files.size() != 1) return StatusLine->Show({}, {Saying(Msg::DropOneFile)});
  const std::string file = QFileInfo(files.front()).fileName().toStdString();
  std::string codePage = codePage_.Name();
  std::string text;
  WipeOnExit wipe(text);
  TextCheckResult check;
  std::string readsAs;
  try {
    text = ReadDroppedFile(files.front(), codePage_.Name(), check, &codePage, &readsAs);
  } catch (const Exception&) {
    return StatusLine->Show({}, {SayingError(std::current_exception())});
  }
  if (!check.ok) {
    return StatusLine->Show({}, {[file, codePage, check, readsAs](::Language language) {
                              return WindowText(language, readsAs.empty() ? Msg::FileNotText : Msg::FileNotTextReadsAs,
                                                {{"file", file},
                                                 {"codepage", codePage},
                                                 {"finding", TextCheckFinding(check, codePage, language)},
                                                 {"other", readsAs}});
                            }});
  }
  LongCommand command(*this, Msg::LoadingFile, CommandTimings);
  // One undo step: a drop on the wrong box takes nothing for good.
  memo.SetText(text, &command, TMemo::History::OneStep);
  memo.ShowStart();
  const long long characters = Characters(text, codePage_);
  const Msg box = &memo == Memo1 ? Msg::PlainTextName : &memo == Memo2 ? Msg::CipherTextName : Msg::DecryptedTextName;
  StatusLine->Show([file, characters, box](::Language language) {
    return WindowText(language, Msg::FileLoaded,
                      {{"file", file},
                       {"characters", Count(language, Msg::CountCharacters, characters)},
                       {"box", Text(language, box)}});
  });
}
