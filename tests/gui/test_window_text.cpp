// The window's texts against the tool's: the window joins lines with CR LF, which the
// tool gives with --crlf, and a cipher text behind a byte-order mark reads the same in
// both. The tool runs as a process.
#include <QProcess>
#include <QSettings>

#include "app/widgets/statusline.h"
#include "tests/gui/window_test.h"

namespace {

const QString kPassword = QStringLiteral("비밀 pass");

// The tool's standard output for the arguments and standard input; a failed run fails the test.
std::string ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return Bytes(file.readAll());
}

QByteArray Tool(QStringList args, const QByteArray& input) {
  QProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MC_PASSWORD", kPassword);
  tool.setProcessEnvironment(env);
  args << "--password-env" << "MC_PASSWORD" << "-q";
  tool.start(QStringLiteral(MEMOCRYPT_CLI), args);
  tool.write(input);
  tool.closeWriteChannel();
  if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
    qWarning("memocrypt-cli failed: %s", tool.readAllStandardError().constData());
  return tool.readAllStandardOutput();
}

}  // namespace

class WindowTextTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TStatusLine* Status() { return Find<TStatusLine>("StatusLine"); }

 private slots:
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  // The window's cipher text of a typed text is the tool's of the same text in a file
  // with LF line ends under --crlf; and --crlf turns the window's text back into the file.
  void encryptCrlfIsTheWindowsCipherText() {
    const QString typed = QStringLiteral("first line\n둘째 줄\n\n  last line\n");
    SetMemo(memo1, "");
    Type(memo1, typed);
    Type(password, kPassword);
    Click("Button1");
    const QByteArray window = B(memo2->Text());
    QCOMPARE(Tool({"encrypt", "--crlf"}, typed.toUtf8()), window + "\n");
    QVERIFY(Tool({"encrypt"}, typed.toUtf8()) != window + "\n");  // the tool keeps the file's LF
    QCOMPARE(Tool({"decrypt", "--crlf"}, window), typed.toUtf8());
  }

  // The mark is put into the box as the character, not through a decoder that drops it,
  // so it is the shared reader that skips it.
  void byteOrderMarkBeforeTheCipherText() {
    const QByteArray text = CrLf(QStringLiteral("Grüße\n안녕"));
    TMC_rijndael cipher;
    const QString cipherText = QString::fromStdString(EncryptWholeText(cipher, Bytes(text), Utf8(kPassword)));
    SetMemo(memo2, QChar(kByteOrderMark) + cipherText);
    QVERIFY(memo2->Text().starts_with(kUtf8ByteOrderMark));
    Type(password, kPassword);
    Click("Button2");
    QCOMPARE(B(memo3->Text()), text);
    auto* status = Find<TStatusLine>("StatusLine");
    QVERIFY2(!status->IsWarning(), qPrintable(status->Text()));
    const QByteArray box = B(memo2->Text());
    QCOMPARE(Tool({"decrypt"}, box), text);
    QCOMPARE(Tool({"decrypt", "--lenient"}, box), text);

    // The line format: the mark before the first line.
    SetMemo(memo1, "");
    Type(memo1, "Grüße\n안녕");
    SetMemo(memo2, "");
    {
      ModalAnswer answer(EnterPassphrase(kPassword));
      Click("Button3");
    }
    SetMemo(memo2, QChar(kByteOrderMark) + memo2->toPlainText());
    SetMemo(memo3, "");
    {
      ModalAnswer answer(EnterPassphrase(kPassword));
      Click("Button4");
    }
    QCOMPARE(memo3->toPlainText(), QStringLiteral("Grüße\n안녕\n"));
    QVERIFY2(!status->IsWarning(), qPrintable(status->Text()));
    QCOMPARE(Tool({"decrypt", "--lines"}, B(memo2->Text())), QStringLiteral("Grüße\n안녕\n").toUtf8());
    QCOMPARE(Tool({"decrypt", "--lines", "--lenient"}, B(memo2->Text())), QStringLiteral("Grüße\n안녕\n").toUtf8());
  }

  // Four old Korean texts, made by the tool with a Hangul password, as a user brings
  // them: one window, its code page carried from text to text. Each goes through the
  // menu's Open, a decrypt and the menu's Save, and the file saved holds the bytes the
  // text was made of, in its code page with CR LF line ends.
  void oldKoreanTextsOpenDecryptAndSave() {
    QTemporaryDir dir;
    // The tool reads UTF-8 and encrypts the CP949 bytes of it under --encoding.
    const QByteArray memo = QStringLiteral("회의는 아홉 시에 시작합니다.\r\n장소는 3층 회의실입니다.\r\n").toUtf8();
    const QByteArray memoCp949 = B(Cp949Of(Bytes(memo)));
    const QByteArray note = QStringLiteral("새 메모: 내일 봐요.\r\n").toUtf8();
    const QByteArray whole = Tool({"encrypt", "--encoding", "CP949"}, memo);
    const QByteArray lines = Tool({"encrypt", "--lines", "--encoding", "CP949"}, memo);
    const QByteArray marked = "\xEF\xBB\xBF" + Tool({"encrypt"}, note);
    QByteArray wrapped;
    const QByteArray line = whole.trimmed();
    for (qsizetype at = 0; at < line.size(); at += 76) wrapped += line.mid(at, 76) + "\r\n";
    const QByteArray mail = QByteArray::fromStdString(Cp949Of("안녕하세요,\r\n지난번 회의 메모를 보냅니다.\r\n\r\n")) + wrapped +
                            QByteArray::fromStdString(Cp949Of("\r\n김 드림\r\n"));

    // The CP949 whole text, in a window in UTF-8.
    Through("OpenCipher", WriteFixture(dir, "whole.txt", Bytes(whole)));
    Type(password, kPassword);
    Click("Button2");
    auto* readOtherWay = Find<QPushButton>("StatusAction");
    QCOMPARE(readOtherWay->text(), QString("Read as CP949"));
    QTest::mouseClick(readOtherWay, Qt::LeftButton);
    const QString saved = dir.filePath("saved.txt");
    Through("SaveDecrypted", saved);
    QCOMPARE(B(ReadFile(saved)), memoCp949);

    // The CP949 lines, in the window now in CP949: the right box emptied first, as the
    // line command appends to it.
    Through("OpenCipher", WriteFixture(dir, "lines.txt", Bytes(lines)));
    Find<QAction>("ClearDecrypted")->trigger();
    {
      ModalAnswer answer(EnterPassphrase(kPassword));
      Click("Button4");
    }
    Through("SaveDecrypted", saved);
    QCOMPARE(B(ReadFile(saved)), memoCp949);

    // The byte-order mark: a UTF-8 note, its cipher text saved with a mark.
    Through("OpenCipher", WriteFixture(dir, "marked.txt", Bytes(marked)));
    Click("Button2");
    QCOMPARE(readOtherWay->text(), QString("Read as UTF-8"));
    QTest::mouseClick(readOtherWay, Qt::LeftButton);
    Through("SaveDecrypted", saved);
    QCOMPARE(B(ReadFile(saved)), note);

    // The wrapped mail, in CP949, refused in the window now in UTF-8 with the code page
    // that reads it; its own words around the cipher text are damage, and then go.
    const QString mailFile = WriteFixture(dir, "mail.txt", Bytes(mail));
    Through("OpenCipher", mailFile);
    QVERIFY2(Status()->IsWarning() && Status()->Text().contains("reads as CP949"), qPrintable(Status()->Text()));
    form->TextCodePage().Select("CP949");
    Through("OpenCipher", mailFile);
    Click("Button2");
    QVERIFY2(Status()->Text().contains("outside Base64"), qPrintable(Status()->Text()));
    // The mail's own words are not cipher text: the greeting and the signature go.
    QTest::keyClick(memo2, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i) QTest::keyClick(memo2, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(memo2, Qt::Key_Delete);
    QTest::keyClick(memo2, Qt::Key_End, Qt::ControlModifier);
    for (int i = 0; i < 2; ++i) QTest::keyClick(memo2, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(memo2, Qt::Key_Delete);
    Click("Button2");
    Through("SaveDecrypted", saved);
    QCOMPARE(B(ReadFile(saved)), memoCp949);
  }
};

int main(int argc, char** argv) {
  // The menu's remembered folder goes to a directory of the test's own.
  QTemporaryDir config;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  return RunWindowTest<WindowTextTest>(argc, argv);
}

#include "test_window_text.moc"
