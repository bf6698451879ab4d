// The main window driven as a person would: typing into the boxes, clicking the
// buttons, answering the passphrase prompt and the error boxes. Expected cipher texts
// come from the window-free command functions, which their own tests hold to OpenSSL.
#include <QLabel>

#include "tests/gui/window_test.h"

class WindowTest : public QObject, protected WindowFixture {
  Q_OBJECT

 private slots:
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  void wholeTextButtons_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QByteArray>("bytes");  // what Memo1's text is to the commands
    QTest::newRow("empty") << "" << "pw" << QByteArray();
    QTest::newRow("short, empty password") << "abc" << "" << QByteArray("abc");
    QTest::newRow("lines joined by CR LF") << "ab\ncd\n" << "pw" << QByteArray("ab\r\ncd\r\n");
    QTest::newRow("one block") << "0123456789abcdef" << "pw" << QByteArray("0123456789abcdef");
    QTest::newRow("hangul text and password") << "안녕\n하세요, 세계" << "비밀 번호"
                                              << QString("안녕\r\n하세요, 세계").toUtf8();
  }
  void wholeTextButtons() {
    QFETCH(QString, typed);
    QFETCH(QString, pass);
    QFETCH(QByteArray, bytes);
    SetMemo(memo1, "");
    Type(memo1, typed);
    Type(password, pass);
    QCOMPARE(password->text(), pass);
    QCOMPARE(B(memo1->Text()), bytes);

    TMC_rijndael reference;
    const std::string expected = EncryptWholeText(reference, Bytes(bytes), Utf8(pass));
    SetMemo(memo2, "stale\nlines");
    Click("Button1");
    Click("Button1");  // replaces, never accumulates
    QCOMPARE(B(memo2->Text()), B(expected));
    QCOMPARE(B(memo1->Text()), bytes);

    SetMemo(memo3, "old");
    Click("Button2");
    QCOMPARE(B(memo3->Text()), bytes);
    QCOMPARE(memo3->toPlainText(), memo1->toPlainText());
  }


  void lineButtons() {
    SetMemo(memo1, "");
    Type(memo1, "first\n\n   \n둘째 줄\n\n\nlast\n\n");
    SetMemo(memo2, "kept");  // no line break at its end
    const VectorLines plain = LinesOf(*memo1);
    QCOMPARE(L(plain), (QByteArrayList{"first", "", "   ", QString("둘째 줄").toUtf8(), "", "", "last", ""}));

    VectorLines expected;
    expected.Add("kept");
    EncryptLines(Utf8("비밀 pass"), plain, expected);
    {
      QString title, label;
      QLineEdit::EchoMode echo = QLineEdit::Normal;
      bool okIsDefault = false;
      ModalAnswer answer([&](QWidget* modal) {
        title = modal->windowTitle();
        label = static_cast<QInputDialog*>(modal)->labelText();
        echo = modal->findChild<QLineEdit*>()->echoMode();
        auto* buttons = modal->findChild<QDialogButtonBox*>();
        okIsDefault = buttons->button(QDialogButtonBox::Ok)->isDefault();
        EnterPassphrase("비밀 pass")(modal);
      });
      Click("Button3");
      QCOMPARE(answer.count, 1);
      QCOMPARE(title, QString("Passphrase"));
      QCOMPARE(label, QString("Enter passphrase"));
      QCOMPARE(echo, QLineEdit::Password);
      QVERIFY(okIsDefault);
    }
    QCOMPARE(L(LinesOf(*memo2)), L(expected));
    QVERIFY(memo2->Text().starts_with("kept\r\n"));

    // A second run appends again, from a fresh key: the same lines once more.
    {
      ModalAnswer answer(EnterPassphrase("비밀 pass"));
      Click("Button3");
    }
    QCOMPARE(memo2->Lines->Count(), 1 + 2 * (expected.lines.size() - 1));

    // One run decrypts to the non-empty lines, appended after Memo3's own.
    SetMemo(memo2, "");
    SetMemo(memo3, "old\n");
    {
      ModalAnswer answer(EnterPassphrase("비밀 pass"));
      Click("Button3");
    }
    {
      ModalAnswer answer(EnterPassphrase("비밀 pass"));
      Click("Button4");
    }
    QCOMPARE(B(memo3->Text()), "old\r\nfirst\r\n   \r\n" + QString("둘째 줄").toUtf8() + "\r\nlast\r\n");
  }


  void cancelChangesNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("way");  // 0 Escape, 1 Cancel button, 2 close box
    for (const char* button : {"Button3", "Button4"})
      for (int way : {0, 1, 2})
        QTest::addRow("%s, %s", button, way == 0 ? "Escape" : way == 1 ? "Cancel" : "close box")
            << QString(button) << way;
  }
  void cancelChangesNothing() {
    QFETCH(QString, button);
    QFETCH(int, way);
    SetMemo(memo2, "YWJj\nZGVm");
    SetMemo(memo3, "three");
    const QString before[] = {memo1->toPlainText(), memo2->toPlainText(), memo3->toPlainText()};
    ModalAnswer answer([way](QWidget* modal) {
      Type(modal->findChild<QLineEdit*>(), "typed, then dropped");
      if (way == 0) QTest::keyClick(modal, Qt::Key_Escape);
      if (way == 1) modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
      if (way == 2) modal->close();
    });
    Click(button.toLatin1().constData());
    QCOMPARE(answer.count, 1);
    QCOMPARE(memo1->toPlainText(), before[0]);
    QCOMPARE(memo2->toPlainText(), before[1]);
    QCOMPARE(memo3->toPlainText(), before[2]);
    QVERIFY(!QApplication::activeModalWidget());
  }


  // The prompt takes at most 255 bytes of the code page, not 255 UTF-16 units: what is
  // typed or pasted past them is cut at the last whole character that fits, a note
  // says so until the value fits again, and OK encrypts under what was kept.
  void passphraseCutToByteLimit_data() {
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("typed");   // one key event per character
    QTest::addColumn<int>("left");        // Left presses before the paste
    QTest::addColumn<QString>("pasted");  // by Ctrl+V
    QTest::addColumn<QString>("kept");
    const QString a = "a", han = "한", emoji = "😀";
    QTest::newRow("typed ASCII") << "UTF-8" << a.repeated(300) << 0 << "" << a.repeated(255);
    QTest::newRow("typed Hangul, 3 bytes in UTF-8") << "UTF-8" << han.repeated(300) << 0 << "" << han.repeated(85);
    QTest::newRow("typed Hangul, 2 bytes in CP949") << "CP949" << han.repeated(300) << 0 << "" << han.repeated(127);
    // 301 bytes: another Hangul would make 256.
    QTest::newRow("pasted, UTF-8") << "UTF-8" << "" << 0 << a + han.repeated(100) << a + han.repeated(84);
    QTest::newRow("pasted surrogate pairs, UTF-8") << "UTF-8" << "" << 0 << emoji.repeated(75) << emoji.repeated(63);
    QTest::newRow("pasted, CP949") << "CP949" << "" << 0 << han.repeated(150) << han.repeated(127);
    QTest::newRow("pasted between typed characters, CP949")
        << "CP949" << "ab" << 1 << han.repeated(150) << a + han.repeated(126) + "b";
  }
  void passphraseCutToByteLimit() {
    QFETCH(QString, codePage);
    QFETCH(QString, typed);
    QFETCH(int, left);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    form->TextCodePage().Select(codePage.toStdString());
    SetMemo(memo1, "x");
    SetMemo(memo2, "");
    QApplication::clipboard()->setText(pasted);
    // The last character put in: one more of it fits after a Backspace, and no more.
    const QString character = (pasted.isEmpty() ? typed : pasted).right(pasted.startsWith(u"😀") ? 2 : 1);
    struct Seen {
      QString text;
      bool noteShown = false, okEnabled = false;
      QString description;
    };
    Seen cut, shorter, refilled, again;
    QString confirmed, shared;
    ModalAnswer answer([&](QWidget* modal) {
      auto* edit = modal->findChild<QLineEdit*>();
      auto* note = modal->findChild<QLabel*>("CutNote");
      auto* ok = modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
      auto seen = [&] {
        return Seen{QString(edit->text().constData(), edit->text().size()), note && note->isVisible(), ok->isEnabled(),
                    edit->accessibleDescription()};
      };
      for (QChar c : typed) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
      for (int i = 0; i < left; ++i) QTest::keyClick(edit, Qt::Key_Left);
      if (!pasted.isEmpty()) QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
      cut = seen();
      QTest::keyClick(edit, Qt::Key_Backspace);
      shorter = seen();
      QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, character, Qt::NoModifier);
      refilled = seen();
      QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, character, Qt::NoModifier);
      again = seen();
      shared = edit->text();  // shares the edit box's buffer
      confirmed = QString(shared.constData(), shared.size());
      QTest::keyClick(edit, Qt::Key_Return);
    });
    Click("Button3");
    QCOMPARE(answer.count, 1);
    QCOMPARE(cut.text, kept);
    QVERIFY(cut.noteShown);
    QVERIFY(cut.okEnabled);
    QCOMPARE(cut.description, QString("Enter passphrase. Cut to 255 bytes"));
    QVERIFY(!shorter.noteShown);
    QCOMPARE(shorter.description, QString("Enter passphrase"));
    QCOMPARE(refilled.text, kept);  // fits: nothing cut, no note
    QVERIFY(!refilled.noteShown);
    QCOMPARE(again.text, kept);
    QVERIFY(again.noteShown);
    QCOMPARE(confirmed, kept);
    // The prompt wiped its edit box's buffer before the dialog went.
    QVERIFY(std::all_of(shared.cbegin(), shared.cend(), [](QChar c) { return c.isNull(); }));
    VectorLines source, expected;
    source.Add("x");
    EncryptLines(form->TextCodePage().ToBytes(kept), source, expected);
    QCOMPARE(L(LinesOf(*memo2)), L(expected));
    QVERIFY(!Find<TStatusLine>("StatusLine")->IsWarning());
  }


  // A character the code page lacks fails the command with a box naming it (or, in a
  // secret, naming only the secret), and no box changes; afterwards the window works.
  void codePageFailureChangesNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("where");  // the box that holds the character
    QTest::addColumn<QString>("shown");
    const QString named = "The character \u201C한\u201D (U+D55C) cannot be represented in the code page ISO-8859-1.";
    QTest::newRow("whole text") << "Button1" << "Memo1" << named;
    QTest::newRow("whole text decrypt") << "Button2" << "Memo2" << named;
    QTest::newRow("line by line, third line") << "Button3" << "Memo1" << named;
    QTest::newRow("line by line decrypt") << "Button4" << "Memo2" << named;
    QTest::newRow("password") << "Button1" << "Edt_Password"
                              << "The password holds a character that cannot be represented in the code page ISO-8859-1.";
    QTest::newRow("passphrase") << "Button3" << "prompt"
                                << "The passphrase holds a character that cannot be represented in the code page ISO-8859-1.";
  }
  void codePageFailureChangesNothing() {
    QFETCH(QString, button);
    QFETCH(QString, where);
    QFETCH(QString, shown);
    form->TextCodePage().Select("ISO-8859-1");
    SetMemo(memo1, "caf\u00e9\n\nline");
    SetMemo(memo2, "YWJj\nZGVm");
    SetMemo(memo3, "three");
    if (where == "Edt_Password") Type(password, "pass한");
    if (where == "Memo1") SetMemo(memo1, "caf\u00e9\n\nline 한\nmore");
    if (where == "Memo2") SetMemo(memo2, "YWJj\nZGVm한");
    const QString before[] = {memo1->toPlainText(), memo2->toPlainText(), memo3->toPlainText()};

    BoxSeen seen;
    {
      const auto closeBox = CloseBox(seen);
      ModalAnswer answer([&](QWidget* modal) {
        if (qobject_cast<QInputDialog*>(modal))
          EnterPassphrase("pass한")(modal);
        else
          closeBox(modal);
      });
      Click(button.toLatin1().constData());
      // The box alone: a bad character in a box stops the command before its prompt.
      QCOMPARE(answer.count, where == "prompt" ? 2 : 1);
    }
    QCOMPARE(seen.text, shown);
    QCOMPARE(seen.title, Application->Title);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, qsizetype{1});
    QCOMPARE(memo1->toPlainText(), before[0]);
    QCOMPARE(memo2->toPlainText(), before[1]);
    QCOMPARE(memo3->toPlainText(), before[2]);

    // Still usable: the same command with the text mended.
    SetMemo(memo1, "caf\u00e9");
    SetMemo(memo2, "");
    password->clear();
    Click("Button1");
    TMC_rijndael reference;
    QCOMPARE(B(memo2->Text()), B(EncryptWholeText(reference, "caf\xe9", "")));
  }


  // The whole-text buttons on a megabyte memo give exactly what the command functions
  // give; the Base64 line shows in pieces, copies whole and decrypts after a paste.
  void wholeTextButtonsOnLongText() {
    const QString note = "오늘의 메모: 다음 주까지 초안을 보낼 것.\nMeeting notes: draft due Monday.\n\n";
    QString text;
    while (text.toUtf8().size() < (1 << 20)) text += note;
    memo1->SetText(Utf8(text));
    password->setText("비밀 pass");
    TMC_rijndael reference;
    const std::string expected = EncryptWholeText(reference, memo1->Text(), Utf8("비밀 pass"));
    Click("Button1");
    QCOMPARE(B(memo2->Text()), B(expected));
    QCOMPARE(memo2->Lines->Count(), std::size_t{1});
    QVERIFY(memo2->document()->blockCount() > 1000);
    QVERIFY(LongestBlock(memo2) <= kFold);
    memo2->viewport()->repaint();  // the fold marks drawn

    memo2->selectAll();
    memo2->copy();
    QCOMPARE(QApplication::clipboard()->text().toStdString(), expected);
    memo2->SetText("");
    memo2->paste();
    Click("Button2");
    QCOMPARE(B(memo3->Text()), B(memo1->Text()));
  }


  void tabOrder() {
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    memo1->setFocus();
    const char* order[] = {"Memo2", "Memo3", "Edt_Password", "Button1", "Button2", "Button3", "Button4", "CodePage", "Language",
                           "TextFormat", "Memo1"};
    for (const char* name : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), QString(name));
    }
    QVERIFY(memo1->toPlainText().count(u'\t') == 0);  // Tab moved the focus, typed nothing
  }


  // Every control sits where it was designed, before and after resizing the window.
  void layout() {
    const struct {
      const char* name;
      QRect rect;
    } designed[] = {
        {"Label1", {75, 27, 45, 13}},    {"Edt_Password", {129, 24, 121, 21}}, {"Button1", {304, 24, 161, 25}},
        {"Button2", {568, 24, 161, 25}}, {"Memo1", {72, 64, 257, 409}},       {"Memo2", {336, 64, 257, 409}},
        {"Memo3", {600, 64, 257, 409}},  {"Button3", {304, 492, 161, 25}},    {"Button4", {576, 492, 161, 25}},
        {"Label2", {288, 552, 529, 13}},
    };
    QCOMPARE(form->size(), QSize(916, 635));
    QCOMPARE(form->windowTitle(), QString("Form1"));
    for (const QSize size : {QSize(916, 635), QSize(400, 300), QSize(1400, 1000)}) {
      form->resize(size);
      QApplication::processEvents();
      for (const auto& d : designed) {
        const QRect r = Find<QWidget>(d.name)->geometry();
        // A label only ever widens to its caption.
        const bool label = QByteArray(d.name).startsWith("Label");
        QCOMPARE(r.topLeft(), d.rect.topLeft());
        QCOMPARE(r.height(), d.rect.height());
        if (label) QVERIFY(r.width() >= d.rect.width());
        else QCOMPARE(r.width(), d.rect.width());
      }
    }
    // The captions fit: the password label ends before its box, the note within its width.
    QVERIFY(Find<QWidget>("Label1")->geometry().right() < password->x());
    QVERIFY(Find<QLabel>("Label2")->sizeHint().width() <= 529);
    // The sample text: 32 lines, 14 of them the note.
    const VectorLines sample = LinesOf(*memo1);
    QCOMPARE(sample.lines.size(), std::size_t{32});
    QCOMPARE(std::count_if(sample.lines.begin(), sample.lines.end(), [](const std::string& l) { return !l.empty(); }), std::ptrdiff_t{14});
  }

};

int main(int argc, char** argv) { return RunWindowTest<WindowTest>(argc, argv); }

#include "test_window.moc"
