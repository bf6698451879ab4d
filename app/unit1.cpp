#include "app/unit1.h"

#include <string>

#include <QCloseEvent>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QStringEncoder>
#include <QTextCursor>

#include <memory>
#include <optional>
#include <utility>

#include "app/boxcharacters.h"
#include "app/droppedfile.h"
#include "app/widgets/bottomrow.h"
#include "app/platform/application.h"
#include "app/platform/windowlanguage.h"
#include "app/platform/windowtext.h"
#include "crypto/exception.h"
#include "formats/codepage.h"
#include "app/platform/inputquery.h"
#include "app/platform/newpassphrase.h"
#include "formats/age/age.h"
#include "formats/agetext.h"
#include "messages/messageerror.h"
#include "formats/lines.h"
#include "formats/format.h"
#include "formats/otherreading.h"
#include "formats/report.h"
#include "app/widgets/longcommand.h"
#include "crypto/algorithms/mcrijndael.h"
#include "crypto/algorithms/mcsha256.h"
#include "crypto/utf8.h"
#include "app/platform/secret.h"
#include "app/platform/showsecret.h"
#include "app/platform/slicededit.h"
#include "formats/textcheck.h"
#include "formats/wholetext.h"

TForm1* Form1 = nullptr;

namespace {

WholeTextProgress StepsOf(LongCommand& command) {
  return [&command](std::size_t done, std::size_t total) { command.Step(done, total); };
}

// The characters of a long cipher text outside Base64, counted with the command's steps.
OutsideBase64Count NonBase64In(std::string_view text, const std::string& codePage, LongCommand& command) {
  constexpr std::size_t kSlice = 1 << 20;
  Base64Damage damage(codePage);
  for (std::size_t from = 0; from < text.size(); from += kSlice) {
    command.Step(from, text.size());
    damage.Update(text.substr(from, kSlice));
  }
  return damage.Result();
}

// The formats the window offers: the whole-text format and age behind the top buttons
// (Button1 writes the one chosen beside the code page), the line format behind the
// bottom ones. A cipher text given to Button2 is decrypted in the listed format whose
// mark it bears.
const Format* const kWindowFormats[] = {&kWholeTextFormat, &kAgeFormat, &kLinesFormat};

// An age text holds UTF-8 text with LF line ends under a UTF-8 passphrase, whatever the
// window's code page: the format that says for itself whether it was read right is age.
bool HoldsUtf8(const Format& format) { return format.traits.authenticated; }

// A box's text as an age text holds it, read with the command's steps.
std::string AgePlainOf(const TMemo& memo, LongCommand& command) {
  QString joined = memo.Joined(&command);
  WipeOnExit wipeJoined(joined);
  std::string text(3 * static_cast<std::size_t>(joined.size()), '\0');
  QStringEncoder encoder(QStringEncoder::Utf8);
  text.resize(static_cast<std::size_t>(encoder.appendToBuffer(text.data(), joined) - text.data()));
  ToLfLineEnds(text);
  return text;
}

// A box's text (its lines joined) in UTF-8 and where its age armor stands, when it
// holds one: an age text is UTF-8 whatever the code page, and the mail around its armor
// may hold characters the code page cannot.
std::optional<std::pair<std::string, ArmorInText>> AgeArmorIn(QStringView joined) {
  if (!joined.contains(QLatin1StringView(kAgeArmorBegin.data(), static_cast<qsizetype>(kAgeArmorBegin.size()))))
    return std::nullopt;
  const QByteArray utf8 = joined.toUtf8();
  std::string text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  const std::optional<ArmorInText> armor = FindAgeArmor(text);
  if (!armor) return std::nullopt;
  return std::pair{std::move(text), *armor};
}

// The characters of a text in the format's encoding, as the status line counts them.
std::uint64_t CharactersOf(const Format& format, const std::string& text, const WindowCodePage& codePage) {
  return HoldsUtf8(format) ? CountCharacters(text) : static_cast<std::uint64_t>(Characters(text, codePage));
}

}  // namespace

