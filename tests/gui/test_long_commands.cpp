// Commands on many lines and long texts: the line buttons append in one edit with the
// results of appending line by line, a long command shows progress, Cancel at any
// moment leaves every box as it was, and closing the window ends the program.
#include <QProgressDialog>
#include <QScrollBar>

#include <string>

#include "app/widgets/longcommand.h"
#include "tests/gui/window_test.h"

namespace {

const QString kPassphrase = QStringLiteral("비밀 pass");

// Answers every passphrase prompt, and calls onProgress once when a progress dialog
// shows. Polls from the event loop, which the commands run while they work.
class Driver {
 public:
  explicit Driver(std::function<void(QProgressDialog*)> onProgress = {}, std::function<void()> onTurn = {})
      : onProgress_(std::move(onProgress)), onTurn_(std::move(onTurn)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (onTurn_) onTurn_();
      if (auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
        // A copy of its own: the prompt wipes its edit box's buffer in place.
        prompt->findChild<QLineEdit*>()->setText(QString(kPassphrase.constData(), kPassphrase.size()));
        prompt->accept();
      }
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QProgressDialog*>(top);
        if (!dialog || !dialog->isVisible() || dialog->objectName() != LongCommand::kDialogName) continue;
        if (!progressSeen) {
          progressSeen = true;
          if (onProgress_) onProgress_(dialog);
        }
      }
    });
    timer_.start(0);
  }
  bool progressSeen = false;

 private:
  std::function<void(QProgressDialog*)> onProgress_;
  std::function<void()> onTurn_;  // every turn of the event loop
  QTimer timer_;
};

// Plain lines as a list holds them: empty ones, spaces, Hangul, NUL bytes, and one
// line long enough to be folded in the box.
std::vector<std::string> PlainLines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    switch (i % 6) {
      case 0: lines.push_back("line " + std::to_string(i)); break;
      case 1: lines.push_back(""); break;
      case 2: lines.push_back("   "); break;
      case 3: lines.push_back("줄 " + std::to_string(i)); break;
      case 4: lines.push_back(i % 12 == 4 ? std::string("\0lead", 5) : std::string("mid\0dle", 7)); break;
      default: lines.push_back(std::string(i == 5 ? 3000 : 40, 'x')); break;
    }
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

class LongCommandTest : public QObject, protected WindowFixture {
  Q_OBJECT

  static constexpr const char* kTyped = "typed";
  // The progress dialog at a command's first step, and the event loop at every one.
  static constexpr LongCommandTimings kAtOnce{.showAfterMs = 0, .eventsEveryMs = 0};

  // Every box with enough lines to take many turns of the event loop and to scroll,
  // an edit of its own to undo, and scrolled to the middle with the caret there.
  void SetBoxes() {
    VectorLines plainLines, cipher;
    plainLines.lines = PlainLines(12000);
    EncryptLines("pw", plainLines, cipher);
    const QString plain = QString::fromStdString(Joined(plainLines.lines)).remove(QChar(0));
    const QString texts[] = {plain, QString::fromStdString(Joined(cipher.lines)), plain.left(plain.size() / 3)};
    TMemo* boxes[] = {memo1, memo2, memo3};
    for (int i = 0; i < 3; ++i) {
      boxes[i]->setPlainText(texts[i]);
      boxes[i]->moveCursor(QTextCursor::End);
      Type(boxes[i], QString::fromLatin1(kTyped));
      QTextCursor middle = boxes[i]->textCursor();
      middle.setPosition(boxes[i]->document()->characterCount() / 2);
      boxes[i]->setTextCursor(middle);
      boxes[i]->verticalScrollBar()->setValue(boxes[i]->verticalScrollBar()->maximum() / 2);
      boxes[i]->horizontalScrollBar()->setValue(3);
    }
  }

  // What a cancelled command must leave as it was.
  struct BoxState {
    explicit BoxState(const TMemo* memo)
        : text(memo->toPlainText()),
          undoSteps(memo->document()->availableUndoSteps()),
          caret(memo->textCursor().position()),
          anchor(memo->textCursor().anchor()),
          top(memo->verticalScrollBar()->value()),
          left(memo->horizontalScrollBar()->value()) {}
    bool operator==(const BoxState&) const = default;
    friend char* toString(const BoxState& s) {
      return qstrdup(qPrintable(QStringLiteral("%1 characters, %2 undo steps, caret %3 anchor %4, scrolled to %5, %6")
                                    .arg(s.text.size()).arg(s.undoSteps).arg(s.caret).arg(s.anchor).arg(s.top).arg(s.left)));
    }
    QString text;
    int undoSteps, caret, anchor, top, left;
  };

