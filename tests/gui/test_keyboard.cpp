// The window from the keyboard alone: buttons act on Enter, Return and Space, Enter in
// the password box does nothing, the focused control always shows it, and word moves
// in a folded line behave as in the same line unfolded.
#include <QPlainTextEdit>
#include <QSignalSpy>

#include "tests/gui/window_test.h"

namespace {

// Words of one to eleven letters, Hangul among them, so that folds cut some words and
// fall between others.
QString Words(int n) {
  QString text;
  for (int i = 0; text.size() < n; ++i) {
    text += QString(1 + i % 11, QChar(char16_t((i % 5 == 2 ? u'가' : u'a') + i % 26)));
    text += i % 4 == 3 ? QStringLiteral(", ") : QStringLiteral(" ");
  }
  return text.left(n);
}

// Caret and anchor as offsets of the joined text.
QPair<int, int> Caret(const TMemo* memo) {
  const QTextCursor c = memo->textCursor();
  return {memo->JoinedOffset(c.position()), memo->JoinedOffset(c.anchor())};
}

}  // namespace

class KeyboardTest : public QObject, protected WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    OpenWindow();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
  }
  void cleanup() { CloseWindow(); }

  // Each key clicks each focused button once, when let go; the prompts the line buttons
  // open are cancelled.
  void buttonKeys_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    for (const char* button : {"Button1", "Button2", "Button3", "Button4"}) {
      QTest::addRow("%s Return", button) << button << int(Qt::Key_Return) << int(Qt::NoModifier);
      QTest::addRow("%s Enter", button) << button << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
      QTest::addRow("%s Space", button) << button << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
  }
  void buttonKeys() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    memo2->setPlainText("");  // Button2 decrypts nothing: no error box
    auto* target = Find<TButton>(button.toLatin1().constData());
    QSignalSpy clicked(target, &QPushButton::clicked);
    ModalAnswer cancel([](QWidget* modal) { modal->close(); });
    target->setFocus();
    // Held down, the key repeats; the click comes once, when it is let go.
    QTest::keyPress(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    for (int repeat = 0; repeat < 3; ++repeat) {
      QKeyEvent again(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), true);
      QApplication::sendEvent(target, &again);
    }
    QCOMPARE(clicked.count(), 0);
    QTest::keyRelease(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicked.count(), 1);
  }

  // A key held on a line button clicks it once, when let go at last (above); a prompt it
  // opens before then gets the key's repeats, which neither confirm it nor type into it.
  // A fresh Return then confirms what was typed.
  void heldKeyDoesNotConfirmPrompt_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << "\r";
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r";
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << " ";
  }
  void heldKeyDoesNotConfirmPrompt() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    memo1->setPlainText("line");
    memo2->setPlainText("");
    auto* button = Find<TButton>("Button3");
    bool openAfterRepeats = false;
    QString typedByRepeats;
    ModalAnswer answer([&](QWidget* modal) {
      auto* edit = modal->findChild<QLineEdit*>();
      for (int repeat = 0; repeat < 5; ++repeat) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text, true);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), text, true);
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
      }
      openAfterRepeats = modal->isVisible();
      typedByRepeats = QString(edit->text().constData(), edit->text().size());
      Type(edit, "pass");
      QTest::keyClick(edit, Qt::Key_Return);
    });
    button->setFocus();
    QTest::keyPress(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyRelease(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(answer.count, 1);
    QVERIFY(openAfterRepeats);
    QCOMPARE(typedByRepeats, QString());
    VectorLines source, expected;
    source.Add("line");
    EncryptLines("pass", source, expected);
    QCOMPARE(L(LinesOf(*memo2)), L(expected));
  }

  // Enter in the password box clicks no button: there is no default button.
  void enterInPasswordDoesNothing() {
    password->setFocus();
    QList<QSignalSpy*> spies;
    for (const char* button : {"Button1", "Button2", "Button3", "Button4"})
      spies << new QSignalSpy(Find<TButton>(button), &QPushButton::clicked);
    QTest::keyClick(password, Qt::Key_Return);
    QTest::keyClick(password, Qt::Key_Enter, Qt::KeypadModifier);
    for (QSignalSpy* spy : spies) QCOMPARE(spy->count(), 0);
    QVERIFY(memo2->toPlainText().isEmpty());
    qDeleteAll(spies);
  }

  // Every tab stop looks different with the focus than without it, however it got the
  // focus (a click gives no keyboard focus change).
  void focusVisible() {
    for (const char* name : {"Memo1", "Memo2", "Memo3", "Edt_Password", "Button1", "Button2", "Button3", "Button4"}) {
      QWidget* control = Find<QWidget>(name);
      Find<QWidget>(control == Find<QWidget>("Memo3") ? "Memo1" : "Memo3")->setFocus(Qt::MouseFocusReason);
      const QImage without = control->grab().toImage();
      control->setFocus(Qt::MouseFocusReason);
      QVERIFY(control->hasFocus());
      QVERIFY2(control->grab().toImage() != without, name);
    }
  }

  // Home, End and the word keys on a folded line do what they do on the same line held
  // whole by Qt's own editor: same caret, same selection, same text.
  void wordMovesOnFoldedLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("at");      // offset in the line
    QTest::addColumn<bool>("later");  // at a fold: the caret at the start of the next piece
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const QString words = Words(3 * kFold), word(3 * kFold, u'w');
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, none = Qt::NoModifier;
    struct {
      const char* name;
      Qt::Key key;
      int modifiers;
    } const keys[] = {
        {"Home", Qt::Key_Home, none},
        {"End", Qt::Key_End, none},
        {"Shift+Home", Qt::Key_Home, shift},
        {"Shift+End", Qt::Key_End, shift},
        {"Ctrl+Right", Qt::Key_Right, ctrl},
        {"Ctrl+Left", Qt::Key_Left, ctrl},
        {"Ctrl+Shift+Right", Qt::Key_Right, ctrl | shift},
        {"Ctrl+Shift+Left", Qt::Key_Left, ctrl | shift},
        {"Ctrl+Backspace", Qt::Key_Backspace, ctrl},
        {"Ctrl+Delete", Qt::Key_Delete, ctrl},
    };
    const struct {
      const char* name;
      int at;
      bool later;
    } places[] = {
        {"before a fold", kFold - 3, false},  {"after a fold", kFold + 2, false},
        {"end of a piece", kFold, false},      {"start of a piece", kFold, true},
        {"in the last piece", 2 * kFold + 40, false},
    };
    for (const auto& k : keys) {
      for (const auto& p : places) QTest::addRow("%s, words, %s", k.name, p.name) << words << p.at << p.later << int(k.key) << k.modifiers;
      QTest::addRow("%s, one long word", k.name) << word << kFold + 5 << false << int(k.key) << k.modifiers;
    }
    // At the edges of the line the keys go on to the lines before and after.
    QTest::newRow("Ctrl+Right at the end of the line") << words << 3 * kFold << false << int(Qt::Key_Right) << ctrl;
    QTest::newRow("Ctrl+Left at the start of the line") << words << 0 << false << int(Qt::Key_Left) << ctrl;
  }
  void wordMovesOnFoldedLine() {
    QFETCH(QString, line);
    QFETCH(int, at);
    QFETCH(bool, later);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    const QString text = "top line\n" + line + "\nend";
    const int start = 9 + at;
    TMemo* memo = memo1;
    memo->setPlainText(text);
    QVERIFY(memo->document()->blockCount() > 3);  // the line is folded
    QTextCursor caret = memo->textCursor();
    caret.setPosition(DocumentPosition(memo, start, later));
    memo->setTextCursor(caret);
    memo->setFocus();

    QPlainTextEdit whole;
    whole.setLineWrapMode(QPlainTextEdit::NoWrap);
    whole.setPlainText(text);
    QCOMPARE(whole.document()->blockCount(), 3);
    QTextCursor wholeCaret = whole.textCursor();
    wholeCaret.setPosition(start);
    whole.setTextCursor(wholeCaret);

    QTest::keyClick(memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClick(&whole, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(memo->toPlainText(), whole.toPlainText());
    QCOMPARE(Caret(memo), qMakePair(whole.textCursor().position(), whole.textCursor().anchor()));
    QVERIFY(memo->document()->blockCount() > 3);
    // A word delete is one undo step.
    memo->undo();
    whole.undo();
    QCOMPARE(memo->toPlainText(), whole.toPlainText());
  }
};

int main(int argc, char** argv) { return RunWindowTest<KeyboardTest>(argc, argv); }

#include "test_keyboard.moc"
