// The status line and the code-page selector, driven through the real window: what
// each button reports, the warnings for a wrong password, a damaged or wrapped cipher
// text and an empty password, new output brought into view, and the selector with its
// remembered choice and the "Read as CP949" action.
#include <QAccessible>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <string>

#include "formats/codepage.h"
#include "app/widgets/codepagebox.h"
#include "tests/support/readings.h"
#include "tests/support/refused_codepage_names.h"
#include "app/widgets/statusline.h"
#include "tests/gui/window_test.h"

namespace {

// After a decrypt that reads as text, the one action offered is moving it to age.
bool OffersReencrypt(const QPushButton* action) {
  return action->isVisible() && action->text() == QStringLiteral("Re-encrypt as age…");
}

std::string ToCp949(const QString& text) {
  CodePageConverter converter("UTF-8", "CP949");
  std::string out;
  const std::string utf8 = Utf8(text);
  converter.Convert(utf8.data(), utf8.size(), out);
  converter.Finish(out);
  return out;
}

std::string WholeText(const std::string& bytes, const std::string& password) {
  TMC_rijndael cipher;
  return EncryptWholeText(cipher, bytes, password);
}

QString CipherLines(const std::vector<std::string>& lines, const std::string& passphrase) {
  LineCipher cipher(passphrase);
  QString out;
  for (const std::string& line : lines) out += QString::fromStdString(cipher.EncryptLine(line)) + u'\n';
  return out;
}

// Answers every modal window while a click runs: the passphrase prompt or the "Other…"
// dialog gets text and OK. A copy of its own: the prompt wipes its buffer in place.
class Answer {
 public:
  explicit Answer(const QString& text) : text_(text) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
        ++count;
        dialog->findChild<QLineEdit*>()->setText(QString(text_.constData(), text_.size()));
        dialog->accept();
      }
    });
    timer_.start(5);
  }
  int count = 0;

 private:
  QString text_;
  QTimer timer_;
};

QString configDir;  // where the test's QSettings live, in place of ~/.config

const QString kNote = QStringLiteral("첫 줄, the first line\n둘째 줄\n\nlast line");
const QString kPassword = QStringLiteral("비밀 password");

}  // namespace

class StatusLineTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TStatusLine* status = nullptr;
  TCodePageBox* codePage = nullptr;

  void Click(const char* button, const QString& passphrase = kPassword) {
    Answer answer(passphrase);
    QTest::mouseClick(Find<TButton>(button), Qt::LeftButton);
  }
  // A new window, as at a start: in the code page of MEMOCRYPT_ENCODING, the remembered
  // choice or the locale (UTF-8 here).
  void NewForm() {
    CloseWindow();
    ShowWindow();
    QVERIFY(QTest::qWaitForWindowExposed(form));  // the scroll area shows its controls from the loop
    status = Find<TStatusLine>("StatusLine");
    codePage = Find<TCodePageBox>("CodePage");
  }
  QString Remembered() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "memocrypt", "memocrypt")
        .value("window/codePage")
        .toString();
  }
  void Remember(const QString& name) {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "memocrypt", "memocrypt").setValue("window/codePage", name);
  }

 private slots:
  void init() {
    Remember({});
    NewForm();
    form->Edt_Password->setText(kPassword);
  }
  void cleanup() {
    CloseWindow();
    qunsetenv("MEMOCRYPT_ENCODING");
  }

  // What each button says, with the warnings valid input never raises.
  void statusAfterEachButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("secret");  // the password and the passphrase
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("warning");
    QTest::newRow("whole encrypt") << "Button1" << kNote << kPassword << "Encrypted 35 characters into one line" << false;
    QTest::newRow("whole decrypt") << "Button2" << kNote << kPassword << "Decrypted 35 characters" << false;
    QTest::newRow("whole, one character") << "Button2" << "a" << kPassword << "Decrypted 1 character" << false;
    // An emoji is one character (two UTF-16 units), as on the page; CR LF is one.
    const QString emoji = QString::fromUtf8("a\xF0\x9F\x98\x80\nb");
    QTest::newRow("whole encrypt, an emoji") << "Button1" << emoji << kPassword << "Encrypted 4 characters into one line"
                                             << false;
    QTest::newRow("whole decrypt, an emoji") << "Button2" << emoji << kPassword << "Decrypted 4 characters" << false;
    QTest::newRow("line encrypt") << "Button3" << kNote << kPassword << "Encrypted 3 lines, 1 empty line skipped" << false;
    QTest::newRow("line encrypt, none empty") << "Button3" << "a\nb" << kPassword << "Encrypted 2 lines" << false;
    QTest::newRow("line decrypt") << "Button4" << kNote << kPassword << "Decrypted 3 lines" << false;
    QTest::newRow("whole encrypt, empty password")
        << "Button1" << "a" << "" << "The password was empty. Encrypted 1 character into one line" << true;
    QTest::newRow("whole decrypt, empty password")
        << "Button2" << "a" << "" << "The password was empty. Decrypted 1 character" << true;
    QTest::newRow("line encrypt, empty passphrase")
        << "Button3" << "a" << "" << "The passphrase was empty. Encrypted 1 line" << true;
    QTest::newRow("line decrypt, empty passphrase")
        << "Button4" << "a" << "" << "The passphrase was empty. Decrypted 1 line" << true;
  }
  void statusAfterEachButton() {
    QFETCH(QString, button);
    QFETCH(QString, plain);
    QFETCH(QString, secret);
    QFETCH(QString, expected);
    QFETCH(bool, warning);
    form->Memo1->setPlainText(plain);
    form->Edt_Password->setText(secret);
    // A decrypt reads what its encrypt wrote.
    if (button == "Button2") Click("Button1", secret);
    if (button == "Button4") Click("Button3", secret);
    Click(button.toLatin1().constData(), secret);
    QCOMPARE(status->Text(), expected);
    QCOMPARE(status->IsWarning(), warning);
    QCOMPARE(Find<QLabel>("StatusIcon")->isVisible(), warning);
    QCOMPARE(status->accessibleDescription(), expected);
    if (warning) QVERIFY(status->accessibleName().startsWith("Warning: The pass"));
    else QCOMPARE(status->accessibleName(), expected);
    if (button == "Button2" || button == "Button4") {
      const QString shown = form->Memo3->toPlainText();
      QCOMPARE(button == "Button2" ? shown : shown.trimmed(), button == "Button2" ? plain : QString(plain).replace("\n\n", "\n"));
    }
  }

  // Cancelling the passphrase prompt changes nothing, the status line and its action included.
  void cancelKeepsTheStatus() {
    form->Memo2->setPlainText(QString::fromStdString(WholeText(ToCp949("옛 메모"), "secret")));
    form->Edt_Password->setText("secret");
    Click("Button2");
    const QString before = status->Text();
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [] {
      if (QWidget* prompt = QApplication::activeModalWidget()) QTest::keyClick(prompt, Qt::Key_Escape);
    });
    escape.start(5);
    QTest::mouseClick(Find<TButton>("Button4"), Qt::LeftButton);
    escape.stop();
    QCOMPARE(status->Text(), before);
    QVERIFY(Find<QPushButton>("StatusAction")->isVisible());
  }

  // A wrong password: the box gets what it decrypts to, and the status line says why it
  // is garbage. Screen readers hear the warning first.
  void wrongPassword_data() {
    QTest::addColumn<QString>("encrypt");
    QTest::addColumn<QString>("decrypt");
    QTest::newRow("whole text") << "Button1" << "Button2";
    QTest::newRow("lines") << "Button3" << "Button4";
  }
  void wrongPassword() {
    QFETCH(QString, encrypt);
    QFETCH(QString, decrypt);
    form->Memo1->setPlainText(QStringLiteral("A note long enough to be sure: 다람쥐 헌 쳇바퀴에 타고파.\nAnd a second line."));
    Click(encrypt.toLatin1().constData(), "right");
    form->Edt_Password->setText("wrong");
    Click(decrypt.toLatin1().constData(), "wrong");
    QVERIFY(!form->Memo3->toPlainText().isEmpty());
    QVERIFY2(status->Text().contains(QRegularExpression("The decrypted text is not UTF-8 text: line 1 holds a byte 0x[0-9A-F]{2} "
                                                        "that is not UTF-8; the password may be wrong")),
             qPrintable(status->Text()));
    QVERIFY(status->IsWarning());
    QVERIFY(status->accessibleName().startsWith("Warning: The decrypted text is not UTF-8 text"));
  }

  // The report's warnings in its order, as the page shows them too: the damage, then what
  // the check found, then the empty password.
  void warningsInTheReportsOrder() {
    form->Memo1->setPlainText(QString(kNote).repeated(8));
    Click("Button1");
    form->Memo2->setPlainText(form->Memo2->toPlainText().replace(8, 1, u'!'));
    form->Edt_Password->setText("");
    Click("Button2");
    const QString text = status->Text();
    const qsizetype damage = text.indexOf("Cipher text held 1 character outside Base64, read as 1 \"A\"");
    const qsizetype check = text.indexOf("The decrypted text is not UTF-8 text: ");
    const qsizetype empty = text.indexOf("The password was empty");
    QVERIFY2(damage == 0 && damage < check && check < empty, qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression("The password was empty\\. Decrypted [0-9,]+ characters$")), qPrintable(text));
  }

  // A whole-text cipher text wrapped by a mail program reads as the line it was; other
  // characters outside Base64 are counted and read as "A".
  void cipherTextInMemo2_data() {
    QTest::addColumn<QString>("how");  // how Memo2 is changed from the cipher text
    QTest::addColumn<QString>("warning");
    QTest::newRow("as written") << "" << "";
    QTest::newRow("wrapped at 76, LF") << "wrap76" << "";
    QTest::newRow("wrapped at 64, CR LF") << "wrap64crlf" << "";
    QTest::newRow("two marks") << "marks" << "Cipher text held 2 characters outside Base64, read as 2 \"A\"s";
    // The syllable's three bytes are three "A"s.
    QTest::newRow("a Hangul syllable and a space") << "hangul"
                                                   << "Cipher text held 2 characters outside Base64, read as 4 \"A\"s";
  }
  void cipherTextInMemo2() {
    QFETCH(QString, how);
    QFETCH(QString, warning);
    const QString text = QString(kNote).repeated(4);
    form->Memo1->setPlainText(text);
    Click("Button1");
    QString cipher = form->Memo2->toPlainText();
    QVERIFY(cipher.size() > 76);
    const int width = how == "wrap76" ? 76 : 64;
    if (how.startsWith("wrap")) {
      QString wrapped;
      for (int at = 0; at < cipher.size(); at += width) wrapped += cipher.mid(at, width) + (how.endsWith("crlf") ? "\r\n" : "\n");
      cipher = wrapped;
    }
    if (how == "marks") cipher.replace(8, 1, u'!').replace(20, 1, u'*');
    if (how == "hangul") cipher.replace(8, 2, QStringLiteral("가 "));
    form->Memo2->setPlainText(cipher);
    Click("Button2");
    if (how == "marks" || how == "hangul") {
      // The damage is the cause: it comes first, before what the text check found.
      QVERIFY2(status->Text().startsWith(warning), qPrintable(status->Text()));
      QVERIFY(status->IsWarning());
      // What the tool's --lenient gives: the same bytes as the window.
      TMC_rijndael reference;
      TMemo shown;
      shown.SetCodePage(form->TextCodePage());
      shown.SetText(DecryptWholeText(reference, form->Memo2->Text(), Utf8(kPassword)));
      QCOMPARE(form->Memo3->toPlainText(), shown.toPlainText());
    } else {
      QCOMPARE(form->Memo3->toPlainText(), text);
      QCOMPARE(status->Text(), QStringLiteral("Decrypted %1 characters").arg(text.size()));
    }
  }

  // New output in view: the line commands bring the first appended line into view at
  // its start; the whole-text commands show the start of their box.
  void newOutputInView_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("target");
    QTest::newRow("whole encrypt") << "Button1" << "Memo2";
    QTest::newRow("whole decrypt") << "Button2" << "Memo3";
    QTest::newRow("line encrypt") << "Button3" << "Memo2";
    QTest::newRow("line decrypt") << "Button4" << "Memo3";
  }
  void newOutputInView() {
    QFETCH(QString, button);
    QFETCH(QString, target);
    const bool whole = button == "Button1" || button == "Button2";
    TMemo* memo = Find<TMemo>(target.toLatin1().constData());
    QString filler;
    for (int i = 0; i < 200; ++i) filler += QString(300, u'x') + QString::number(i) + u'\n';
    if (whole) {
      // The second run writes what the box holds already, which changes nothing in it.
      form->Memo1->setPlainText(filler);
      if (button == "Button2") Click("Button1");
      Click(button.toLatin1().constData());
    } else {
      form->Memo1->setPlainText(kNote);
      form->Memo2->setPlainText(button == "Button4" ? CipherLines({"one", "two"}, Utf8(kPassword)) : filler);
      if (button == "Button4") form->Memo3->setPlainText(filler);
    }
    QApplication::processEvents();
    // Scrolled sideways, and down for the whole text; at the top for the lines, so
    // that the appended ones are out of view.
    memo->horizontalScrollBar()->setValue(memo->horizontalScrollBar()->maximum());
    memo->verticalScrollBar()->setValue(whole ? memo->verticalScrollBar()->maximum() : 0);
    QVERIFY(memo->horizontalScrollBar()->value() > 0);
    Click(button.toLatin1().constData());
    QApplication::processEvents();
    QCOMPARE(memo->horizontalScrollBar()->value(), 0);
    if (whole) {
      QCOMPARE(memo->verticalScrollBar()->value(), 0);
      return;
    }
    QTextCursor first(memo->document()->findBlockByNumber(200));
    QVERIFY(memo->viewport()->rect().contains(memo->cursorRect(first).center()));
  }

  // The selector: its entries, its name for screen readers, its place in the strip
  // below Label2 and after Button4 in the tab order, before the language's.
  void selector() {
    QStringList entries;
    for (int i = 0; i < codePage->count(); ++i) entries << codePage->itemText(i);
    QCOMPARE(entries.first(), QString("UTF-8"));
    QCOMPARE(entries.at(1), QString("CP949 (Korean)"));
    QCOMPARE(entries.last(), QString("Other…"));
    const std::string locale = WindowCodePage::LocaleName();
    QCOMPARE(entries.size(), IsUtf8Name(locale) || IsCp949Name(locale) ? 3 : 4);
    QCOMPARE(codePage->currentText(), QString("UTF-8"));
    QCOMPARE(codePage->accessibleName(), QString("Code page"));
    // The visible caption names it for assistive technology too.
    const auto labels = QAccessible::queryAccessibleInterface(codePage)->relations(QAccessible::Label);
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](const auto& r) { return r.first->text(QAccessible::Name) == "Code page"; }));

    const QRect label2 = Find("Label2")->geometry();
    for (QWidget* strip : {static_cast<QWidget*>(status), static_cast<QWidget*>(codePage)}) {
      QVERIFY(strip->geometry().top() >= label2.bottom());
      QVERIFY(strip->geometry().bottom() < 635);
      QVERIFY(strip->geometry().right() < 916);
    }
    QVERIFY(!status->geometry().intersects(codePage->geometry()));

    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    Find("Button4")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), codePage);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("Language"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("TextFormat"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("Memo1"));
  }

  // A switch changes no box; it applies to the next command, and is remembered.
  void choiceRemembered() {
    form->Memo1->setPlainText(kNote);
    form->Memo2->setPlainText("cipher");
    form->Memo3->setPlainText("plain");
    codePage->setFocus();
    QTest::keyClick(codePage, Qt::Key_Down);
    QCOMPARE(codePage->currentText(), QString("CP949 (Korean)"));
    QCOMPARE(status->Text(), QString("Code page: CP949 — applies to the next command"));
    QCOMPARE(form->Memo1->toPlainText(), kNote);
    QCOMPARE(form->Memo2->toPlainText(), QString("cipher"));
    QCOMPARE(form->Memo3->toPlainText(), QString("plain"));
    QCOMPARE(form->TextCodePage().Name(), std::string("CP949"));
    QCOMPARE(Remembered(), QString("CP949"));
    QCOMPARE(TCodePageBox::SettingsFile(), configDir + "/memocrypt/memocrypt.conf");
    // The next command works in it: Memo1's Hangul is two bytes a syllable.
    Click("Button1");
    QCOMPARE(form->Memo2->Text(), WholeText(ToCp949(QString(kNote).replace("\n", "\r\n")), ToCp949(kPassword)));

    // A new start restores it.
    NewForm();
    QCOMPARE(form->TextCodePage().Name(), std::string("CP949"));
    QCOMPARE(codePage->currentText(), QString("CP949 (Korean)"));
  }

  // MEMOCRYPT_ENCODING wins for its run and says so; the remembered choice stays.
  void environmentWins() {
    Remember("CP949");
    qputenv("MEMOCRYPT_ENCODING", "EUC-KR");
    NewForm();
    QCOMPARE(form->TextCodePage().Name(), std::string("EUC-KR"));
    QCOMPARE(codePage->currentText(), QString("EUC-KR"));
    QVERIFY(codePage->toolTip().contains("MEMOCRYPT_ENCODING"));
    QCOMPARE(Remembered(), QString("CP949"));
  }

  // A remembered name that iconv no longer knows is said, and changes nothing.
  void rememberedUnknown() {
    Remember("NO-SUCH-CODE-PAGE");
    NewForm();
    QCOMPARE(form->TextCodePage().Name(), std::string("UTF-8"));
    QVERIFY(status->IsWarning());
    QVERIFY(status->Text().contains("\"NO-SUCH-CODE-PAGE\" is not known to iconv"));
  }

  // "Other…" takes any name iconv knows; an unknown one is refused with a clear message.
  void other_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");  // the status line
    QTest::addColumn<QString>("entry");     // the selector's entry afterwards
    QTest::newRow("known") << "EUC-KR" << "Code page: EUC-KR — applies to the next command" << "EUC-KR";
    QTest::newRow("unknown")
        << "NO-SUCH-CODE-PAGE"
        << "The code page \"NO-SUCH-CODE-PAGE\" is not known to iconv; the code page stays UTF-8" << "UTF-8";
  }
  void other() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(QString, entry);
    Answer answer(name);
    codePage->activated(codePage->count() - 1);  // "Other…", as a click on it sends
    QCOMPARE(answer.count, 1);
    QCOMPARE(status->Text(), expected);
    QCOMPARE(status->IsWarning(), entry == "UTF-8");
    QCOMPARE(codePage->currentText(), entry);
    QCOMPARE(form->TextCodePage().Name(), entry.toStdString());
    QCOMPARE(Remembered(), entry == "UTF-8" ? QString() : entry);
  }

  // A name iconv would read as more than a code page's name is refused from every
  // entry with a warning naming it and why: "Other…" keeps the code page in use; a
  // remembered one, or MEMOCRYPT_ENCODING, gives way to the next in line at the start.
  void refusedNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("why");
    for (const CodePageNameCase& c : RefusedCodePageNames())
      QTest::newRow(c.name.c_str()) << QString::fromStdString(c.name)
                                    << QString::fromStdString("cannot hold " + c.cannotHold + ":");
  }
  void refusedNames() {
    QFETCH(QString, name);
    QFETCH(QString, why);
    {
      Answer answer(name);
      codePage->activated(codePage->count() - 1);  // "Other…"
      QCOMPARE(answer.count, 1);
    }
    QVERIFY2(status->IsWarning() && status->Text().startsWith("The code-page name \"") &&
                 status->Text().contains(why) && status->Text().endsWith("; the code page stays UTF-8"),
             qPrintable(status->Text()));
    QCOMPARE(form->TextCodePage().Name(), std::string("UTF-8"));
    QCOMPARE(codePage->currentText(), QString("UTF-8"));
    QCOMPARE(Remembered(), QString());

    Remember(name);
    NewForm();
    QCOMPARE(form->TextCodePage().Name(), std::string("UTF-8"));
    QVERIFY2(status->IsWarning() && status->Text().startsWith("The remembered code page is refused and UTF-8 is used: "
                                                               "the code-page name \"") &&
                 status->Text().contains(why),
             qPrintable(status->Text()));

    Remember("CP949");
    qputenv("MEMOCRYPT_ENCODING", name.toUtf8());
    QCOMPARE(WindowCodePage::FromEnvironment(), WindowCodePage::LocaleName());
    NewForm();
    QCOMPARE(form->TextCodePage().Name(), std::string("CP949"));  // as if it were not set
    QCOMPARE(codePage->currentText(), QString("CP949 (Korean)"));
    QVERIFY2(status->IsWarning() && status->Text().startsWith("MEMOCRYPT_ENCODING is refused and CP949 is used: "
                                                               "the code-page name \"") &&
                 status->Text().contains(why),
             qPrintable(status->Text()));
    QVERIFY(!codePage->toolTip().contains("MEMOCRYPT_ENCODING"));
  }

  // A fault after a stretch of text is in the text, and the password is right: the
  // warning says what the fault is, for both decrypt buttons.
  void laterFaultSaysWhatItIs_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("whole text") << "Button2";
    QTest::newRow("lines") << "Button4";
  }
  void laterFaultSaysWhatItIs() {
    QFETCH(QString, button);
    const std::string good(100, 'a'), bad = "b\x01" "c";
    const std::string secret = "secret";
    if (button == "Button2") {
      form->Memo2->setPlainText(QString::fromStdString(WholeText(good + "\r\n" + bad, secret)));
    } else {
      form->Memo2->setPlainText(CipherLines({good, bad}, secret));
    }
    form->Edt_Password->setText(QString::fromStdString(secret));
    Click(button.toLatin1().constData(), QString::fromStdString(secret));
    QVERIFY2(status->Text().contains("The decrypted text is not UTF-8 text: line 2 holds a start of heading (U+0001); "
                                     "the text before it is UTF-8 text, so the password is right: the text holds that "
                                     "character"),
             qPrintable(status->Text()));
  }

  // A text made on a legacy Korean system, decrypted under UTF-8: the warning says it
  // reads as CP949, and "Read as CP949" shows the same bytes again as CP949 without asking for
  // the passphrase, for both decrypt buttons.
  void readAsCp949_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("before");  // Memo3 before the decrypt, for the line button
    QTest::newRow("whole text") << "Button2" << "old";
    QTest::newRow("lines, after a last line break") << "Button4" << "old\n";
    QTest::newRow("lines, after a line without one") << "Button4" << "old";
    QTest::newRow("lines, empty box") << "Button4" << "";
  }
  void readAsCp949() {
    QFETCH(QString, button);
    QFETCH(QString, before);
    const QString note = QStringLiteral("옛 시스템의 메모\n둘째 줄입니다");
    const std::string secret = "secret";  // ASCII: the same bytes in either code page
    // Appended lines: the first fills an empty last line, or starts with a break.
    QString expected = before.isEmpty() || before.endsWith('\n') ? before + note + "\n" : before + "\n" + note;
    if (button == "Button2") {
      form->Memo2->setPlainText(QString::fromStdString(WholeText(ToCp949(QString(note).replace("\n", "\r\n")), secret)));
      expected = note;
    } else {
      form->Memo2->setPlainText(CipherLines({ToCp949("옛 시스템의 메모"), ToCp949("둘째 줄입니다")}, secret));
    }
    form->Memo3->setPlainText(before);
    form->Edt_Password->setText(QString::fromStdString(secret));
    Click(button.toLatin1().constData(), QString::fromStdString(secret));
    QVERIFY(form->Memo3->toPlainText().contains(u'\uFFFD'));
    // The line as Memo3 numbers it, where the lines were appended.
    const QString line = before.isEmpty() || button == "Button2" ? "1" : "2";
    QVERIFY2(status->Text().contains("The decrypted text is not UTF-8 text: line " + line + " holds a byte ") &&
                 status->Text().contains(" that is not UTF-8; it reads as CP949"),
             qPrintable(status->Text()));
    QPushButton* action = Find<QPushButton>("StatusAction");
    QVERIFY(action->isVisible());
    QCOMPARE(action->text(), QString("Read as CP949"));

    // Reached with the keyboard, after the selectors.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->TextFormat->setFocus();
    QTest::keyClick(form->TextFormat, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), action);
    QTest::keyClick(action, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->Memo1);

    Answer prompts(QString::fromStdString(secret));
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(prompts.count, 0);  // the kept bytes are shown again, nothing is asked
    QCOMPARE(form->Memo3->toPlainText(), expected);
    QCOMPARE(codePage->currentText(), QString("CP949 (Korean)"));
    QCOMPARE(form->TextCodePage().Name(), std::string("CP949"));
    QCOMPARE(Remembered(), QString("CP949"));
    QVERIFY(!status->IsWarning());
    QVERIFY(OffersReencrypt(action));
  }

  // The table of readings (tests/support/readings.h), both decrypt buttons: the text,
  // or the warning with "Read as ..." that shows the other reading without asking again.
  void readings_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("lines");
    for (int row = 0; row < static_cast<int>(std::size(kReadingCases)); ++row) {
      QTest::newRow(kReadingCases[row].name) << row << false;
      QTest::newRow((std::string(kReadingCases[row].name) + ", lines").c_str()) << row << true;
    }
  }
  void readings() {
    QFETCH(int, row);
    QFETCH(bool, lines);
    const ReadingCase& k = kReadingCases[row];
    const bool cp949Text = std::string(k.textCodePage) == "CP949";
    auto inTextCodePage = [&](const QString& s) { return cp949Text ? ToCp949(s) : Utf8(s); };
    const QString text = QString::fromUtf8(k.text);
    const QString line = text.left(text.indexOf(u'\r'));
    const std::string secret = inTextCodePage(QString::fromUtf8(k.password));
    codePage->Choose(k.readAs);
    form->Memo3->clear();
    if (lines) {
      form->Memo2->setPlainText(CipherLines({inTextCodePage(line)}, secret));
    } else {
      form->Memo2->setPlainText(QString::fromStdString(WholeText(inTextCodePage(text), secret)));
      form->Edt_Password->setText(QString::fromUtf8(k.password));
    }
    Answer prompts(QString::fromUtf8(k.password));
    QTest::mouseClick(Find<TButton>(lines ? "Button4" : "Button2"), Qt::LeftButton);
    QPushButton* action = Find<QPushButton>("StatusAction");
    const QString shown = lines ? line + "\n" : QString(text).replace("\r\n", "\n");
    if (*k.otherReads == '\0') {
      QVERIFY2(!status->IsWarning(), qPrintable(status->Text()));
      QVERIFY(OffersReencrypt(action));
      QCOMPARE(form->Memo3->toPlainText(), shown);
      return;
    }
    const QString other = QString::fromLatin1(k.otherReads);
    QString warning = k.fails ? QStringLiteral("; it reads as %1").arg(other)
                              : QStringLiteral("This text is also valid %1 and may be %1").arg(other);
    if (k.otherPassword) warning += QStringLiteral(" with the password taken as %1").arg(other);
    QVERIFY2(status->IsWarning() && status->Text().contains(warning), qPrintable(status->Text()));
    QVERIFY(action->isVisible());
    QCOMPARE(action->text(), "Read as " + other);
    const int asked = prompts.count;
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(prompts.count, asked);
    QCOMPARE(form->Memo3->toPlainText(), shown);
    QCOMPARE(form->TextCodePage().Name(), std::string(k.otherReads));
    QVERIFY2(!status->IsWarning(), qPrintable(status->Text()));
    QVERIFY(OffersReencrypt(action));
  }

  // The action goes when Memo3 no longer shows what was kept, or after the next command.
  void readAsCp949Withdrawn_data() {
    QTest::addColumn<bool>("edit");  // the user edits Memo3; else runs another command
    QTest::newRow("Memo3 edited") << true;
    QTest::newRow("next command") << false;
  }
  void readAsCp949Withdrawn() {
    QFETCH(bool, edit);
    form->Memo2->setPlainText(QString::fromStdString(WholeText(ToCp949("옛 메모"), "secret")));
    form->Edt_Password->setText("secret");
    Click("Button2");
    QPushButton* action = Find<QPushButton>("StatusAction");
    QVERIFY(action->isVisible());
    if (edit) QTest::keyClicks(form->Memo3, "x");
    else Click("Button1");
    QVERIFY(!action->isVisible());
  }
};

int main(int argc, char** argv) {
  // The remembered choice goes to a directory of the test's own, never the user's.
  QTemporaryDir config;
  configDir = config.path();
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir);
  // A start that neither MEMOCRYPT_ENCODING nor a remembered choice decides takes the
  // locale's code page: UTF-8 here, whatever the machine's locale.
  qputenv("LC_ALL", "C.UTF-8");
  return RunWindowTest<StatusLineTest>(argc, argv);
}

#include "test_status_line.moc"
