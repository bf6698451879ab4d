// The window's language: which one a start takes (the locale, MEMOCRYPT_LANGUAGE, the
// remembered choice), what the window says in it (the status after each button, the
// prompt's and the error box's buttons, the names screen readers hear, the selectors),
// and the selector that switches it at once, keeps the boxes and is remembered.
#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QProgressDialog>
#include <QSettings>
#include <QTemporaryDir>

#include <map>
#include <string>

#include "formats/codepage.h"
#include "app/widgets/codepagebox.h"
#include "app/widgets/languagebox.h"
#include "app/widgets/statusline.h"
#include "tests/gui/window_test.h"

namespace {

// The environment the window reads its language from, in place of the process's.
std::map<std::string, std::string> environment;

const char* Lookup(const char* name) {
  const auto found = environment.find(name);
  return found == environment.end() ? nullptr : found->second.c_str();
}

// "key=value key=value" into the environment above.
void SetEnvironment(const QString& variables) {
  environment.clear();
  for (const QString& pair : variables.split(u' ', Qt::SkipEmptyParts))
    environment[pair.section(u'=', 0, 0).toStdString()] = pair.section(u'=', 1).toStdString();
}

QSettings Settings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "memocrypt", "memocrypt"); }
void Remember(const QString& tag) { Settings().setValue("window/language", tag); }
QString Remembered() { return Settings().value("window/language").toString(); }

bool QtSpeaksKorean() {
  return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ko.qm");
}

// A standard button's caption as the user reads it, without its mnemonic.
QString Caption(QAbstractButton* button) { return button->text().remove(QRegularExpression("\\(&.\\)|&")).trimmed(); }

const QString kNote = QStringLiteral("첫 줄, the first line\n둘째 줄\n\nlast line");

}  // namespace

class LanguageTest : public QObject, protected WindowFixture {
  Q_OBJECT