TForm1::TForm1(TComponent* Owner, EnvironmentLookup lookup)
    : TForm(Owner), MC_rijndael1(new TMC_rijndael(this)), MC_sha2561(new TMC_sha256(this)) {
  setupUi(this);
  DesignBottomRow(*this);
  Menu = new TWindowMenu(*this);
  Clipboard = new ForgetfulClipboard(this, [this](QClipboard::Mode mode) {
    const bool selection = mode == QClipboard::Selection;
    const Msg box = selection ? selectedBox_ : copiedBox_;
    const Msg note = selection ? Msg::SelectionCleared : Msg::ClipboardCleared;
    // After what the status said, which may be a warning that must stay.
    StatusLine->Append([box, note](::Language language) {
      return WindowText(language, note, {{"box", Text(language, box)}});
    });
  });
  passwordEye_ = AddShowSecret(*Edt_Password, Msg::ShowPasswordName, Msg::HidePasswordName, language_);
  ConnectMenu();
  for (TMemo* memo : {Memo1, Memo2, Memo3}) {
    memo->SetCodePage(codePage_);
    memo->SetMemoryRelease(MemoryRelease());
    connect(memo, &TMemo::FilesDropped, this, [this, memo](const QStringList& files) {
      TApplication::Guard(memo, [&] { LoadDropped(*memo, files); });
    });
  }
  Edt_Password->SetCodePage(codePage_);
  CodePage->SetCodePage(codePage_);
  TextFormat->Restore();
  Button1->SetOnClick(this, &TForm1::Button1Click);
  Button2->SetOnClick(this, &TForm1::Button2Click);
  Button3->SetOnClick(this, &TForm1::Button3Click);
  Button4->SetOnClick(this, &TForm1::Button4Click);
  // The status line's action, when there is one, comes after the selectors.
  QWidget::setTabOrder(Language, TextFormat);
  QWidget::setTabOrder(TextFormat, StatusLine->Action());
  // The outcome of a command stays in view however far the boxes are scrolled.
  PinWhenScrolling([this](QWidget& parent, bool pinned) { PlaceBottomRow(*this, parent, pinned); });
  connect(CodePage, &TCodePageBox::Chosen, this, &TForm1::CodePageChosen);
  connect(CodePage, &TCodePageBox::Refused, this, [this](const Said& message) { StatusLine->Show({}, {message}); });
  connect(TextFormat, &TFormatBox::Picked, this, [this](const Said& said, const Said& problem) {
    QList<Said> warnings;
    if (problem) warnings << problem;
    StatusLine->Show(said, warnings);
  });
  connect(this->Language, &TLanguageBox::Chosen, this, [this](::Language language, const Said& problem) {
    SetLanguage(language);
    if (problem) StatusLine->Show({}, {problem});
  });
  // An edit of Memo3 by the user makes the kept bytes no longer what the box shows, and
  // an edit of either box leaves no decrypt to move to age.
  for (TMemo* memo : {Memo2, Memo3}) {
    connect(memo->document(), &QTextDocument::contentsChanged, this, [this, memo] {
      if (writing_ || (kept_.Empty() && !reencryptOffered_)) return;
      if (memo == Memo2 && !reencryptOffered_) return;
      kept_.Clear();
      reencryptOffered_ = false;
      StatusLine->DropAction();
    });
  }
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
  Memo1->setPlaceholderText(say(Msg::PlainPlaceholder));
  Memo2->setPlaceholderText(say(Msg::CipherPlaceholder));
  Memo3->setPlaceholderText(say(Msg::DecryptedPlaceholder));
  Menu->SetLanguage(language);
  NameShowSecret(*passwordEye_, language);
  Label2->setText(say(Msg::NoteLabel));
  CodePageLabel->setText(say(Msg::CodePageLabel));
  LanguageLabel->setText(say(Msg::LanguageLabel));
  TextFormatLabel->setText(say(Msg::FormatLabel));
  FitBottomRowCaptions(*this);
  CodePage->SetLanguage(language);
  TextFormat->SetLanguage(language);
  this->Language->SetLanguage(language);
  StatusLine->SetLanguage(language);
}

