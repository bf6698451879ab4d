// The menu at the window's top right and what it does: open and save a box, copy and
// clear, show the password (in the box and in the prompt), help; and the boxes' names
// while they are empty.
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QShortcut>
#include <QToolButton>

#include <sys/stat.h>

#include "app/boxfile.h"
#include "app/platform/windowsettings.h"
#include "app/widgets/statusline.h"
#include "crypto/exception.h"
#include "formats/codepage.h"
#include "tests/gui/window_test.h"

namespace {

std::string ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return Bytes(file.readAll());
}

}  // namespace

class MenuTest : public QObject, protected WindowFixture {
  Q_OBJECT

  QTemporaryDir dir;

  QString Write(const QString& name, const std::string& bytes) { return WriteFixture(dir, name, bytes); }
  TStatusLine* Status() { return Find<TStatusLine>("StatusLine"); }
  QAction* Item(const char* name) { return Find<QAction>(name); }
  // The window active, as the desktop makes it when a dialog closes.
  void Activate() {
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
  }

 private slots:
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  // The button stands in free space right of Button2, inside the window, over no
  // designed control; F10 and the menu key open the menu; the shortcuts reach their
  // items with the menu closed; every item is named in both languages.
  void menuIsNamedAndReachable() {
    auto* button = Find<QToolButton>("MenuButton");
    QVERIFY(QRect(QPoint(), form->size()).contains(button->geometry()));
    QVERIFY(button->x() > Find<QWidget>("Button2")->geometry().right());
    for (const char* name : {"Edt_Password", "Button1", "Button2", "Memo1", "Memo2", "Memo3", "Label1"})
      QVERIFY2(!button->geometry().intersects(Find<QWidget>(name)->geometry()), name);

    QStringList keys;
    for (const QShortcut* shortcut : form->findChildren<QShortcut*>()) keys << shortcut->key().toString();
    QVERIFY(keys.contains("F10"));
    QCOMPARE(Item("OpenPlain")->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(Item("SaveFocused")->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(Item("Quit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(Item("Manual")->shortcut(), QKeySequence(Qt::Key_F1));

    QHash<QString, QString> english;
    for (const ::Language language : {Language::English, Language::Korean}) {
      form->SetLanguage(language);
      QVERIFY(!button->accessibleName().isEmpty());
      QList<QMenu*> menus = Find<QMenu>("WindowMenu")->findChildren<QMenu*>();
      menus << Find<QMenu>("WindowMenu");
      for (QMenu* menu : menus) {
        for (QAction* action : menu->actions()) {
          if (action->isSeparator()) continue;
          const QString key = action->menu() ? action->menu()->objectName() : action->objectName();
          QVERIFY2(!action->text().isEmpty(), qPrintable(key));
          if (language == Language::English) english[key] = action->text();
          else QVERIFY2(action->text() != english.value(key), qPrintable(key));
        }
      }
    }
    QCOMPARE(english.value("OpenPlain"), QString("Open into the plain text box…"));
  }

  // F10 and the menu key open the menu from a box; Ctrl+O, F1 and Ctrl+Q do what their
  // items do with the menu closed.
  void keysOpenTheMenuAndRunItems() {
    Activate();
    memo1->setFocus();
    // The platform makes the menu key a context menu of the focus widget, then a key.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), memo1->mapToGlobal(QPoint(5, 5)));
    const std::function<void()> presses[] = {[&] { QTest::keyClick(memo1, Qt::Key_F10); },
                                             [&] { QApplication::sendEvent(memo1, &menuKey); }};
    for (const std::function<void()>& press : presses) {
      QString opened;
      QTimer close;  // the menu runs its own loop until it is closed
      connect(&close, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
          opened = popup->objectName();
          popup->close();
        }
      });
      close.start(20);
      press();
      QCOMPARE(opened, QString("WindowMenu"));
    }

    {
      ModalAnswer answer(ChooseFile(Write("keys.txt", "opened by key")));
      QTest::keyClick(memo1, Qt::Key_O, Qt::ControlModifier);
      QCOMPARE(answer.count, 1);
    }
    QCOMPARE(memo1->toPlainText(), QString("opened by key"));
    Activate();
    BoxSeen manual;
    {
      ModalAnswer answer(CloseBox(manual));
      QTest::keyClick(memo1, Qt::Key_F1);
    }
    QVERIFY2(manual.text.contains("man memocrypt"), qPrintable(manual.text));
    Activate();
    QTest::keyClick(memo1, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!form->isVisible());
  }

  // Open reads through a drop's checks: a CP949 file in a UTF-8 window is refused,
  // naming CP949, and changes nothing; a file that reads is loaded as one undo step.
  // The folder is remembered; nothing of the text is.
  void openChecksAndIsOneUndoStep() {
    memo1->setPlainText("typed before");
    Through("OpenPlain", Write("old.txt", Cp949Of("옛 메모\r\n")));
    QCOMPARE(memo1->toPlainText(), QString("typed before"));
    QVERIFY(Status()->IsWarning());
    QVERIFY2(Status()->Text().contains("CP949"), qPrintable(Status()->Text()));

    // A byte-order mark says UTF-8, in a CP949 window too; the empty box takes the text whole.
    form->TextCodePage().Select("CP949");
    Through("OpenCipher", Write("mark.txt", "\xEF\xBB\xBF" "표시\r\nline"));
    QCOMPARE(memo2->toPlainText(), QString::fromUtf8("표시\nline"));
    form->TextCodePage().Select("UTF-8");
    Through("OpenPlain", Write("new.txt", "새 글\r\nnew"));
    QCOMPARE(B(memo1->Text()), B("새 글\r\nnew"));
    QVERIFY2(Status()->Text().startsWith("Loaded new.txt"), qPrintable(Status()->Text()));
    memo1->undo();
    QCOMPARE(memo1->toPlainText(), QString("typed before"));

    const QSettings settings = WindowSettings();
    QCOMPARE(settings.value("lastFolder").toString(), QFileInfo(dir.path()).absoluteFilePath());
    for (const QString& key : settings.allKeys()) QVERIFY2(!settings.value(key).toString().contains("새"), qPrintable(key));
  }

  // Save writes the box in the code page with CR LF line ends, keeps an existing file's
  // mode, and says what it wrote; Ctrl+S saves the box with the focus.
  void saveWritesTheCodePage() {
    form->TextCodePage().Select("CP949");
    memo3->setPlainText(QString::fromUtf8("첫 줄\n둘째 줄"));
    const QString path = Write("out.txt", "old contents");
    QVERIFY(chmod(QFile::encodeName(path).constData(), 0640) == 0);
    Through("SaveDecrypted", path);
    QCOMPARE(B(ReadFile(path)), B(Cp949Of("첫 줄\r\n둘째 줄")));
    struct stat s {};
    QVERIFY(stat(QFile::encodeName(path).constData(), &s) == 0);
    QCOMPARE(s.st_mode & 0777, 0640u);
    QVERIFY2(Status()->Text().contains("out.txt") && Status()->Text().contains("CP949"), qPrintable(Status()->Text()));
    QVERIFY(!Status()->IsWarning());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".out.txt").size(), 0);

    memo2->setPlainText("cipher");
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    memo2->setFocus();
    ModalAnswer answer(ChooseFile(dir.filePath("ctrl-s.txt")));
    QTest::keyClick(memo2, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(B(ReadFile(dir.filePath("ctrl-s.txt"))), B("cipher"));
  }

  // A file that cannot be written is refused with its name, and no temporary is left.
  void saveFailureLeavesNothing() {
    const QString missing = dir.filePath("no-such-folder/out.txt");
    QVERIFY_THROWS_EXCEPTION(Exception, SaveBoxFile(missing, "text"));
    QVERIFY(!QFileInfo::exists(missing));
    try {
      SaveBoxFile(dir.path(), "text");
      QFAIL("a folder was written");
    } catch (const Exception& e) {
      QVERIFY2(QString(e.what()).contains("not saved"), e.what());
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".XXXXXX").size(), 0);

    // A character the code page lacks is refused on the status line, before any file
    // dialog, and no file changes.
    form->TextCodePage().Select("CP949");
    memo3->setPlainText(QString::fromUtf8("한글 😀"));
    ModalAnswer answer([](QWidget* modal) { modal->close(); });
    Item("SaveDecrypted")->trigger();
    QCOMPARE(answer.count, 0);
    QVERIFY(Status()->IsWarning());
    QVERIFY2(Status()->Text().contains("U+1F600"), qPrintable(Status()->Text()));
  }

