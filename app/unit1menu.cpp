// The window's menu commands: open and save a box, copy and clear, show the password,
// and help.
#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>

#include "app/boxcharacters.h"
#include "app/boxfile.h"
#include "app/platform/application.h"
#include "app/platform/secret.h"
#include "app/platform/windowsettings.h"
#include "app/platform/windowtext.h"
#include "app/unit1.h"
#include "crypto/exception.h"
#include "formats/selftestreport.h"

namespace {

const QString kLastFolder = QStringLiteral("lastFolder");

// A copy from a box that the clipboard is to forget: Ctrl+C or Ctrl+X, and Copy or Cut
// in the box's own context menu. A key with nothing selected copies nothing, so it
// marks nothing, lest the clipboard forget what another program put there.
class CopyWatch : public QObject {
 public:
  CopyWatch(TMemo& memo, std::function<void()> copied) : QObject(&memo), memo_(memo), copied_(std::move(copied)) {
    memo.installEventFilter(this);
    // A click's context menu comes through the viewport.
    memo.viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ContextMenu) return ShowContextMenu(*static_cast<QContextMenuEvent*>(event));
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool cut = key->matches(QKeySequence::Cut) && !memo_.isReadOnly();
    if (!cut && !key->matches(QKeySequence::Copy)) return false;
    const bool selected = memo_.textCursor().hasSelection();
    if (cut) memo_.cut();
    else memo_.copy();
    if (selected) copied_();
    return true;
  }

 private:
  // The box's standard menu, as the box itself shows it, with its Copy and Cut marked.
  bool ShowContextMenu(const QContextMenuEvent& event) {
    QMenu* menu = memo_.createStandardContextMenu(event.pos());
    for (QAction* action : menu->actions())
      if (action->objectName() == u"edit-copy" || action->objectName() == u"edit-cut")
        connect(action, &QAction::triggered, this, copied_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event.globalPos());
    return true;
  }

  TMemo& memo_;
  std::function<void()> copied_;
};

}  // namespace

void TForm1::ConnectMenu() {
  connect(Menu->OpenPlain, &QAction::triggered, this, [this] { OpenInto(*Memo1); });
  connect(Menu->OpenCipher, &QAction::triggered, this, [this] { OpenInto(*Memo2); });
  for (const TWindowMenu::Box box : {TWindowMenu::Plain, TWindowMenu::Cipher, TWindowMenu::Decrypted}) {
    connect(Menu->Save[box], &QAction::triggered, this, [this, box] { SaveBox(BoxOf(box)); });
    connect(Menu->Copy[box], &QAction::triggered, this, [this, box] { CopyBox(BoxOf(box)); });
    connect(Menu->Clear[box], &QAction::triggered, this, [this, box] { ClearBox(BoxOf(box)); });
  }
  connect(Menu->SaveFocused, &QAction::triggered, this, [this] {
    QWidget* focus = QApplication::focusWidget();
    SaveBox(focus == Memo1 ? *Memo1 : focus == Memo2 ? *Memo2 : *Memo3);
  });
  connect(Menu->ClearAll, &QAction::triggered, this, &TForm1::ClearEverything);
  for (int choice = 0; choice < TWindowMenu::kForgetChoices; ++choice) {
    const std::chrono::seconds delay(TWindowMenu::ForgetSeconds[choice]);
    connect(Menu->Forget[choice], &QAction::triggered, this, [this, delay] { Clipboard->Choose(delay); });
  }
  Menu->ShowForgetting(std::chrono::duration_cast<std::chrono::seconds>(Clipboard->Delay).count());
  // The menu's item and the eye in the password box are one switch.
  connect(Menu->ShowPassword, &QAction::toggled, passwordEye_, &QAction::setChecked);
  connect(passwordEye_, &QAction::toggled, Menu->ShowPassword, &QAction::setChecked);
  connect(Menu->Manual, &QAction::triggered, this, &TForm1::ShowManual);
  connect(Menu->About, &QAction::triggered, this, &TForm1::ShowAbout);
  connect(Menu->SelfTest, &QAction::triggered, this, &TForm1::ShowSelfTest);
  connect(Menu->Quit, &QAction::triggered, this, &QWidget::close);
  for (TMemo* memo : {Memo1, Memo3}) new CopyWatch(*memo, [this, memo] { Copied(*memo); });
  connect(QApplication::clipboard(), &QClipboard::changed, this, &TForm1::SelectionChanged);
}

TMemo& TForm1::BoxOf(TWindowMenu::Box box) {
  return box == TWindowMenu::Plain ? *Memo1 : box == TWindowMenu::Cipher ? *Memo2 : *Memo3;
}

Msg TForm1::NameOf(const TMemo& memo) const {
  return &memo == Memo1 ? Msg::PlainTextName : &memo == Memo2 ? Msg::CipherTextName : Msg::DecryptedTextName;
}

// Qt's own file dialog, in the window's language, in the folder last used; the folder
// is remembered, nothing of the text.
QString TForm1::AskFile(Msg title, const TMemo& memo, bool saving) {
  QSettings settings = WindowSettings();
  QFileDialog dialog(this, WindowText(language_, title, {{"box", Text(language_, NameOf(memo))}}),
                     settings.value(kLastFolder, QDir::homePath()).toString());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString path = dialog.selectedFiles().front();
  settings.setValue(kLastFolder, QFileInfo(path).absolutePath());
  return path;
}