 private slots:
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  // The buttons append what appending line by line through Lines.Add gives: a break
  // before the first line when the box does not end in one, empty lines, text cut at a
  // NUL; in one edit that one undo takes back.
  void lineButtonsEqualLineByLine_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("target");  // the target box's text before
    const QString folded = QString(2 * FoldedTextEdit::kFold + 7, u'Q');
    for (const char* button : {"Button3", "Button4"}) {
      QTest::addRow("%s, empty box", button) << button << "";
      QTest::addRow("%s, no break at the end", button) << button << "kept";
      QTest::addRow("%s, break at the end", button) << button << "kept\n";
      QTest::addRow("%s, ends in an empty line", button) << button << "kept\n\n";
      QTest::addRow("%s, ends in a folded line", button) << button << "a\n" + folded;
    }
  }
  void lineButtonsEqualLineByLine() {
    QFETCH(QString, button);
    QFETCH(QString, target);
    // The plain lines reach Memo1 without their NULs (a box holds none); Memo2 gets
    // cipher lines of the plain lines with their NULs, with empty lines between.
    const std::vector<std::string> plain = PlainLines(3000);
    VectorLines plainSource, cipher;
    plainSource.lines = plain;
    EncryptLines(kPassphrase.toStdString(), plainSource, cipher);
    for (std::size_t i = 0; i < cipher.lines.size(); i += 7) cipher.lines.insert(cipher.lines.begin() + i, "");

    const bool encrypt = button == "Button3";
    TMemo* source = encrypt ? memo1 : memo2;
    TMemo* into = encrypt ? memo2 : memo3;
    source->setPlainText(QString::fromStdString(encrypt ? Joined(plain) : Joined(cipher.lines)).remove(QChar(0)));
    into->setPlainText(target);

    // The reference: the same run appended line by line to a box of the same text.
    TMemo reference;
    reference.SetCodePage(form->TextCodePage());
    reference.setPlainText(target);
    const TStringsSnapshot lines(*source);
    if (encrypt)
      EncryptLines(kPassphrase.toStdString(), lines, *reference.Lines);
    else
      DecryptLines(kPassphrase.toStdString(), lines, *reference.Lines);

    const std::string before = into->Text();
    {
      Driver driver;
      Click(button.toLatin1().constData());
    }
    QCOMPARE(B(into->Text()), B(reference.Text()));
    QVERIFY(into->Text() != before);
    into->undo();
    QCOMPARE(B(into->Text()), B(before));
    into->redo();
    QCOMPARE(B(into->Text()), B(reference.Text()));
  }

  // Lines appended in pieces as small as a line each give what appending them one by
  // one gives, with and without a command's slices, and one undo takes them back.
  void appendInPiecesEqualsLineByLine_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("sliced");
    const QString folded = QString(2 * FoldedTextEdit::kFold + 7, u'Q');
    for (const bool sliced : {false, true}) {
      const char* how = sliced ? "sliced" : "one insert";
      QTest::addRow("%s, empty box", how) << "" << sliced;
      QTest::addRow("%s, no break at the end", how) << "kept" << sliced;
      QTest::addRow("%s, ends in a folded line", how) << "a\n" + folded << sliced;
    }
  }
  void appendInPiecesEqualsLineByLine() {
    QFETCH(QString, target);
    QFETCH(bool, sliced);
    const std::vector<std::string> lines = PlainLines(600);
    TMemo reference;
    reference.SetCodePage(form->TextCodePage());
    reference.setPlainText(target);
    for (const std::string& line : lines) reference.Lines->Add(line);
    memo2->setPlainText(target);
    const std::string before = memo2->Text();
    {
      TStringsAppend append(*memo2, 5);
      for (const std::string& line : lines) append.Add(line);
      if (sliced) {
        LongCommand command(*form, Msg::EncryptingLines, kAtOnce);
        append.Commit(&command);
      } else {
        append.Commit();
      }
    }
    QCOMPARE(B(memo2->Text()), B(reference.Text()));
    memo2->undo();
    QCOMPARE(B(memo2->Text()), B(before));
  }

  // A line command with nothing to append (every line empty) leaves no undo step.
  void nothingAppendedLeavesNoUndoStep() {
    memo1->setPlainText("\n\n\n");
    memo2->setPlainText("kept");
    const int steps = memo2->document()->availableUndoSteps();
    {
      Driver driver;
      Click("Button3");
    }
    QCOMPARE(memo2->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(memo2->document()->availableUndoSteps(), steps);
  }

  // Cancel in the progress dialog: no box changes, for each of the four buttons, and
  // the window takes input again.
  void cancelChangesNothing_data() {
    QTest::addColumn<QString>("button");
    for (const char* button : {"Button1", "Button2", "Button3", "Button4"}) QTest::newRow(button) << button;
  }
  void cancelChangesNothing() {
    QFETCH(QString, button);
    form->CommandTimings = kAtOnce;
    form->Edt_Password->setText("pw");
    memo1->setPlainText(QString::fromStdString(Joined(PlainLines(2000))).remove(QChar(0)));
    memo2->setPlainText("YWJj\nZGVm\n");
    memo3->setPlainText("three");
    const QString before[] = {memo1->toPlainText(), memo2->toPlainText(), memo3->toPlainText()};
    bool controlsOff = false;
    {
      Driver driver([&](QProgressDialog* dialog) {
        controlsOff = !form->Button1->isEnabled() && !memo2->isEnabled();
        dialog->findChild<QPushButton*>()->click();
      });
      Click(button.toLatin1().constData());
      QVERIFY(driver.progressSeen);
    }
    QVERIFY(controlsOff);
    QCOMPARE(memo1->toPlainText(), before[0]);
    QCOMPARE(memo2->toPlainText(), before[1]);
    QCOMPARE(memo3->toPlainText(), before[2]);
    QVERIFY(form->Button1->isEnabled() && memo2->isEnabled());
    QVERIFY(!form->Commands().Innermost());
  }

  // Cancel at any moment of a command: reading the source box, the cipher, and filling
  // the target in slices. A first run counts the turns of the event loop (every Step
  // lets it run once here) and notes the turn at which the target first changed; runs
  // cancelled at turns spread over all phases then leave every box exactly as it was:
  // its text, its undo history (the typed edit is still the one to undo) and what is
  // in view.
  void cancelAtAnyMoment_data() {
    QTest::addColumn<QString>("button");
    for (const char* button : {"Button1", "Button2", "Button3", "Button4"}) QTest::newRow(button) << button;
  }
  void cancelAtAnyMoment() {
    QFETCH(QString, button);
    form->CommandTimings = kAtOnce;
    TMemo* const target = button == "Button1" || button == "Button3" ? memo2 : memo3;
    form->Edt_Password->setText("pw");
    int turns = 0, firstChange = 0;
    {
      SetBoxes();
      const int revision = target->document()->revision();
      Driver driver([](QProgressDialog*) {}, [&] {
        ++turns;
        if (!firstChange && target->document()->revision() != revision) firstChange = turns;
      });
      Click(button.toLatin1().constData());
    }
    QVERIFY2(firstChange > 2, "the target was filled without the event loop running in between");
    int filling = 0;  // runs cancelled while the target was being filled
    for (const int cancelAt : {1, firstChange / 2, firstChange, (firstChange + turns) / 2, turns - 1}) {
      SetBoxes();
      const BoxState before[] = {BoxState(memo1), BoxState(memo2), BoxState(memo3)};
      const int revision = target->document()->revision();
      int turn = 0;
      bool cancelled = false;
      {
        // At the first turn from cancelAt on with the dialog up (not in the prompt).
        Driver driver([](QProgressDialog*) {}, [&] {
          if (cancelled || ++turn < cancelAt) return;
          for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != LongCommand::kDialogName || !top->isVisible()) continue;
            filling += target->document()->revision() != revision;
            top->findChild<QPushButton*>()->click();
            cancelled = true;
          }
        });
        Click(button.toLatin1().constData());
      }
      QVERIFY2(cancelled, qPrintable(QStringLiteral("no progress dialog at turn %1").arg(cancelAt)));
      QCOMPARE(BoxState(memo1), before[0]);
      QCOMPARE(BoxState(memo2), before[1]);
      QCOMPARE(BoxState(memo3), before[2]);
      QVERIFY(!form->Commands().Innermost());
      // The last edit before the command is still the one undo takes back.
      target->undo();
      QVERIFY(!target->toPlainText().endsWith(kTyped));
    }
    QVERIFY(filling >= 2);
  }

  // A line command cancelled while it fills its box leaves the box's redo history as
  // it was: the edit undone before the command can still be redone.
  void cancelKeepsWhatCanBeRedone_data() {
    QTest::addColumn<QString>("button");
    for (const char* button : {"Button3", "Button4"}) QTest::newRow(button) << button;
  }
  void cancelKeepsWhatCanBeRedone() {
    QFETCH(QString, button);
    form->CommandTimings = kAtOnce;
    form->Edt_Password->setText("pw");
    TMemo* const target = button == "Button3" ? memo2 : memo3;
    SetBoxes();
    target->undo();  // the typed edit, which redo brings back
    QVERIFY(target->document()->isRedoAvailable());
    const QString before = target->toPlainText();
    const int revision = target->document()->revision();
    int changedTurns = 0;
    bool cancelled = false;
    {
      Driver driver([](QProgressDialog*) {}, [&] {
        if (cancelled || target->document()->revision() == revision || ++changedTurns < 3) return;
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (top->objectName() != LongCommand::kDialogName || !top->isVisible()) continue;
          top->findChild<QPushButton*>()->click();
          cancelled = true;
        }
      });
      Click(button.toLatin1().constData());
    }
    QVERIFY(cancelled);
    QCOMPARE(target->toPlainText(), before);
    QVERIFY(target->document()->isRedoAvailable());
    target->redo();
    QVERIFY(target->toPlainText().endsWith(kTyped));
    target->undo();
    QCOMPARE(target->toPlainText(), before);
  }

  // A completed line command is one undo step, however many slices filled the box.
  void oneUndoTakesBackALineCommand() {
    form->CommandTimings.eventsEveryMs = 0;
    SetBoxes();
    const QString before = memo2->toPlainText();
    {
      Driver driver;
      Click("Button3");
    }
    QVERIFY(memo2->toPlainText().size() > before.size() + (1 << 17));  // several slices
    memo2->undo();
    QCOMPARE(memo2->toPlainText(), before);
    memo2->undo();
    QVERIFY(!memo2->toPlainText().endsWith(kTyped));
  }

  // A box filled in slices sizes its scroll range once, at the end: it scrolls as it
  // does with the same text loaded whole.
  void filledBoxScrollsAsLoaded() {
    form->CommandTimings.eventsEveryMs = 0;
    SetBoxes();
    {
      Driver driver;
      Click("Button3");
    }
    const int filled = memo2->verticalScrollBar()->maximum();
    QVERIFY(!memo2->centerOnScroll());
    memo2->setPlainText(memo2->toPlainText());
    QVERIFY(filled > 0);
    QCOMPARE(filled, memo2->verticalScrollBar()->maximum());
  }

  // The dialog shows once a command has run longer than the delay, never for a short one.
  void progressOnlyForLongCommands() {
    memo1->setPlainText("a\nfew\nlines");
    {
      Driver driver;
      Click("Button3");
      QVERIFY(!driver.progressSeen);
    }
    QCOMPARE(memo2->Lines->Count(), std::size_t{3});
    // No delay at all, so that the dialog shows at the command's first step however fast
    // the machine runs it (a delay of a few milliseconds made this depend on the load).
    form->CommandTimings = kAtOnce;
    memo1->setPlainText(QString::fromStdString(Joined(PlainLines(120000))).remove(QChar(0)));
    {
      Driver driver;
      Click("Button3");
      QVERIFY(driver.progressSeen);
    }
    QCOMPARE(memo2->Lines->Count(), std::size_t{3 + 100000});
  }

  // Closing the window while a command runs stops the command and ends the program
  // normally: while it reads, before it has written anything; while it fills the
  // target, without waiting to take back what nobody will see again.
  void closeDuringCommand_data() {
    QTest::addColumn<bool>("filling");
    QTest::newRow("reading") << false;
    QTest::newRow("filling") << true;
  }
  void closeDuringCommand() {
    QFETCH(bool, filling);
    cleanup();
    const QString lines = QString::fromStdString(Joined(PlainLines(20000))).remove(QChar(0));
    bool started = false, closed = false;
    QString cipherAtClose;
    Driver driver([](QProgressDialog*) {}, [&] {
      if (closed || !started || !Form1->Commands().Innermost()) return;
      if (filling && Form1->Memo2->document()->isEmpty()) return;
      cipherAtClose = Form1->Memo2->toPlainText();
      closed = Form1->close();
    });
    QTimer starter;
    QObject::connect(&starter, &QTimer::timeout, [&] {
      if (started || !Form1 || !Form1->isVisible()) return;
      started = true;
      Form1->CommandTimings = kAtOnce;
      Form1->Memo1->setPlainText(lines);
      Form1->Button3->click();
    });
    starter.start(0);
    QCOMPARE(MemocryptMain(), 0);
    QVERIFY(started);
    QVERIFY(closed);
    QVERIFY(Form1);
    QCOMPARE(Form1->Memo2->toPlainText(), cipherAtClose);
    QCOMPARE(Form1->Memo2->toPlainText().isEmpty(), !filling);
    QVERIFY(!Form1->Commands().Innermost());
    delete Form1;
    Form1 = nullptr;
  }
};

int main(int argc, char** argv) { return RunWindowTest<LongCommandTest>(argc, argv); }

#include "test_long_commands.moc"
