// Commands on many lines and long texts: the line buttons append in one edit with the
// results of appending line by line, a long command shows progress, and Cancel or
// closing the window stops it with every box as it was.
#include <QProgressDialog>

#include <string>

#include "app/widgets/longcommand.h"
#include "tests/gui/window_test.h"

namespace {

const QString kPassphrase = QStringLiteral("비밀 pass");

// Answers every passphrase prompt, and calls onProgress once when a progress dialog
// shows. Polls from the event loop, which the commands run while they work.
class Driver {
 public:
  explicit Driver(std::function<void(QProgressDialog*)> onProgress = {}) : onProgress_(std::move(onProgress)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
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

 private slots:
  void init() {
    LongCommand::showAfterMs = 500;
    LongCommand::eventsEveryMs = 25;
    OpenWindow();
  }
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

  // Cancel in the progress dialog: no box changes, for each of the four buttons, and
  // the window takes input again.
  void cancelChangesNothing_data() {
    QTest::addColumn<QString>("button");
    for (const char* button : {"Button1", "Button2", "Button3", "Button4"}) QTest::newRow(button) << button;
  }
  void cancelChangesNothing() {
    QFETCH(QString, button);
    LongCommand::showAfterMs = 0;
    LongCommand::eventsEveryMs = 0;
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
    QVERIFY(!LongCommand::Running(form));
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
    LongCommand::showAfterMs = 0;
    LongCommand::eventsEveryMs = 0;
    memo1->setPlainText(QString::fromStdString(Joined(PlainLines(120000))).remove(QChar(0)));
    {
      Driver driver;
      Click("Button3");
      QVERIFY(driver.progressSeen);
    }
    QCOMPARE(memo2->Lines->Count(), std::size_t{3 + 100000});
  }

  // Closing the window while a command runs stops the command, writes nothing, and
  // ends the program normally.
  void closeDuringCommand() {
    cleanup();
    LongCommand::showAfterMs = 0;
    LongCommand::eventsEveryMs = 0;
    const QString lines = QString::fromStdString(Joined(PlainLines(2000))).remove(QChar(0));
    bool started = false, closed = false;
    QString cipherAtClose;
    Driver driver([&](QProgressDialog*) {
      cipherAtClose = Form1->Memo2->toPlainText();
      closed = Form1->close();
    });
    QTimer starter;
    QObject::connect(&starter, &QTimer::timeout, [&] {
      if (started || !Form1 || !Form1->isVisible()) return;
      started = true;
      Form1->Memo1->setPlainText(lines);
      Form1->Button3->click();
    });
    starter.start(0);
    QCOMPARE(MemocryptMain(), 0);
    QVERIFY(started);
    QVERIFY(closed);
    QVERIFY(Form1);
    QCOMPARE(Form1->Memo2->toPlainText(), cipherAtClose);
    QVERIFY(Form1->Memo2->toPlainText().isEmpty());
    QVERIFY(!LongCommand::Running(Form1));
    delete Form1;
    Form1 = nullptr;
  }
};

int main(int argc, char** argv) { return RunWindowTest<LongCommandTest>(argc, argv); }

#include "test_long_commands.moc"