  // Clearing is one undo step; Clear all takes the password too.
  void clearIsUndone() {
    memo1->setPlainText("plain");
    memo3->setPlainText("decrypted");
    Item("ClearPlain")->trigger();
    QCOMPARE(memo1->toPlainText(), QString());
    memo1->undo();
    QCOMPARE(memo1->toPlainText(), QString("plain"));
    password->setText("secret");
    Item("ClearAll")->trigger();
    for (TMemo* memo : {memo1, memo2, memo3}) QCOMPARE(memo->toPlainText(), QString());
    QCOMPARE(password->text(), QString());
    memo3->undo();
    QCOMPARE(memo3->toPlainText(), QString("decrypted"));
  }

  // A copy of the plain or the decrypted text leaves the clipboard after the delay,
  // when the clipboard still holds it, and the status says so; the cipher text stays.
  void clipboardForgets() {
    QClipboard* clipboard = QApplication::clipboard();
    form->Clipboard->Delay = std::chrono::milliseconds(100);
    memo3->setPlainText("decrypted secret");
    Item("CopyDecrypted")->trigger();
    QCOMPARE(clipboard->text(), QString("decrypted secret"));
    QTRY_COMPARE(clipboard->text(), QString());
    QVERIFY2(Status()->Text().contains("Cleared the clipboard"), qPrintable(Status()->Text()));

    // Ctrl+C in the plain text box is such a copy too; what was copied since is not ours.
    memo1->setPlainText("plain");
    memo1->selectAll();
    QTest::keyClick(memo1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QString("plain"));
    clipboard->setText("copied later");
    QTest::qWait(300);
    QCOMPARE(clipboard->text(), QString("copied later"));

    // Ctrl+C with nothing selected copies nothing, and leaves another's copy alone.
    memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(memo1, Qt::Key_C, Qt::ControlModifier);
    QTest::qWait(300);
    QCOMPARE(clipboard->text(), QString("copied later"));

    memo2->setPlainText("cipher");
    Item("CopyCipher")->trigger();
    QTest::qWait(300);
    QCOMPARE(clipboard->text(), QString("cipher"));

    form->Clipboard->Delay = std::chrono::milliseconds(0);  // "never"
    Item("CopyDecrypted")->trigger();
    QTest::qWait(300);
    QCOMPARE(clipboard->text(), QString("decrypted secret"));

    // The clearing is said after a decrypt's warning, which stays.
    form->Clipboard->Delay = std::chrono::milliseconds(100);
    memo1->setPlainText("plain");
    password->setText("pw");
    Click("Button1");
    memo2->setPlainText(memo2->toPlainText() + "!!");
    Click("Button2");
    QVERIFY(Status()->IsWarning());
    const QString warned = Status()->Text();
    memo3->selectAll();
    QTest::keyClick(memo3, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(clipboard->text(), QString());
    QVERIFY(Status()->IsWarning());
    QCOMPARE(Status()->Text(), warned + ". Cleared the clipboard, which held the copied Decrypted text");

    // A copy still waiting goes when the window closes, not with a clipboard manager.
    form->Clipboard->Delay = std::chrono::seconds(30);
    Item("CopyDecrypted")->trigger();
    QVERIFY(form->close());
    QCOMPARE(clipboard->text(), QString());
  }

  // Copy and Cut in a box's own context menu are copies the clipboard forgets.
  void contextMenuCopyForgets_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("action");
    QTest::addRow("plain, Copy") << "Memo1" << "edit-copy";
    QTest::addRow("plain, Cut") << "Memo1" << "edit-cut";
    QTest::addRow("decrypted, Copy") << "Memo3" << "edit-copy";
  }
  void contextMenuCopyForgets() {
    QFETCH(QString, box);
    QFETCH(QString, action);
    auto* memo = Find<TMemo>(qPrintable(box));
    form->Clipboard->Delay = std::chrono::milliseconds(100);
    memo->setPlainText("in the box");
    memo->selectAll();
    const QPoint at = memo->viewport()->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, memo->viewport()->mapToGlobal(at));
    QApplication::sendEvent(memo->viewport(), &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    auto* item = menu->findChild<QAction*>(action);
    QVERIFY2(item && item->isEnabled(), qPrintable(action));
    item->trigger();
    menu->close();
    QCOMPARE(QApplication::clipboard()->text(), QString("in the box"));
    QTRY_COMPARE(QApplication::clipboard()->text(), QString());
  }