void TForm1::OpenInto(TMemo& memo) {
  const QString path = AskFile(Msg::OpenTitle, memo, false);
  if (!path.isEmpty()) TApplication::Guard(&memo, [&] { LoadFile(memo, path); });
}

// The box's bytes as the commands read them: in the code page, lines ended by CR LF.
// A character the code page lacks is refused before a file is asked for.
void TForm1::SaveBox(TMemo& memo) {
  std::string bytes;
  WipeOnExit wipe(bytes);
  try {
    bytes = memo.Text();
  } catch (const Exception&) {
    BeginCommand();
    return StatusLine->Show({}, {SayingError(std::current_exception())});
  }
  const QString path = AskFile(Msg::SaveTitle, memo, true);
  if (path.isEmpty()) return;
  BeginCommand();
  try {
    SaveBoxFile(path, bytes);
  } catch (const Exception&) {
    return StatusLine->Show({}, {SayingError(std::current_exception())});
  }
  const std::string file = QFileInfo(path).fileName().toStdString(), codePage = codePage_.Name();
  const long long characters = Characters(bytes, codePage_);
  const Msg box = NameOf(memo);
  StatusLine->Show([=](::Language language) {
    return WindowText(language, Msg::FileSaved,
                      {{"file", file},
                       {"characters", Count(language, Msg::CountCharacters, characters)},
                       {"box", Text(language, box)},
                       {"codepage", codePage}});
  });
}

void TForm1::CopyBox(TMemo& memo) {
  QString text = memo.toPlainText();
  QApplication::clipboard()->setText(text);
  const long long characters = std::count_if(text.begin(), text.end(), [](QChar c) { return !c.isLowSurrogate(); });
  WipeShared(text);
  const Msg box = NameOf(memo);
  const bool forgets = &memo != Memo2 && Clipboard->Delay.count() > 0;
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(Clipboard->Delay).count();
  if (&memo != Memo2) Copied(memo);
  StatusLine->Show([=](::Language language) {
    const std::string count = Count(language, Msg::CountCharacters, characters);
    if (!forgets) return WindowText(language, Msg::BoxCopiedKept, {{"box", Text(language, box)}, {"characters", count}});
    return WindowText(language, Msg::BoxCopied,
                      {{"box", Text(language, box)}, {"characters", count}, {"n", seconds}});
  });
}

void TForm1::Copied(const TMemo& memo) {
  copiedBox_ = NameOf(memo);
  Clipboard->Copied();
}

void TForm1::SelectionChanged(QClipboard::Mode mode) {
  if (mode != QClipboard::Selection) return;
  const QMimeData* held = QApplication::clipboard()->mimeData(QClipboard::Selection);
  for (const TMemo* memo : {Memo1, Memo3}) {
    if (!memo->MadeCopy(held)) continue;
    selectedBox_ = NameOf(*memo);
    Clipboard->Copied(QClipboard::Selection);
  }
}

// One undo step, so that Ctrl+Z in the box brings the text back.
void TForm1::ClearBox(TMemo& memo) {
  BeginCommand();
  memo.SetText(std::string(), nullptr, TMemo::History::OneStep);
  const Msg box = NameOf(memo);
  StatusLine->Show([box](::Language language) {
    return WindowText(language, Msg::BoxCleared, {{"box", Text(language, box)}});
  });
}

void TForm1::ClearEverything() {
  BeginCommand();
  for (TMemo* memo : {Memo1, Memo2, Memo3}) memo->SetText(std::string(), nullptr, TMemo::History::OneStep);
  QString password = Edt_Password->text();
  WipeShared(password);
  Edt_Password->clear();
  StatusLine->Show(Saying(Msg::AllCleared));
}

void TForm1::ShowManual() {
  QMessageBox::information(this, WindowText(language_, Msg::MenuManual), WindowText(language_, Msg::ManualWhere));
}

void TForm1::ShowAbout() {
  QMessageBox box(QMessageBox::Information, WindowText(language_, Msg::AboutTitle),
                  WindowText(language_, Msg::AboutText,
                             {{"version", MEMOCRYPT_VERSION},
                              {"copyright", MEMOCRYPT_DOC_DIR "/copyright"},
                              {"page", MEMOCRYPT_WEB_PAGE_PATH}}),
                  QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("AboutBox"));
  box.setIconPixmap(windowIcon().pixmap(64, 64));
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.exec();
}

// The self-test the program ran at its start, run again: each algorithm with the path
// it takes on this machine, as the tool's selftest prints them.
void TForm1::ShowSelfTest() {
  const SelfTestReport report = ReportSelfTests(language_);
  QStringList lines;
  for (const std::string& line : report.lines) lines << QString::fromStdString(line);
  const QString head =
      report.failure.empty() ? WindowText(language_, Msg::WindowSelfTestPassed) : QString::fromStdString(report.failure);
  QMessageBox box(report.failure.empty() ? QMessageBox::Information : QMessageBox::Critical,
                  WindowText(language_, Msg::SelfTestTitle), head + u'\n' + lines.join(u'\n'), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("SelfTestBox"));
  box.exec();
}