bool TForm1::AskPassphrase(std::string& passphrase) {
  return InputQuery(QStringLiteral("Passphrase"), QStringLiteral("Enter passphrase"), passphrase, codePage_, language_);
}

void TForm1::closeEvent(QCloseEvent* event) {
  TForm::closeEvent(event);
  if (!event->isAccepted()) return;
  kept_.Clear();
  Clipboard->ForgetNow();
}

void TForm1::BeginCommand() {
  kept_.Clear();
  reencryptOffered_ = false;
  StatusLine->Show({});
}

void TForm1::Button1Click(QObject*) {
  const Format& format = TextFormat->Chosen();
  BeginCommand();
  LongCommand command(*this, Msg::EncryptingText, CommandTimings);
  std::string text = HoldsUtf8(format) ? AgePlainOf(*Memo1, command) : Memo1->Text(&command);
  WipeOnExit wipeText(text);  // the plain text's bytes: the box keeps the only copy
  std::string password = HoldsUtf8(format) ? Edt_Password->Utf8Text() : Edt_Password->Text();
  WipeOnExit wipe(password);
  Memo2->SetText(EncryptText(format, text, password,
                             {.workFactor = AgeWorkFactor, .keying = StepsOf(command), .component = MC_rijndael1},
                             StepsOf(command)),
                 &command);
  Memo2->ShowStart();
  ShowReport(EncryptedReport(format, {.count = CharactersOf(format, text, codePage_), .emptySecret = password.empty()}));
}

// Memo2's line breaks are left out before decoding (a whole-text cipher text is one
// line, so they can only be a wrapping); the format's lenient reading does that.
void TForm1::Button2Click(QObject*) {
  BeginCommand();
  LongCommand command(*this, Msg::DecryptingText, CommandTimings);
  // The characters outside Base64 are counted before Memo3 changes: after that no step
  // may stop the command.
  std::string cipherText;
  {
    const QString joined = Memo2->Joined(&command);
    if (const auto age = AgeArmorIn(joined)) return DecryptAge(age->first, age->second, command);
    cipherText = Memo2->Bytes(joined, &command);
  }
  const Format& format = FormatToDecrypt(kWindowFormats, kWholeTextFormat, cipherText);
  if (HoldsUtf8(format)) return DecryptAge(cipherText, ArmorInText{0, cipherText.size()}, command);
  const OutsideBase64Count damaged =
      format.traits.base64 ? NonBase64In(cipherText, codePage_.Name(), command) : OutsideBase64Count();
  std::string password = Edt_Password->Text();
  WipeOnExit wipe(password);
  std::string plain = DecryptText(format, cipherText, password,
                                  {.keying = StepsOf(command), .component = MC_rijndael1}, StepsOf(command));
  WipeOnExit wipePlain(plain);
  const std::string codePage = codePage_.Name();
  DecryptedFacts facts{.outsideBase64 = damaged, .emptySecret = password.empty(), .codePage = codePage,
                       .other = &kept_.other};
  if (!format.traits.authenticated) {
    facts.check = CheckText(plain, codePage);
    facts.later = WeighLaterFault(facts.check, codePage, plain, 0, true);
  }
  Memo3->SetText(plain, &command);
  Memo3->ShowStart();
  if (!format.traits.authenticated && WantsOtherReading(facts.check, codePage)) {
    kept_.whole = true;
    ReadWholeTextOtherWay(format, cipherText, true, password, codePage, Base64Reading::Lenient, kept_.other);
  }
  facts.count = static_cast<std::uint64_t>(Characters(plain, codePage_));
  ShowDecrypted(DecryptedReport(format, facts), facts.check);
  if (kept_.Empty() && facts.check.ok) OfferReencrypt(true);
}