  // The delay is the user's choice in the menu, remembered for the next start; a
  // damaged setting falls back to 30 seconds, never to keeping copies.
  void clipboardDelayIsAChoice() {
    QCOMPARE(form->Clipboard->Delay, std::chrono::milliseconds(30000));
    QVERIFY(Item("Forget30")->isChecked());
    Item("Forget0")->trigger();
    QCOMPARE(form->Clipboard->Delay, std::chrono::milliseconds(0));
    CloseWindow();
    OpenWindow();
    QCOMPARE(form->Clipboard->Delay, std::chrono::milliseconds(0));
    QVERIFY(Item("Forget0")->isChecked() && !Item("Forget30")->isChecked());
    form->SetLanguage(Language::Korean);
    QCOMPARE(Item("Forget0")->text(), QString("지우지 않음"));
    QCOMPARE(Item("Forget60")->text(), QString("1분 뒤"));
    form->SetLanguage(Language::English);
    QCOMPARE(Item("Forget10")->text(), QString("After 10 seconds"));

    WindowSettings().setValue("clipboardSeconds", "soon");
    CloseWindow();
    OpenWindow();
    QCOMPARE(form->Clipboard->Delay, std::chrono::milliseconds(30000));
    WindowSettings().remove("clipboardSeconds");
  }

