// The main window: three boxes, the password box, and the four commands behind its
// buttons. The controls come from unit1.ui; the commands' formats from formats/.
// Under the boxes, the status line says what each command did and warns when a result
// is probably wrong; beside it, the code page of the boxes and the window's language
// can be chosen. The window speaks English or Korean: every text of its own comes
// from the message catalogue; the captions it was designed with stay as they are.
#pragma once

#include "app/widgets/codepagebox.h"
#include "app/widgets/formatbox.h"
#include "app/commandstatus.h"
#include "app/platform/controls.h"
#include "app/widgets/languagebox.h"
#include "app/widgets/statusline.h"
#include "app/platform/tform.h"
#include "app/platform/tmemo.h"
#include "app/platform/windowcodepage.h"
#include "app/widgets/longcommand.h"
#include "app/widgets/windowmenu.h"
#include "app/platform/forgetfulclipboard.h"
#include "formats/agebox.h"
#include "formats/report.h"
#include "messages/language.h"
#include "ui_unit1.h"

class TMC_rijndael;
class TMC_sha256;

class TForm1 : public TForm, public Ui::TForm1 {
  Q_OBJECT

 public:
  // lookup reads the environment: MEMOCRYPT_LANGUAGE and the locale's variables
  // choose the language, unless the user chose one in the window (tests pass their own).
  explicit TForm1(TComponent* Owner, EnvironmentLookup lookup = nullptr);

  // Both live as long as the window and go with it (the window owns them). No command
  // uses the hash; it is part of the window as designed.
  TMC_rijndael* MC_rijndael1;
  TMC_sha256* MC_sha2561;

  // Memo1 whole -> Memo2, replaced, in the format chosen beside the code page; key from
  // Edt_Password.
  void Button1Click(QObject* Sender);
  // Memo2 whole -> Memo3, replaced; key from Edt_Password. An age armor found in Memo2
  // is read out of the text around it.
  void Button2Click(QObject* Sender);
  // Memo1 line by line -> appended to Memo2; key from the passphrase prompt.
  void Button3Click(QObject* Sender);
  // Memo2 line by line -> appended to Memo3; key from the passphrase prompt.
  void Button4Click(QObject* Sender);

  // The code page the texts of the boxes, the password and the passphrase are in. The
  // selector changes it; a test may select one directly.
  WindowCodePage& TextCodePage() { return codePage_; }
  // Speaks language from now on: every text of the window is said again in it, and Qt's
  // dialogs speak it too. The boxes do not change. The selector calls it; a test may.
  void SetLanguage(::Language language);
  // When the commands show their progress and let the event loop run.
  LongCommandTimings CommandTimings;
  // The work factor of the age texts the window writes; 0: the format's own. Tests
  // lower it, so that the key derivation takes milliseconds.
  unsigned AgeWorkFactor = 0;
  // The menu at the top right, and the clipboard that forgets what was copied or
  // selected in the plain and the decrypted text (a test may shorten its Delay).
  TWindowMenu* Menu;
  ForgetfulClipboard* Clipboard;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Forgets the last decrypt's bytes and what the status line said about them.
  void BeginCommand();
  // The lines of a box, read before a line command asks for its passphrase.
  TStringsSnapshot ReadLines(const TMemo& memo);
  // Shows a command's report on the status line, with the window's own warnings after it.
  void ShowReport(const Report& report, const QList<Said>& more = {});
  // The report of a decrypt; offers the other reading ("Read as CP949") when it is text.
  void ShowDecrypted(const Report& report, const TextCheckResult& check, const QList<Said>& more = {});
  // Shows the other reading of the last decrypt, and selects its code page.
  void ReadOtherWay();
  // Button2 on an age text (armor found in cipherText, or the whole of it).
  void DecryptAge(const std::string& cipherText, const ArmorInText& armor, LongCommand& command);
  // Offers "Re-encrypt as age…" after an old-format decrypt whose text is fit for it;
  // samePassword: the password box keyed it, and "Use the same password" is offered.
  void OfferReencrypt(bool samePassword);
  // Memo3's text as an age text in place of Memo2's, as one undo step.
  void ReencryptAsAge(bool samePassword);
  void CodePageChosen(const QString& name, const Said& problem);
  // Names the controls, the selectors and the note in the window's language.
  void Relabel();
  // The passphrase of one line command, or false when the user cancels.
  bool AskPassphrase(std::string& passphrase);
  // Loads a file dropped on memo in place of its text, or says on the status line why not.
  void LoadDropped(TMemo& memo, const QStringList& files);
  // Loads the file at path in place of memo's text, as one undo step, or says why not.
  void LoadFile(TMemo& memo, const QString& path);

  // The menu's commands (unit1menu.cpp).
  void ConnectMenu();
  TMemo& BoxOf(TWindowMenu::Box box);
  Msg NameOf(const TMemo& memo) const;
  void OpenInto(TMemo& memo);
  void SaveBox(TMemo& memo);
  void CopyBox(TMemo& memo);
  void ClearBox(TMemo& memo);
  void ClearEverything();
  void ShowAbout();
  void ShowManual();
  void ShowSelfTest();
  // A copy from the plain or the decrypted box: the clipboard forgets it later.
  void Copied(const TMemo& memo);
  // The selection that a middle click pastes (X11) changed: when selecting in one of
  // those boxes put it there, it is forgotten after the same delay.
  void SelectionChanged(QClipboard::Mode mode);
  QString AskFile(Msg title, const TMemo& memo, bool saving);

  QAction* passwordEye_ = nullptr;
  Msg copiedBox_ = Msg::PlainTextName;
  Msg selectedBox_ = Msg::PlainTextName;

  WindowCodePage codePage_;
  KeptDecryption kept_;
  bool writing_ = false;  // the window itself is changing Memo2 or Memo3
  bool reencryptOffered_ = false;
};

extern TForm1* Form1;
