// The platform layer under the window: the application's title and its guard around
// handlers, the text box's lines and its code page.
#include <stdexcept>

#include "formats/base64reader.h"
#include "tests/gui/window_test.h"

// Checks what a user sees in the window's message boxes, title and text boxes, mostly as tables of
// input and expected result. Qt Test calls init and cleanup around every row, so a row finds a
// newly opened window and leaves no text or code page choice to the next. A slot whose name ends
// in _data fills the table that the slot of the same name reads with QFETCH. The expected bytes
// carry CR LF breaks, while the editor's own text has a bare LF.
class ControlsTest : public QObject, protected WindowFixture {
  Q_OBJECT

 private slots:
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  // Whatever a handler raises, the box has a message (only EAbort shows none).
  void handlerExceptions_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");  // null: no box at all
    // A null QString differs from an empty one: the test asks isNull, so an empty string here
    // would demand a box with no text.
    QTest::newRow("EAbort is silent") << 0 << QString();
    QTest::newRow("framework text gets a dot")
        << 1 << "Unable to allocate sufficient memory for hash digest.";
    QTest::newRow("out of memory") << 2 << "Out of memory.";
    QTest::newRow("string too long") << 3 << "Out of memory.";
    // The line, column and character passed to Base64Error below turn up in this text; the 7 does
    // not.
    QTest::newRow("a format's error") << 4 << "line 2, column 3: '!' is not a Base64 character.";
    QTest::newRow("another std::exception") << 5 << "disk on fire.";
    QTest::newRow("outside std::exception") << 6 << "An unexpected error occurred.";
    QTest::newRow("empty message") << 7 << "An unexpected error occurred.";
  }
  void handlerExceptions() {
    QFETCH(int, kind);
    QFETCH(QString, shown);
    BoxSeen seen;
    // The closer must stand ready before Guard runs, because a modal box holds up its caller until
    // something closes it.
    ModalAnswer answer(CloseBox(seen));
    TApplication::Guard(nullptr, [kind] {
      switch (kind) {
        case 0: throw EAbort();
        case 1: throw Exception("Unable to allocate sufficient memory for hash digest");
        case 2: throw std::bad_alloc();
        case 3: throw std::length_error("basic_string::_M_create");
        case 4: throw Base64Error(Base64Error::Kind::BadCharacter, 7, 2, 3, '!');
        case 5: throw std::runtime_error("disk on fire");
        // An int has no what(), so only a catch-all handler can stop it.
        case 6: throw 42;
        default: throw Exception("");
      }
    });
    QCOMPARE(answer.count, shown.isNull() ? 0 : 1);
    if (!shown.isNull()) QCOMPARE(seen.text, shown);
  }


  void exceptionText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // The last character decides: a letter or digit, Hangul included, gets a dot, while a dot,
    // comma, closing parenthesis or space stays as it is. Empty text stays empty here, though an
    // Exception raised with an empty message is shown as an unexpected error.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("letter") << "Cipher not initialized" << "Cipher not initialized.";
    QTest::newRow("digit") << "line 7" << "line 7.";
    QTest::newRow("question mark") << "why?" << "why?.";
    QTest::newRow("dot") << "Done." << "Done.";
    QTest::newRow("exclamation") << "Stop!" << "Stop!";
    QTest::newRow("parenthesis") << "(none)" << "(none)";
    QTest::newRow("comma") << "a," << "a,";
    QTest::newRow("space") << "a " << "a ";
    QTest::newRow("hangul") << "오류" << "오류.";
  }
  void exceptionText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ExceptionText(Utf8(message)), shown);
  }


  void applicationTitle_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/usr/bin/memocrypt" << "memocrypt";
    // The first letter keeps its case, the rest turn lower case, and everything from the first dot
    // goes.
    QTest::newRow("case and suffix") << "/opt/MemoCRYPT.bin" << "Memocrypt";
    QTest::newRow("first dot") << "/x/Memo.crypt.exe" << "Memo";
    // The folder has to go before the dot is looked for, or the cut would fall inside "/a.b".
    QTest::newRow("dot in the folder") << "/a.b/prog" << "prog";
  }
  void applicationTitle() {
    QFETCH(QString, file);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(file), title);
  }


  void memoLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("no final break") << "a\nb" << QStringList{"a", "b"};
    // A final break ends its line and opens no further one, so this gives two lines, and "a\n\n"
    // gives "a" and one empty line.
    QTest::newRow("final break") << "a\nb\n" << QStringList{"a", "b"};
    QTest::newRow("empty last line") << "a\n\n" << QStringList{"a", ""};
    QTest::newRow("only a break") << "\n" << QStringList{""};
  }
  void memoLines() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    SetMemo(memo1, text);
    QByteArrayList expected;
    for (const QString& line : lines) expected << line.toUtf8();
    QCOMPARE(L(LinesOf(*memo1)), expected);
  }


  // Add fills an empty last line or starts a new one; a NUL ends what is shown.
  void memoAddAndNul_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArrayList>("added");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("into empty") << "" << QByteArrayList{"x"} << QByteArray("x\r\n");
    QTest::newRow("after a break") << "a\n" << QByteArrayList{"x", "y"} << QByteArray("a\r\nx\r\ny\r\n");
    // Text without a final break stays without one: x goes in as "\r\nx", then y as "\r\ny".
    QTest::newRow("no final break") << "a" << QByteArrayList{"x", "y"} << QByteArray("a\r\nx\r\ny");
    // The length 5 carries the NUL into the array. Filling the empty box would leave "ab", the
    // hidden rest and a break, but all from the NUL on is lost, so y has to bring its own break.
    QTest::newRow("NUL, then a break first") << "" << QByteArrayList{QByteArray("ab\0cd", 5), "y"}
                                             << QByteArray("ab\r\ny");
  }
  void memoAddAndNul() {
    QFETCH(QString, text);
    QFETCH(QByteArrayList, added);
    QFETCH(QByteArray, result);
    SetMemo(memo3, text);
    for (const QByteArray& line : added) memo3->Lines->Add(Bytes(line));
    QCOMPARE(B(memo3->Text()), result);
  }


  void memoSetText() {
    // The count of 26 takes in the NUL and what follows; without it the string would end at "up
    // to" and the test would show nothing.
    memo3->SetText(std::string("shown\r\nup to\0hidden\r\nlines", 26));
    QCOMPARE(memo3->toPlainText(), QString("shown\nup to"));
    // Writing what the box holds leaves it alone, cursor and all.
    QTextCursor cursor = memo3->textCursor();
    // Position 3 is a telltale, since setting the text anew would send the cursor back to 0.
    cursor.setPosition(3);
    memo3->setTextCursor(cursor);
    memo3->SetText("shown\r\nup to");
    QCOMPARE(memo3->textCursor().position(), 3);
  }


  // The boxes are bytes of the code page: CP949 reads and writes Hangul as two bytes;
  // bytes no code page character (a wrong password) show as U+FFFD.
  void codePage_data() {
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << "UTF-8" << QByteArray("\xed\x95\x9c") << "한";
    // The literal is split because a hex escape takes every hex digit after it, and b is one.
    QTest::newRow("UTF-8, invalid") << "UTF-8" << QByteArray("a\xff" "b") << "a\uFFFDb";
    QTest::newRow("CP949") << "CP949" << QByteArray("\xc7\xd1\xb1\xdb") << "한글";
    QTest::newRow("CP949, invalid in the middle") << "CP949" << QByteArray("\xc7\xd1\x80z") << "한\uFFFDz";
    QTest::newRow("CP949, cut at the end") << "CP949" << QByteArray("a\xc7") << "a\uFFFD";
  }
  void codePage() {
    QFETCH(QString, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    form->TextCodePage().Select(codePage.toStdString());
    memo3->SetText(Bytes(bytes));
    QCOMPARE(memo3->toPlainText(), shown);
    // U+FFFD no longer tells which byte it replaced, so only rows without it can be read back as
    // the same bytes.
    if (!shown.contains(u'\uFFFD')) QCOMPARE(B(memo3->Text()), bytes);
  }

  // Each window converts in a code page of its own: a choice made in one changes no other.
  void codePageBelongsToItsWindow() {
    const std::unique_ptr<TForm1> other(new TForm1(Application));
    other->TextCodePage().Select("UTF-8");
    // Chosen last, so a shared setting would make the other window give two bytes as well, not the
    // three of UTF-8.
    form->TextCodePage().Select("CP949");
    memo1->setPlainText("한");
    other->Memo1->setPlainText("한");
    QCOMPARE(B(memo1->Text()), QByteArray("\xc7\xd1"));
    QCOMPARE(B(other->Memo1->Text()), QByteArray("\xed\x95\x9c"));
  }


  void codePageFromEnvironment() {
    qputenv("MEMOCRYPT_ENCODING", "CP949");
    QCOMPARE(WindowCodePage::FromEnvironment(), std::string("CP949"));
    // The variable belongs to the whole process and would reach later tests. Without it a code
    // page must still be named, whichever it is.
    qunsetenv("MEMOCRYPT_ENCODING");
    QVERIFY(!WindowCodePage::FromEnvironment().empty());
  }

};

int main(int argc, char** argv) { return RunWindowTest<ControlsTest>(argc, argv); }

#include "test_controls.moc"
