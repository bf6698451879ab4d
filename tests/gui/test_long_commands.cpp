// Commands on many lines and long texts: the line buttons append in one edit with the
// results of appending line by line, a long command shows progress, and Cancel or
// closing the window stops it with every box as it was.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <string>
#include <vector>

#include "application.h"
#include "controls.h"
#include "lines.h"
#include "longcommand.h"
#include "memocryptmain.h"
#include "tmemo.h"
#include "unit1.h"
#include "windowcodepage.h"

namespace {

QByteArray B(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

struct VectorLines : TextLines {
  std::size_t Count() const override { return lines.size(); }
  std::string Get(std::size_t index) const override { return lines.at(index); }
  void Add(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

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

class LongCommandTest : public QObject {
  Q_OBJECT

 private:
  TForm1* form = nullptr;

  TMemo* Memo(const char* name) { return form->findChild<TMemo*>(QString::fromLatin1(name)); }
  void Click(const char* name) { QTest::mouseClick(form->findChild<TButton*>(QString::fromLatin1(name)), Qt::LeftButton); }

 private slots:
  void init() {
    windowcodepage::Select("UTF-8");
    LongCommand::showAfterMs = 500;
    LongCommand::eventsEveryMs = 25;
    form = new TForm1(Application);
    form->show();
  }
  void cleanup() {
    delete form;
    form = nullptr;
  }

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
    TMemo* source = Memo(encrypt ? "Memo1" : "Memo2");
    TMemo* into = Memo(encrypt ? "Memo2" : "Memo3");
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
    Memo("Memo1")->setPlainText(QString::fromStdString(Joined(PlainLines(2000))).remove(QChar(0)));
    Memo("Memo2")->setPlainText("YWJj\nZGVm\n");
    Memo("Memo3")->setPlainText("three");
    const QString before[] = {Memo("Memo1")->toPlainText(), Memo("Memo2")->toPlainText(), Memo("Memo3")->toPlainText()};
    bool controlsOff = false;
    {
      Driver driver([&](QProgressDialog* dialog) {
        controlsOff = !form->Button1->isEnabled() && !Memo("Memo2")->isEnabled();
        dialog->findChild<QPushButton*>()->click();
      });
      Click(button.toLatin1().constData());
      QVERIFY(driver.progressSeen);
    }
    QVERIFY(controlsOff);
    QCOMPARE(Memo("Memo1")->toPlainText(), before[0]);
    QCOMPARE(Memo("Memo2")->toPlainText(), before[1]);
    QCOMPARE(Memo("Memo3")->toPlainText(), before[2]);
    QVERIFY(form->Button1->isEnabled() && Memo("Memo2")->isEnabled());
    QVERIFY(!LongCommand::Running(form));
  }

  // The dialog shows once a command has run longer than the delay, never for a short one.
  void progressOnlyForLongCommands() {
    Memo("Memo1")->setPlainText("a\nfew\nlines");
    {
      Driver driver;
      Click("Button3");
      QVERIFY(!driver.progressSeen);
    }
    QCOMPARE(Memo("Memo2")->Lines->Count(), std::size_t{3});
    // No delay at all, so that the dialog shows at the command's first step however fast
    // the machine runs it (a delay of a few milliseconds made this depend on the load).
    LongCommand::showAfterMs = 0;
    LongCommand::eventsEveryMs = 0;
    Memo("Memo1")->setPlainText(QString::fromStdString(Joined(PlainLines(120000))).remove(QChar(0)));
    {
      Driver driver;
      Click("Button3");
      QVERIFY(driver.progressSeen);
    }
    QCOMPARE(Memo("Memo2")->Lines->Count(), std::size_t{3 + 100000});
  }

  // Closing the window while a command runs stops the command, writes nothing, and
  // ends the program normally.
  void closeDuringCommand() {
    cleanup();
    LongCommand::showAfterMs = 0;
    LongCommand::eventsEveryMs = 0;
    const QString lines = QString::fromStdString(Joined(PlainLines(2000))).remove(QChar(0));
    bool started = false, closed = false;
    QString memo2;
    Driver driver([&](QProgressDialog*) {
      memo2 = Form1->Memo2->toPlainText();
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
    QCOMPARE(Form1->Memo2->toPlainText(), memo2);
    QVERIFY(Form1->Memo2->toPlainText().isEmpty());
    QVERIFY(!LongCommand::Running(Form1));
    delete Form1;
    Form1 = nullptr;
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  application.Initialize();
  LongCommandTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_long_commands.moc"
