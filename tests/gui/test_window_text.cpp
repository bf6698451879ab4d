// The window's texts against the tool's: the window joins lines with CR LF, which the
// tool gives with --crlf, and a cipher text behind a byte-order mark reads the same in
// both. The tool runs as a process.
#include <QProcess>

#include "app/widgets/statusline.h"
#include "tests/gui/window_test.h"

namespace {

const QString kPassword = QStringLiteral("비밀 pass");

// The tool's standard output for the arguments and standard input; a failed run fails the test.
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
};

int main(int argc, char** argv) { return RunWindowTest<WindowTextTest>(argc, argv); }

#include "test_window_text.moc"