  // The eye shows the password, off at the start, one switch with the menu's item; the
  // shown password still never reaches the clipboard.
  void showPassword() {
    auto* eye = password->findChild<QAction*>("ShowSecret");
    QVERIFY(eye && !eye->isChecked());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(eye->text(), QString("Show password"));
    Item("ShowPasswordItem")->trigger();
    QVERIFY(eye->isChecked());
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QCOMPARE(eye->text(), QString("Hide password"));

    QApplication::clipboard()->setText("before");
    password->setText("secret");
    password->selectAll();
    QTest::keyClick(password, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(password, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
    QCOMPARE(password->text(), QString("secret"));
    eye->trigger();
    QVERIFY(!Item("ShowPasswordItem")->isChecked());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
  }

  // The prompt keeps its fixed English words, says under them what they ask in the
  // window's language, and has its eye, off each time.
  void promptHasItsLineAndEye_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("line");
    QTest::addRow("English") << int(Language::English) << "The passphrase of this line command";
    QTest::addRow("Korean") << int(Language::Korean) << "이번 한 줄씩 명령의 암호 문구를 입력하세요";
  }
  void promptHasItsLineAndEye() {
    QFETCH(int, language);
    QFETCH(QString, line);
    form->SetLanguage(static_cast<::Language>(language));
    memo1->setPlainText("a line");
    for (int round = 0; round < 2; ++round) {
      QString seenLine;
      bool eyeWasOff = false, shown = false;
      ModalAnswer answer([&](QWidget* modal) {
        seenLine = modal->findChild<QLabel*>("PromptLine")->text();
        auto* edit = modal->findChild<QLineEdit*>();
        auto* eye = edit->findChild<QAction*>("ShowSecret");
        eyeWasOff = !eye->isChecked() && edit->echoMode() == QLineEdit::Password;
        eye->trigger();
        shown = edit->echoMode() == QLineEdit::Normal;
        EnterPassphrase("pass")(modal);
      });
      Click("Button3");
      QCOMPARE(answer.count, 1);
      QCOMPARE(seenLine, line);
      QVERIFY(eyeWasOff);
      QVERIFY(shown);
    }
  }

  // Each empty box shows its name, in the window's language.
  void placeholders() {
    const struct {
      ::Language language;
      const char* plain;
      const char* cipher;
      const char* decrypted;
    } cases[] = {
        {Language::English, "Plain text — type or paste here", "Cipher text", "Decrypted text"},
        {Language::Korean, "평문 — 여기에 입력하거나 붙여 넣으세요", "암호문", "복호화된 텍스트"},
    };
    for (const auto& c : cases) {
      form->SetLanguage(c.language);
      QCOMPARE(memo1->placeholderText(), QString::fromUtf8(c.plain));
      QCOMPARE(memo2->placeholderText(), QString::fromUtf8(c.cipher));
      QCOMPARE(memo3->placeholderText(), QString::fromUtf8(c.decrypted));
    }
  }

  // About names the version, the licence, the manual and the page; Self-test lists
  // each algorithm with its path.
  void aboutAndSelfTest() {
    BoxSeen about, selfTest;
    {
      ModalAnswer answer(CloseBox(about));
      Item("About")->trigger();
    }
    QVERIFY2(about.text.contains("memocrypt 0.") && about.text.contains("MIT") &&
                 about.text.contains("man memocrypt") && about.text.contains("memocrypt.html"),
             qPrintable(about.text));
    {
      ModalAnswer answer(CloseBox(selfTest));
      Item("SelfTest")->trigger();
    }
    QVERIFY2(selfTest.text.contains("Rijndael: ok ("), qPrintable(selfTest.text));
    QCOMPARE(selfTest.icon, QMessageBox::Information);
  }
};

int main(int argc, char** argv) {
  // The remembered folder goes to a directory of the test's own, never the user's.
  QTemporaryDir config;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  return RunWindowTest<MenuTest>(argc, argv);
}

#include "test_menu.moc"
