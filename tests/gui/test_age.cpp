// age in the window: Button2 reads what Debian's age writes, out of a pasted mail, and
// age reads what Button1 writes in age; an old CP949 text moves to age in one action,
// which the tool reads and one undo takes back; the verdicts on a bad text leave Memo3
// as it was; Cancel at any moment of an age command leaves every box as it was; the
// format choice is remembered.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QProgressDialog>
#include <QSettings>

#include <array>
#include <climits>
#include <string>

#include "app/widgets/longcommand.h"
#include "app/widgets/statusline.h"
#include "formats/agetext.h"
#include "tests/gui/window_test.h"

namespace {

constexpr char kAge[] = "/usr/bin/age";
const QString kPassphrase = QStringLiteral("비밀 문구 pass");
// The work factor of the texts the tests make: the key derivation takes milliseconds.
constexpr unsigned kLowFactor = 10;

// Runs age on a pseudo-terminal of its own, which it opens for the passphrase (it
// reads one from nowhere else), answering every prompt with passphrase. Its exit status.
int RunAge(const std::vector<std::string>& args, const QString& passphrase) {
  std::vector<char*> argv{const_cast<char*>(kAge)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const QByteArray answer = passphrase.toUtf8() + '\n';
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    execv(kAge, argv.data());
    _exit(127);
  }
  if (child < 0) qFatal("forkpty failed");
  QByteArray seen;
  qsizetype answered = 0;
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 30000) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;  // the terminal closes with the child
    seen.append(buffer, n);
    for (; seen.toLower().count("passphrase") > answered; ++answered) (void)!write(terminal, answer.data(), answer.size());
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) qWarning("age said: %s", seen.constData());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// memocrypt-cli decrypt of input under passphrase: its standard output.
QByteArray ToolDecrypt(const QByteArray& input, const QString& passphrase) {
  QProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MC_PASSWORD", passphrase);
  env.insert("MEMOCRYPT_LANGUAGE", "en");
  tool.setProcessEnvironment(env);
  tool.start(QStringLiteral(MEMOCRYPT_CLI), {"decrypt", "--password-env", "MC_PASSWORD", "-q"});
  tool.write(input);
  tool.closeWriteChannel();
  if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
    qWarning("memocrypt-cli failed: %s", tool.readAllStandardError().constData());
  return tool.readAllStandardOutput();
}

// The age text of plain at the low work factor.
QString AgeText(const std::string& plain, const QString& passphrase) {
  return QString::fromStdString(EncryptText(kAgeFormat, plain, Utf8(passphrase), {.workFactor = kLowFactor}));
}

// The armor with the binary text changed by change, armored again as the format does.
QString Altered(const QString& armor, const std::function<void(QByteArray&)>& change) {
  QStringList lines = armor.split(u'\n', Qt::SkipEmptyParts);
  QByteArray binary = QByteArray::fromBase64(lines.mid(1, lines.size() - 2).join(QString()).toLatin1());
  change(binary);
  const QString body = QString::fromLatin1(binary.toBase64());
  QString out = lines.first() + u'\n';
  for (qsizetype at = 0; at < body.size(); at += 64) out += body.mid(at, 64) + u'\n';
  return out + lines.last() + u'\n';
}

// Answers the new passphrase's prompt: the password box's password, or passphrase
// typed twice, the first time with a slip in the second field, which keeps it open.
std::function<void(QWidget*)> AnswerNewPassphrase(bool samePassword, const QString& passphrase, bool* slipSaid) {
  return [=](QWidget* modal) {
    if (modal->objectName() != "NewPassphraseDialog") {
      modal->close();
      return;
    }
    QPushButton* ok = modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    if (samePassword) {
      modal->findChild<QCheckBox*>("UseSamePassword")->setChecked(true);
    } else {
      modal->findChild<QLineEdit*>("NewPassphrase")->setText(passphrase);
      modal->findChild<QLineEdit*>("NewPassphraseAgain")->setText(passphrase + "x");
      ok->click();
      *slipSaid = modal->isVisible() && modal->findChild<QLabel*>("PassphrasesDiffer")->isVisible();
      modal->findChild<QLineEdit*>("NewPassphraseAgain")->setText(passphrase);
    }
    ok->click();
  };
}

// What Cancel must leave as it was.
struct BoxState {
  explicit BoxState(const TMemo* memo) : text(memo->toPlainText()), undoSteps(memo->document()->availableUndoSteps()) {}
  bool operator==(const BoxState&) const = default;
  QString text;
  int undoSteps;
};

}  // namespace