  // A window as a start opens it, in the environment set above.
  void NewForm() {
    CloseWindow();
    form = new TForm1(Application, Lookup);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->TextCodePage().Select("UTF-8");
    memo1 = form->Memo1;
    memo2 = form->Memo2;
    memo3 = form->Memo3;
    password = form->Edt_Password;
  }
  QString Name(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); }
  QString Value(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Value); }

 private slots:
  void init() {
    Remember({});
    SetEnvironment("LANG=C.UTF-8");
  }
  void cleanup() { CloseWindow(); }

  // A start speaks MEMOCRYPT_LANGUAGE, else the remembered choice, else the locale's
  // language as gettext finds it; the selector shows which.
  void languageOfAStart_data() {
    QTest::addColumn<QString>("variables");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<bool>("korean");
    QTest::addColumn<QString>("entry");  // the selector's
    QTest::newRow("C locale") << "LANG=C.UTF-8" << "" << false << "System language";
    QTest::newRow("Korean locale") << "LANG=ko_KR.UTF-8" << "" << true << "시스템 언어";
    QTest::newRow("LC_MESSAGES over LANG") << "LC_MESSAGES=ko_KR.UTF-8 LANG=en_US.UTF-8" << "" << true << "시스템 언어";
    QTest::newRow("LANGUAGE list") << "LANGUAGE=fr:ko LANG=en_US.UTF-8" << "" << true << "시스템 언어";
    QTest::newRow("remembered over the locale") << "LANG=ko_KR.UTF-8" << "en" << false << "English";
    QTest::newRow("MEMOCRYPT_LANGUAGE over both") << "MEMOCRYPT_LANGUAGE=ko LANG=en_US.UTF-8" << "en" << true << "한국어";
    QTest::newRow("MEMOCRYPT_LANGUAGE unknown") << "MEMOCRYPT_LANGUAGE=fr LANG=ko_KR.UTF-8" << "" << true << "시스템 언어";
  }
  void languageOfAStart() {
    QFETCH(QString, variables);
    QFETCH(QString, remembered);
    QFETCH(bool, korean);
    QFETCH(QString, entry);
    SetEnvironment(variables);
    Remember(remembered);
    NewForm();
    QCOMPARE(form->Speaks(), korean ? Language::Korean : Language::English);
    QCOMPARE(form->Language->currentText(), entry);
    QCOMPARE(form->CodePageLabel->text(), korean ? QString("코드 페이지") : QString("Code page"));
    QCOMPARE(form->Language->toolTip().contains("MEMOCRYPT_LANGUAGE"), variables.contains("MEMOCRYPT_LANGUAGE=ko"));
    QCOMPARE(Remembered(), remembered);  // a start changes nothing
  }

  // What each button says, and what the prompt's buttons read, in each language.
  void statusAfterEachButton_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("progress");  // the progress dialog's text and its button
    QTest::newRow("English, Button1") << "C.UTF-8" << "Button1" << "pw" << "Encrypted 35 characters into one line"
        << "Encrypting the text/Cancel";
    QTest::newRow("English, Button2") << "C.UTF-8" << "Button2" << "pw" << "Decrypted 35 characters"
        << "Decrypting the text/Cancel";
    QTest::newRow("English, Button3") << "C.UTF-8" << "Button3" << "pw" << "Encrypted 3 lines, 1 empty line skipped"
        << "Encrypting line by line/Cancel";
    QTest::newRow("English, Button4") << "C.UTF-8" << "Button4" << "" << "The passphrase was empty. Decrypted 3 lines"
        << "Decrypting line by line/Cancel";
    QTest::newRow("Korean, Button1") << "ko_KR.UTF-8" << "Button1" << "pw" << "문자 35개를 한 줄로 암호화했습니다"
        << "텍스트를 암호화하는 중입니다/취소";
    QTest::newRow("Korean, Button2") << "ko_KR.UTF-8" << "Button2" << "" << "비밀번호가 비어 있었습니다. 문자 35개를 복호화했습니다"
        << "텍스트를 복호화하는 중입니다/취소";
    QTest::newRow("Korean, Button3") << "ko_KR.UTF-8" << "Button3" << "pw" << "3줄을 암호화하고 빈 줄 1줄은 건너뛰었습니다"
        << "한 줄씩 암호화하는 중입니다/취소";
    QTest::newRow("Korean, Button4") << "ko_KR.UTF-8" << "Button4" << "pw" << "3줄을 복호화했습니다"
        << "한 줄씩 복호화하는 중입니다/취소";
  }
  void statusAfterEachButton() {
    QFETCH(QString, locale);
    QFETCH(QString, button);
    QFETCH(QString, secret);
    QFETCH(QString, expected);
    QFETCH(QString, progress);
    const bool korean = locale.startsWith("ko");
    SetEnvironment("LANG=" + locale);
    NewForm();
    // The progress dialog at once, and what it says while the command runs.
    form->CommandTimings = {0, 0};
    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (auto* dialog = form->findChild<QProgressDialog*>(LongCommand::kDialogName))
        shown << dialog->labelText() + "/" + dialog->findChild<QPushButton*>()->text();
    });
    watch.start(0);
    memo1->setPlainText(kNote);
    password->setText(secret);
    QStringList buttons;  // of every prompt, as the user reads them
    auto click = [&](const char* name) {
      ModalAnswer answer([&](QWidget* modal) {
        auto* box = modal->findChild<QDialogButtonBox*>();
        buttons << Caption(box->button(QDialogButtonBox::Ok)) + "/" + Caption(box->button(QDialogButtonBox::Cancel));
        EnterPassphrase(secret)(modal);
      });
      QTest::mouseClick(Find<TButton>(name), Qt::LeftButton);
    };
    // A decrypt reads what its encrypt wrote.
    if (button == "Button2") click("Button1");
    if (button == "Button4") click("Button3");
    shown.clear();
    click(button.toLatin1().constData());
    watch.stop();
    QVERIFY(shown.contains(progress));
    auto* status = Find<TStatusLine>("StatusLine");
    QCOMPARE(status->Text(), expected);
    QCOMPARE(status->accessibleDescription(), expected);
    if (status->IsWarning())
      QCOMPARE(Name(status), (korean ? "경고: " : "Warning: ") + expected.section(". ", 0, 0));
    if (button == "Button3" || button == "Button4") {
      QVERIFY(!buttons.isEmpty());
      if (korean && !QtSpeaksKorean()) QSKIP("qtbase_ko.qm is not installed (qt6-translations-l10n): Qt's buttons stay English");
      for (const QString& seen : buttons) QCOMPARE(seen, korean ? QString("확인/취소") : QString("OK/Cancel"));
    }
  }

  // Switching re-labels the window at once (the status line, the names screen readers
  // hear, the selectors, the note), changes no box, and is remembered; the system's
  // entry follows the locale again.
  void switchRelabelsAndIsRemembered() {
    NewForm();
    // A text made on a legacy Korean system, decrypted as UTF-8: a warning with an action.
    CodePageConverter converter("UTF-8", "CP949");
    std::string cp949;
    const std::string note = "옛 메모";
    converter.Convert(note.data(), note.size(), cp949);
    converter.Finish(cp949);
    TMC_rijndael cipher;
    memo1->setPlainText("a");
    memo2->setPlainText(QString::fromStdString(EncryptWholeText(cipher, cp949, "secret")));
    password->setText("secret");
    Click("Button2");
    auto* status = Find<TStatusLine>("StatusLine");
    auto* action = Find<QPushButton>("StatusAction");
    QVERIFY2(status->Text().startsWith("The decrypted text is not UTF-8 text: line 1 holds a byte 0x"),
             qPrintable(status->Text()));
    QCOMPARE(action->text(), QString("Read as CP949"));
    const QString boxes[] = {memo1->toPlainText(), memo2->toPlainText(), memo3->toPlainText()};

    form->Language->activated(form->Language->findText("한국어"));  // as a pick sends it
    QCOMPARE(form->Speaks(), Language::Korean);
    QVERIFY2(status->Text().startsWith("복호화된 텍스트는 UTF-8 텍스트가 아닙니다: 1번째 줄에 UTF-8 문자가 아닌 바이트가 있습니다: 0x"),
             qPrintable(status->Text()));
    QVERIFY(Name(status).startsWith("경고: 복호화된 텍스트는"));
    QCOMPARE(action->text(), QString("CP949로 읽기"));
    QVERIFY(action->isVisible());
    QCOMPARE(memo1->toPlainText(), boxes[0]);
    QCOMPARE(memo2->toPlainText(), boxes[1]);
    QCOMPARE(memo3->toPlainText(), boxes[2]);
    const struct {
      QWidget* control;
      const char* name;
    } names[] = {{memo1, "평문"}, {memo2, "암호문"}, {memo3, "복호화된 텍스트"}, {password, "비밀번호"},
                 {form->CodePage, "코드 페이지"}, {form->Language, "언어"},
                 {form->Button1, "Memo 전체 Encrypt"}, {form->Button4, "1줄씩 전체 Decrypt"}};
    for (const auto& n : names) QCOMPARE(Name(n.control), QString(n.name));
    QVERIFY(form->Button3->accessibleDescription().contains("암호 문구"));
    QCOMPARE(Value(form->Language), QString("한국어"));
    QCOMPARE(form->CodePage->itemText(1), QString("CP949 (한국어)"));
    QCOMPARE(form->CodePage->itemText(form->CodePage->count() - 1), QString("기타…"));
    QVERIFY(form->CodePage->toolTip().contains("코드 페이지"));
    QCOMPARE(form->Language->itemText(0), QString("시스템 언어"));
    QCOMPARE(form->LanguageLabel->text(), QString("언어"));
    QVERIFY(form->Label2->text().startsWith("위 버튼"));
    QVERIFY(form->Label2->sizeHint().width() <= 529);  // the note's designed width
    QCOMPARE(form->windowTitle(), QString("Form1"));
    QCOMPARE(form->Button2->text(), QString("Memo 전체 Decrypt"));
    QCOMPARE(Remembered(), QString("ko"));

    // An error at the click boundary speaks it too, and so do the box's buttons.
    form->TextCodePage().Select("ISO-8859-1");
    password->setText("비밀");
    BoxSeen seen;
    QString ok;
    {
      ModalAnswer answer([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) ok = Caption(box->button(QMessageBox::Ok));
        CloseBox(seen)(modal);
      });
      Click("Button1");
    }
    QCOMPARE(seen.text, QString("ISO-8859-1 코드 페이지로 나타낼 수 없는 문자가 비밀번호에 있습니다."));
    if (QtSpeaksKorean()) QCOMPARE(ok, QString("확인"));
    form->TextCodePage().Select("UTF-8");

    // Smaller than its design, the window keeps both selectors whole in the pinned row.
    form->resize(700, 400);
    auto* row = form->findChild<QWidget*>("FormPinnedRow");
    QTRY_VERIFY(row->isVisible());
    for (QWidget* w : {static_cast<QWidget*>(form->CodePage), static_cast<QWidget*>(form->Language),
                       static_cast<QWidget*>(form->LanguageLabel)}) {
      QCOMPARE(w->parentWidget(), row);
      QVERIFY(form->rect().contains(QRect(w->mapTo(form, QPoint()), w->size())));
      QVERIFY(w->width() >= w->sizeHint().width() || w == form->Language);
    }
    form->resize(916, 635);

    // A new start speaks the remembered language; the system's entry follows the locale.
    NewForm();
    QCOMPARE(form->Speaks(), Language::Korean);
    QCOMPARE(form->Language->currentText(), QString("한국어"));
    form->Language->activated(0);
    QCOMPARE(form->Speaks(), Language::English);
    QCOMPARE(Name(memo1), QString("Plain text"));
    QCOMPARE(form->Language->itemText(0), QString("System language"));
    QCOMPARE(Remembered(), QString());
    SetEnvironment("LANG=ko_KR.UTF-8");
    NewForm();
    QCOMPARE(form->Speaks(), Language::Korean);
  }
};

int main(int argc, char** argv) {
  // The remembered choice goes to a directory of the test's own, never the user's.
  QTemporaryDir config;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  return RunWindowTest<LanguageTest>(argc, argv);
}

#include "test_language.moc"