// The text goes into Memo3 only once the whole age text proved it: a wrong passphrase
// or a damaged text leaves Memo3 as it was, and the status line says which.
void TForm1::DecryptAge(const std::string& cipherText, const ArmorInText& armor, LongCommand& command) {
  std::string passphrase = Edt_Password->Utf8Text();
  WipeOnExit wipe(passphrase);
  std::string plain;
  WipeOnExit wipePlain(plain);
  try {
    plain = DecryptAgeArmor(cipherText, armor, passphrase, StepsOf(command), StepsOf(command));
  } catch (const MessageError&) {
    return StatusLine->Show({}, {SayingError(std::current_exception())});
  }
  const TextCheckResult check = CheckText(plain, "UTF-8");
  if (!check.ok) {
    return StatusLine->Show({}, {[check](::Language language) {
      return WindowText(language, Msg::AgeDecryptedNotText, {{"finding", TextCheckFinding(check, "UTF-8", language)}});
    }});
  }
  std::string boxText = ToCrlfLineEnds(plain);
  WipeOnExit wipeBoxText(boxText);
  QString shown = QString::fromUtf8(boxText.data(), static_cast<qsizetype>(boxText.size()));
  WipeOnExit wipeShown(shown);
  Memo3->SetShownText(shown, &command);
  Memo3->ShowStart();
  ShowReport(DecryptedReport(kAgeFormat, {.count = CountCharacters(plain), .emptySecret = passphrase.empty(),
                                          .armorInText = armor.surrounded}));
}

// The source is read (and checked against the code page) before the prompt, so a bad
// character stops the command before it asks for anything. The target changes only at
// Commit, and a run cancelled there is taken back: it leaves the box as it was.
void TForm1::Button3Click(QObject*) {
  const Format& format = kLinesFormat;
  TStringsSnapshot source = ReadLines(*Memo1);
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  if (!AskPassphrase(passphrase)) return;  // and nothing changes, the status line included
  BeginCommand();
  LongCommand command(*this, Msg::EncryptingLines, CommandTimings);
  source.ReportTo(&command);
  const std::size_t lines = source.Count();
  TStringsAppend target(*Memo2);
  EncryptLines(format, passphrase, source, target);
  source.Release();
  target.Commit(&command);
  Memo2->ShowLine(target.FirstBlock());
  const std::uint64_t encrypted = target.Added();
  ShowReport(EncryptedReport(format, {.count = encrypted, .skipped = lines - encrypted,
                                      .emptySecret = passphrase.empty()}));
}