class AgeTest : public QObject, protected WindowFixture {
  Q_OBJECT

  void ChooseAge() { form->TextFormat->setCurrentIndex(form->TextFormat->findData("age")); }
  QString Status() const { return form->StatusLine->Text(); }
  QPushButton* Action() { return Find<QPushButton>("StatusAction"); }

 private slots:
  void init() {
    OpenWindow();
    QVERIFY(QTest::qWaitForWindowExposed(form));  // the status line's action shows from now on
    form->AgeWorkFactor = kLowFactor;
  }
  void cleanup() { CloseWindow(); }

  // A text age -a made, pasted with the mail around it, read in a CP949 window: an age
  // text is UTF-8 whatever the code page (the mail's emoji, which CP949 cannot hold, is
  // no matter), and the box gets its lines with CR LF.
  void readsWhatAgeWrites() {
    if (!QFile::exists(kAge)) QSKIP("Debian's age is not installed");
    QTemporaryDir dir;
    const QString in = WriteFixture(dir, "plain.txt", "첫 줄\n둘째 줄 two\n");
    const QString out = dir.filePath("text.age");
    QCOMPARE(RunAge({"-p", "-a", "-o", out.toStdString(), in.toStdString()}, kPassphrase), 0);
    form->TextCodePage().Select("CP949");
    memo2->setPlainText("Hello,\nhere it is:\n\n" + QString::fromLatin1(ReadFile(out)) + "\n-- \nme 🙂\n");
    password->setText(kPassphrase);
    Click("Button2");
    QCOMPARE(memo3->toPlainText(), QStringLiteral("첫 줄\n둘째 줄 two\n"));
    QCOMPARE(memo3->Joined(), QStringLiteral("첫 줄\r\n둘째 줄 two\r\n"));
    QCOMPARE(Status(), QStringLiteral("Text around the age armor was ignored. Decrypted 13 characters"));
    QVERIFY(!Action()->isVisible());  // nothing to move: it is an age text already
  }

  // Button1 in age writes a text that age -d reads, as UTF-8 with LF line ends; the
  // line buttons keep the line format.
  void writesWhatAgeReads() {
    if (!QFile::exists(kAge)) QSKIP("Debian's age is not installed");
    ChooseAge();
    form->TextCodePage().Select("CP949");
    memo1->setPlainText(QStringLiteral("one\n둘\n"));
    password->setText(kPassphrase);
    Click("Button1");
    QVERIFY2(memo2->toPlainText().startsWith("-----BEGIN AGE ENCRYPTED FILE-----\n"), qPrintable(memo2->toPlainText()));
    QCOMPARE(Status(), QStringLiteral("Encrypted 6 characters into an age text"));
    QTemporaryDir dir;
    const QString in = WriteFixture(dir, "text.age", Utf8(memo2->toPlainText()));
    const QString out = dir.filePath("plain.txt");
    QCOMPARE(RunAge({"-d", "-o", out.toStdString(), in.toStdString()}, kPassphrase), 0);
    QCOMPARE(ReadFile(out), QByteArray("one\n\xEB\x91\x98\n"));

    memo2->clear();
    ModalAnswer prompt(EnterPassphrase("lines"));
    Click("Button3");
    QCOMPARE(prompt.count, 1);
    QVERIFY(!memo2->toPlainText().contains("AGE"));
    QCOMPARE(Status(), QStringLiteral("Encrypted 2 lines"));
  }

  // An old text made on a legacy Korean system under a Hangul password, moved to age:
  // the armor takes the old cipher text's place as one undo step, and the tool reads it.
  void movesAnOldTextToAge_data() {
    QTest::addColumn<bool>("lines");
    QTest::addColumn<bool>("samePassword");
    QTest::newRow("whole text, the same password") << false << true;
    QTest::newRow("whole text, a new passphrase, typed twice") << false << false;
    // The line command's passphrase is gone: there is no same one to offer.
    QTest::newRow("lines, a new passphrase, typed twice") << true << false;
  }
  void movesAnOldTextToAge() {
    QFETCH(bool, lines);
    QFETCH(bool, samePassword);
    const QString oldPassword = QStringLiteral("한글 비밀번호");
    const QString text = QStringLiteral("옛 메모\n둘째 줄");
    QString oldText;
    if (lines) {
      VectorLines plain, cipher;
      for (const QString& line : text.split(u'\n')) plain.Add(Cp949Of(Utf8(line)));
      EncryptLines(kLinesFormat, Cp949Of(Utf8(oldPassword)), plain, cipher);
      oldText = QString::fromStdString(cipher.lines[0] + "\n" + cipher.lines[1]);
    } else {
      TMC_rijndael cipher;
      oldText = QString::fromStdString(
          EncryptWholeText(cipher, Cp949Of(Utf8(QString(text).replace("\n", "\r\n"))), Cp949Of(Utf8(oldPassword))));
    }
    form->TextCodePage().Select("CP949");
    memo2->setPlainText(oldText);
    memo3->clear();
    if (lines) {
      ModalAnswer prompt(EnterPassphrase(oldPassword));
      Click("Button4");
    } else {
      password->setText(oldPassword);
      Click("Button2");
    }
    QCOMPARE(memo3->toPlainText(), lines ? text + u'\n' : text);
    QVERIFY(Action()->isVisible());
    QCOMPARE(Action()->text(), QStringLiteral("Re-encrypt as age…"));

    bool slipSaid = false, sameOffered = false;
    {
      ModalAnswer prompt([&](QWidget* modal) {
        sameOffered = !modal->findChild<QCheckBox*>("UseSamePassword")->isHidden();
        AnswerNewPassphrase(samePassword, kPassphrase, &slipSaid)(modal);
      });
      QTest::mouseClick(Action(), Qt::LeftButton);
      QCOMPARE(prompt.count, 1);
    }
    QCOMPARE(sameOffered, !lines);
    QCOMPARE(slipSaid, !samePassword);
    QVERIFY(memo2->toPlainText().startsWith("-----BEGIN AGE ENCRYPTED FILE-----\n"));
    QCOMPARE(Status(), QStringLiteral("Re-encrypted %1 characters as age; Ctrl+Z brings the old cipher text back")
                           .arg(lines ? 10 : 9));
    const QString moved = lines ? text + u'\n' : text;
    QCOMPARE(memo3->toPlainText(), moved);
    QCOMPARE(ToolDecrypt(memo2->toPlainText().toLatin1(), samePassword ? oldPassword : kPassphrase), moved.toUtf8());
    memo2->undo();
    QCOMPARE(memo2->toPlainText(), oldText);
  }

  // A bad text or passphrase gets its verdict on the status line, and Memo3 stays.
  // Button4 on an age text decrypts nothing and asks for nothing.
  void verdicts_data() {
    QTest::addColumn<QString>("cipherText");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("said");
    const QString good = AgeText("some text\n", kPassphrase);
    QTest::newRow("wrong passphrase") << good << "wrong" << "Button2" << "Wrong passphrase";
    QString badLine = "note\n" + good;
    badLine[badLine.indexOf(u'\n', 5) + 1] = u'!';  // the first body line
    QTest::newRow("armor line") << badLine << kPassphrase << "Button2"
                                << "The armor of the age text is damaged at line 3";
    QTest::newRow("chunk") << Altered(good, [](QByteArray& b) { b[b.size() - 1] = char(b.back() ^ 1); })
                           << kPassphrase << "Button2" << "The age text is damaged or cut short at chunk 1";
    QTest::newRow("header MAC") << Altered(good, [](QByteArray& b) {
      const qsizetype mac = b.indexOf("\n--- ") + 6;
      b[mac] = b[mac] == 'A' ? 'B' : 'A';
    }) << kPassphrase << "Button2" << "The header of the age text was altered: its MAC does not match";
    QTest::newRow("Button4") << good << kPassphrase << "Button4"
                             << "This is an age text, read by the whole-text button Memo 전체 Decrypt: nothing was "
                                "decrypted";
  }
  void verdicts() {
    QFETCH(QString, cipherText);
    QFETCH(QString, passphrase);
    QFETCH(QString, button);
    QFETCH(QString, said);
    memo2->setPlainText(cipherText);
    memo3->setPlainText("kept");
    password->setText(passphrase);
    ModalAnswer prompts(EnterPassphrase(passphrase));
    Click(button.toLatin1().constData());
    QCOMPARE(prompts.count, 0);
    QCOMPARE(memo3->toPlainText(), QStringLiteral("kept"));
    QVERIFY(form->StatusLine->IsWarning());
    QCOMPARE(Status(), said);
  }