void TForm1::Button4Click(QObject*) {
  const Format& format = kLinesFormat;
  TStringsSnapshot source = ReadLines(*Memo2);
  // An age text is one whole text: its lines decrypt to nothing but garbage.
  if (AgeArmorIn(source.Joined())) {
    BeginCommand();
    return StatusLine->Show({}, {Saying(Msg::AgeTextForWholeButton, {{"button", Button2->text().toStdString()}})});
  }
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  if (!AskPassphrase(passphrase)) return;  // and nothing changes, the status line included
  BeginCommand();
  LongCommand command(*this, Msg::DecryptingLines, CommandTimings);
  source.ReportTo(&command);
  TStringsAppend target(*Memo3);
  const std::string codePage = codePage_.Name();
  // The lines numbered as in Memo3, where they are shown.
  CheckedLines checked(target, codePage, static_cast<std::uint64_t>(target.FirstBlock()) + 1);
  const DamageCountedLines counted(source, codePage);
  DecryptLines(format, passphrase, counted, checked);
  DecryptedFacts facts{.outsideBase64 = format.traits.base64 ? counted.Damaged() : OutsideBase64Count(),
                       .emptySecret = passphrase.empty(), .codePage = codePage, .other = &kept_.other};
  if (!format.traits.authenticated) {
    facts.check = checked.Result();
    facts.later = checked.Later();
  }
  if (!format.traits.authenticated && WantsOtherReading(facts.check, codePage)) {
    kept_.from = Memo3->document()->characterCount() - 1;
    ReadLinesOtherWay(format, source, passphrase, codePage, Base64Reading::Lenient, kept_.other);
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
  facts.count = checked.Added();
  ShowDecrypted(DecryptedReport(format, facts), facts.check);
  if (kept_.Empty() && facts.check.ok) OfferReencrypt(false);
}

// Reading a long box is a command of its own, over before the prompt opens.
TStringsSnapshot TForm1::ReadLines(const TMemo& memo) {
  LongCommand reading(*this, Msg::ReadingLines, CommandTimings);
  return TStringsSnapshot(memo, &reading);
}

void TForm1::ShowReport(const Report& report, const QList<Said>& more) {
  StatusLine->Show(SaidOf(report.summary), SaidOf(report.warnings) + more);
}

void TForm1::ShowDecrypted(const Report& report, const TextCheckResult& check, const QList<Said>& more) {
  // The other reading's bytes stay only while they are offered.
  if (!OffersOtherReading(check, codePage_.Name(), kept_.other)) kept_.Clear();
  ShowReport(report, more);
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
  const bool whole = kept_.whole;
  kept_.Clear();  // and so nothing more to offer
  QList<Said> more;
  if (problem) more << problem;
  ShowDecrypted(ShownOtherReport(name, check), check, more);
  if (check.ok) OfferReencrypt(whole);
}

void TForm1::OfferReencrypt(bool samePassword) {
  if (Memo3->document()->isEmpty()) return;
  reencryptOffered_ = true;
  StatusLine->OfferAction(
      Saying(Msg::ReencryptAsAge),
      [this, samePassword] { TApplication::Guard(this, [this, samePassword] { ReencryptAsAge(samePassword); }); },
      Saying(Msg::ReencryptAsAgeDescription));
}

// The armor replaces the old cipher text as one more undo step, so one undo brings the
// old text back.
void TForm1::ReencryptAsAge(bool samePassword) {
  std::string passphrase;
  WipeOnExit wipe(passphrase);
  std::function<std::string()> password;
  if (samePassword) password = [this] { return Edt_Password->Utf8Text(); };
  if (!AskNewPassphrase(passphrase, password, language_)) return;  // and nothing changes
  BeginCommand();
  LongCommand command(*this, Msg::ReencryptingAsAge, CommandTimings);
  std::string plain = AgePlainOf(*Memo3, command);
  WipeOnExit wipePlain(plain);
  const std::string armor = EncryptText(kAgeFormat, plain, passphrase,
                                        {.workFactor = AgeWorkFactor, .keying = StepsOf(command)}, StepsOf(command));
  {
    const QScopedValueRollback<bool> writing(writing_, true);
    Memo2->SetText(armor, &command, TMemo::History::OneStep);
  }
  Memo2->ShowStart();
  ShowReport(ReencryptedReport({.count = CountCharacters(plain), .emptySecret = passphrase.empty()}));
}

void TForm1::CodePageChosen(const QString& name, const Said& problem) {
  QList<Said> warnings;
  if (problem) warnings << problem;
  StatusLine->Show(Saying(Msg::CodePageChosen, {{"codepage", name.toStdString()}}), warnings);
}

void TForm1::LoadDropped(TMemo& memo, const QStringList& files) {
  BeginCommand();
  if (files.size() != 1) return StatusLine->Show({}, {Saying(Msg::DropOneFile)});
  LoadFile(memo, files.front());
}

void TForm1::LoadFile(TMemo& memo, const QString& path) {
  BeginCommand();
  const QStringList files{path};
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
  if (!check.ok) return StatusLine->Show({}, {SaidOf(FileNotTextReport(file, codePage, check, readsAs))});
  LongCommand command(*this, Msg::LoadingFile, CommandTimings);
  // One undo step: a drop on the wrong box takes nothing for good.
  memo.SetText(text, &command, TMemo::History::OneStep);
  memo.ShowStart();
  const long long characters = Characters(text, codePage_);
  const Msg box = NameOf(memo);
  StatusLine->Show([file, characters, box](::Language language) {
    return WindowText(language, Msg::FileLoaded,
                      {{"file", file},
                       {"characters", Count(language, Msg::CountCharacters, characters)},
                       {"box", Text(language, box)}});
  });
}