  // Cancel at turns spread over an age command, the key derivation most of it: every
  // box, its text and its undo history, as it was. A first run counts the turns.
  void cancelAtAnyMoment_data() {
    QTest::addColumn<QString>("command");
    for (const char* command : {"Button1", "Button2", "Re-encrypt"}) QTest::newRow(command) << command;
  }
  void cancelAtAnyMoment() {
    QFETCH(QString, command);
    constexpr unsigned kFactor = 14;  // turns enough to cancel within
    form->AgeWorkFactor = kFactor;
    form->CommandTimings = {.showAfterMs = 0, .eventsEveryMs = 0};
    ChooseAge();
    password->setText(kPassphrase);
    TMC_rijndael cipher;
    const QString cipherText =
        command == "Button2"
            ? QString::fromStdString(EncryptText(kAgeFormat, "text", Utf8(kPassphrase), {.workFactor = kFactor}))
            : QString::fromStdString(EncryptWholeText(cipher, "old text", Utf8(kPassphrase)));
    auto set = [&] {
      memo1->setPlainText("plain");
      memo2->setPlainText(cipherText);
      memo3->setPlainText("three");
      if (command == "Re-encrypt") Click("Button2");
    };
    set();
    const BoxState before[] = {BoxState(memo1), BoxState(memo2), BoxState(memo3)};
    auto run = [&](int cancelAt) {
      int turn = 0;
      bool cancelled = false;
      QTimer timer;
      connect(&timer, &QTimer::timeout, [&] {
        if (auto* modal = QApplication::activeModalWidget(); modal && modal->objectName() == "NewPassphraseDialog") {
          modal->findChild<QCheckBox*>("UseSamePassword")->setChecked(true);
          modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
          auto* dialog = qobject_cast<QProgressDialog*>(top);
          if (!dialog || !dialog->isVisible() || dialog->objectName() != LongCommand::kDialogName) continue;
          if (!cancelled && ++turn == cancelAt) {
            cancelled = true;
            dialog->findChild<QPushButton*>()->click();
          }
        }
      });
      timer.start(0);
      if (command == "Re-encrypt") QTest::mouseClick(Action(), Qt::LeftButton);
      else Click(command.toLatin1().constData());
      return cancelled ? turn : -turn;
    };
    const int turns = -run(INT_MAX);
    QVERIFY2(turns > 8, qPrintable(QString::number(turns)));
    for (const int cancelAt : {1, turns / 3, 2 * turns / 3, turns - 1}) {
      set();
      if (command == "Re-encrypt") QVERIFY(Action()->isVisible());
      QVERIFY(run(cancelAt) > 0);
      for (int i = 0; i < 3; ++i) {
        const BoxState after(std::array{memo1, memo2, memo3}[i]);
        QVERIFY2(after == before[i], qPrintable(QString("box %1 changed, cancelled at turn %2 of %3")
                                                    .arg(i + 1).arg(cancelAt).arg(turns)));
      }
      QVERIFY(form->Button1->isEnabled());
    }
  }

  // The format choice: the old format at first; age the first time says why it is
  // safer; remembered for the next window; said in the window's language. No secret
  // reaches the settings file.
  void formatChoice() {
    QCOMPARE(form->TextFormat->currentText(), QStringLiteral("Old format"));
    QCOMPARE(form->TextFormat->accessibleName(), QStringLiteral("Format"));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->TextFormat->setFocus();
    QTest::keyClick(form->TextFormat, Qt::Key_Down);
    QCOMPARE(form->TextFormat->currentText(), QStringLiteral("age (recommended)"));
    QVERIFY2(Status().startsWith("age is safer: "), qPrintable(Status()));
    QTest::keyClick(form->TextFormat, Qt::Key_Up);
    QCOMPARE(Status(), QStringLiteral("Format: Old format — applies to the next whole-text encryption"));
    QTest::keyClick(form->TextFormat, Qt::Key_Down);
    QCOMPARE(Status(), QStringLiteral("Format: age (recommended) — applies to the next whole-text encryption"));
    memo1->setPlainText("x");
    password->setText(kPassphrase);
    Click("Button1");
    QVERIFY(!ReadFile(QSettings(QSettings::NativeFormat, QSettings::UserScope, "memocrypt", "memocrypt").fileName())
                 .contains(kPassphrase.toUtf8()));

    CloseWindow();
    OpenWindow();
    QCOMPARE(form->TextFormat->currentText(), QStringLiteral("age (recommended)"));
    form->SetLanguage(Language::Korean);
    QCOMPARE(form->TextFormat->currentText(), QStringLiteral("age (권장)"));
    QCOMPARE(form->TextFormatLabel->text(), QStringLiteral("형식"));
    QCOMPARE(form->TextFormat->accessibleName(), QStringLiteral("형식"));
  }
};

int main(int argc, char** argv) {
  // The remembered choice goes to a directory of the test's own, never the user's.
  QTemporaryDir config;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  return RunWindowTest<AgeTest>(argc, argv);
}

#include "test_age.moc"
