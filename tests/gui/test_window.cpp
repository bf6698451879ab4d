// The main window driven as a person would: typing into the boxes, clicking the
// buttons, answering the passphrase prompt and the error boxes. Expected cipher texts
// come from the window-free command functions, which their own tests hold to OpenSSL.
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "application.h"
#include "controls.h"
#include "lines.h"
#include "mcrijndael.h"
#include "memocryptmain.h"
#include "tmemo.h"
#include "unit1.h"
#include "wholetext.h"
#include "windowcodepage.h"

namespace {

std::string Bytes(const QByteArray& b) { return std::string(b.constData(), static_cast<std::size_t>(b.size())); }
std::string Utf8(const QString& s) { return Bytes(s.toUtf8()); }
// Byte strings compared as QByteArray, so a failure prints both sides.
QByteArray B(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// A text box as a plain list of lines, for the expected results.
struct VectorLines : TextLines {
  std::size_t Count() const override { return lines.size(); }
  std::string Get(std::size_t index) const override { return lines.at(index); }
  void Add(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

VectorLines LinesOf(const TMemo& memo) {
  VectorLines v;
  for (std::size_t i = 0; i < memo.Lines->Count(); ++i) v.Add(memo.Lines->Strings(i));
  return v;
}

QByteArrayList L(const VectorLines& v) {
  QByteArrayList list;
  for (const std::string& line : v.lines) list << B(line);
  return list;
}

// Types text as key presses; "\n" is the Enter key. QTest::keyClicks knows no Hangul,
// so each run of characters goes as one key event carrying that text.
void Type(QWidget* widget, const QString& text) {
  const QStringList pieces = text.split(u'\n');
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    if (i > 0) QTest::keyClick(widget, Qt::Key_Return);
    if (!pieces[i].isEmpty()) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, pieces[i], Qt::NoModifier);
  }
}

// Answers each modal window (the prompt, a message box) from inside the loop that
// waits for it: polls activeModalWidget every 10 ms while the click blocks.
class ModalAnswer {
 public:
  explicit ModalAnswer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == last_) return;
      last_ = modal;
      ++count;
      answer_(modal);
    });
    timer_.start(10);
  }
  int count = 0;

 private:
  std::function<void(QWidget*)> answer_;
  QPointer<QWidget> last_;
  QTimer timer_;
};

// What an error box showed; it is closed with its OK button.
struct BoxSeen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QAbstractButton*>::size_type buttons = 0;
};

std::function<void(QWidget*)> CloseBox(BoxSeen& seen) {
  return [&seen](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      modal->close();
      return;
    }
    seen = {box->windowTitle(), box->text(), box->icon(), box->buttons().size()};
    box->button(QMessageBox::Ok)->click();
  };
}

// Types the passphrase into the prompt and presses Enter.
std::function<void(QWidget*)> EnterPassphrase(const QString& passphrase) {
  return [passphrase](QWidget* modal) {
    auto* edit = modal->findChild<QLineEdit*>();
    Type(edit, passphrase);
    QTest::keyClick(edit, Qt::Key_Return);
  };
}

constexpr int kFold = FoldedTextEdit::kFold;

// A line of n characters, ASCII with Hangul between, and a surrogate pair where the
// first fold would cut it in two.
QString LongLine(int n, char16_t first = u'a') {
  QString line;
  for (int i = 0; line.size() < n; ++i) {
    if (line.size() == kFold - 1 && n > kFold) line += QString::fromUcs4(U"\U0001F600");
    else line += i % 7 == 3 ? QChar(char16_t(u'가' + i % 100)) : QChar(char16_t(first + i % 26));
  }
  return line;
}

// The bytes the commands see for a text written with '\n' breaks.
QByteArray CrLf(QString text) { return text.replace(u'\n', QStringLiteral("\r\n")).toUtf8(); }

// Where character logical of the box's text (lines joined by '\n') is in the document.
// At a fold that is the end of one piece or the start of the next: later picks which.
int DocumentPosition(const TMemo* memo, int logical, bool later = false) {
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
    const int length = block.length() - 1;
    const bool folded = FoldedTextEdit::IsContinuation(block.next());
    if (logical < length || (logical == length && !(later && folded))) return block.position() + logical;
    logical -= length + (folded ? 0 : 1);
  }
  qFatal("position past the text");
}

int LogicalPosition(const TMemo* memo) { return memo->Span(0, memo->textCursor().position(), u"\n").size(); }

// No piece is so long that Qt's whole-paragraph layout would show.
int LongestBlock(const TMemo* memo) {
  int longest = 0;
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
    longest = std::max(longest, block.length() - 1);
  return longest;
}

// Keys as a person presses them: '\n' Enter, '\b' Backspace, '\x7f' Delete, '→', '←',
// '↓' and '↑' the arrow keys; every other run of characters is one key event with that
// text.
void Keys(QWidget* widget, const QString& keys) {
  static const std::pair<QChar, Qt::Key> named[] = {
      {u'\n', Qt::Key_Return}, {u'\b', Qt::Key_Backspace}, {u'\x7f', Qt::Key_Delete},
      {u'→', Qt::Key_Right},   {u'←', Qt::Key_Left},   {u'↓', Qt::Key_Down}, {u'↑', Qt::Key_Up},
  };
  QString run;
  auto flush = [&] {
    if (!run.isEmpty()) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, run, Qt::NoModifier);
    run.clear();
  };
  for (QChar c : keys) {
    const auto* key = std::find_if(std::begin(named), std::end(named), [c](const auto& k) { return k.first == c; });
    if (key == std::end(named)) {
      run += c;
      continue;
    }
    flush();
    QTest::keyClick(widget, key->second);
  }
  flush();
}

void UndoAll(TMemo* memo) {
  while (memo->document()->isUndoAvailable()) memo->undo();
}
void RedoAll(TMemo* memo) {
  while (memo->document()->isRedoAvailable()) memo->redo();
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private:
  TForm1* form = nullptr;
  TMemo *memo1 = nullptr, *memo2 = nullptr, *memo3 = nullptr;
  TEdit* password = nullptr;

  template <class T>
  T* Find(const char* name) {
    T* widget = form->findChild<T*>(QString::fromLatin1(name));
    if (!widget) qFatal("no control %s", name);
    return widget;
  }
  void Click(const char* button) { QTest::mouseClick(Find<TButton>(button), Qt::LeftButton); }
  void SetMemo(TMemo* memo, const QString& text) { memo->setPlainText(text); }

 private slots:
  void init() {
    windowcodepage::Select("UTF-8");
    form = new TForm1(Application);
    form->show();
    memo1 = Find<TMemo>("Memo1");
    memo2 = Find<TMemo>("Memo2");
    memo3 = Find<TMemo>("Memo3");
    password = Find<TEdit>("Edt_Password");
  }
  void cleanup() {
    delete form;
    form = nullptr;
  }

  void wholeTextButtons_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QByteArray>("bytes");  // what Memo1's text is to the commands
    QTest::newRow("empty") << "" << "pw" << QByteArray();
    QTest::newRow("short, empty password") << "abc" << "" << QByteArray("abc");
    QTest::newRow("lines joined by CR LF") << "ab\ncd\n" << "pw" << QByteArray("ab\r\ncd\r\n");
    QTest::newRow("one block") << "0123456789abcdef" << "pw" << QByteArray("0123456789abcdef");
    QTest::newRow("hangul text and password") << "안녕\n하세요, 세계" << "비밀 번호"
                                              << QString("안녕\r\n하세요, 세계").toUtf8();
  }
  void wholeTextButtons() {
    QFETCH(QString, typed);
    QFETCH(QString, pass);
    QFETCH(QByteArray, bytes);
    SetMemo(memo1, "");
    Type(memo1, typed);
    Type(password, pass);
    QCOMPARE(password->text(), pass);
    QCOMPARE(B(memo1->Text()), bytes);

    TMC_rijndael reference;
    const std::string expected = EncryptWholeText(reference, Bytes(bytes), Utf8(pass));
    SetMemo(memo2, "stale\nlines");
    Click("Button1");
    Click("Button1");  // replaces, never accumulates
    QCOMPARE(B(memo2->Text()), B(expected));
    QCOMPARE(B(memo1->Text()), bytes);

    SetMemo(memo3, "old");
    Click("Button2");
    QCOMPARE(B(memo3->Text()), bytes);
    QCOMPARE(memo3->toPlainText(), memo1->toPlainText());
  }

  void lineButtons() {
    SetMemo(memo1, "");
    Type(memo1, "first\n\n   \n둘째 줄\n\n\nlast\n\n");
    SetMemo(memo2, "kept");  // no line break at its end
    const VectorLines plain = LinesOf(*memo1);
    QCOMPARE(L(plain), (QByteArrayList{"first", "", "   ", QString("둘째 줄").toUtf8(), "", "", "last", ""}));

    VectorLines expected;
    expected.Add("kept");
    EncryptLines(Utf8("비밀 pass"), plain, expected);
    {
      QString title, label;
      QLineEdit::EchoMode echo = QLineEdit::Normal;
      bool okIsDefault = false;
      ModalAnswer answer([&](QWidget* modal) {
        title = modal->windowTitle();
        label = static_cast<QInputDialog*>(modal)->labelText();
        echo = modal->findChild<QLineEdit*>()->echoMode();
        auto* buttons = modal->findChild<QDialogButtonBox*>();
        okIsDefault = buttons->button(QDialogButtonBox::Ok)->isDefault();
        EnterPassphrase("비밀 pass")(modal);
      });
      Click("Button3");
      QCOMPARE(answer.count, 1);
      QCOMPARE(title, QString("Passphrase"));
      QCOMPARE(label, QString("Enter passphrase"));
      QCOMPARE(echo, QLineEdit::Password);
      QVERIFY(okIsDefault);
    }
    QCOMPARE(L(LinesOf(*memo2)), L(expected));
    QVERIFY(memo2->Text().starts_with("kept\r\n"));

    // A second run appends again, from a fresh key: the same lines once more.
    {
      ModalAnswer answer(EnterPassphrase("비밀 pass"));
      Click("Button3");
    }
    QCOMPARE(memo2->Lines->Count(), 1 + 2 * (expected.lines.size() - 1));

    // One run decrypts to the non-empty lines, appended after Memo3's own.
    SetMemo(memo2, "");
    SetMemo(memo3, "old\n");
    {
      ModalAnswer answer(EnterPassphrase("비밀 pass"));
      Click("Button3");
    }
    {
      ModalAnswer answer(EnterPassphrase("비밀 pass"));
      Click("Button4");
    }
    QCOMPARE(B(memo3->Text()), "old\r\nfirst\r\n   \r\n" + QString("둘째 줄").toUtf8() + "\r\nlast\r\n");
  }

  void cancelChangesNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("way");  // 0 Escape, 1 Cancel button, 2 close box
    for (const char* button : {"Button3", "Button4"})
      for (int way : {0, 1, 2})
        QTest::addRow("%s, %s", button, way == 0 ? "Escape" : way == 1 ? "Cancel" : "close box")
            << QString(button) << way;
  }
  void cancelChangesNothing() {
    QFETCH(QString, button);
    QFETCH(int, way);
    SetMemo(memo2, "YWJj\nZGVm");
    SetMemo(memo3, "three");
    const QString before[] = {memo1->toPlainText(), memo2->toPlainText(), memo3->toPlainText()};
    ModalAnswer answer([way](QWidget* modal) {
      Type(modal->findChild<QLineEdit*>(), "typed, then dropped");
      if (way == 0) QTest::keyClick(modal, Qt::Key_Escape);
      if (way == 1) modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
      if (way == 2) modal->close();
    });
    Click(button.toLatin1().constData());
    QCOMPARE(answer.count, 1);
    QCOMPARE(memo1->toPlainText(), before[0]);
    QCOMPARE(memo2->toPlainText(), before[1]);
    QCOMPARE(memo3->toPlainText(), before[2]);
    QVERIFY(!QApplication::activeModalWidget());
  }

  // The prompt takes at most 255 bytes of the code page, not 255 UTF-16 units.
  void passphraseByteLimit_data() {
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("accepted");
    QTest::newRow("ASCII") << "UTF-8" << "a" << 255;
    QTest::newRow("Hangul, 3 bytes in UTF-8") << "UTF-8" << "한" << 85;
    QTest::newRow("Hangul, 2 bytes in CP949") << "CP949" << "한" << 127;
  }
  void passphraseByteLimit() {
    QFETCH(QString, codePage);
    QFETCH(QString, character);
    QFETCH(int, accepted);
    windowcodepage::Select(codePage.toStdString());
    SetMemo(memo1, "x");
    SetMemo(memo2, "");
    QString typed, shared;
    ModalAnswer answer([&](QWidget* modal) {
      auto* edit = modal->findChild<QLineEdit*>();
      for (int i = 0; i < 300; ++i) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, character, Qt::NoModifier);
      shared = edit->text();  // shares the edit box's buffer
      typed = QString(shared.constData(), shared.size());
      QTest::keyClick(edit, Qt::Key_Return);
    });
    Click("Button3");
    QCOMPARE(typed, character.repeated(accepted));
    // The prompt wiped its edit box's buffer before the dialog went.
    QVERIFY(std::all_of(shared.cbegin(), shared.cend(), [](QChar c) { return c.isNull(); }));
    VectorLines source, expected;
    source.Add("x");
    EncryptLines(windowcodepage::ToBytes(typed), source, expected);
    QCOMPARE(L(LinesOf(*memo2)), L(expected));
  }

  // A character the code page lacks fails the command with a box naming it (or, in a
  // secret, naming only the secret), and no box changes; afterwards the window works.
  void codePageFailureChangesNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("where");  // the box that holds the character
    QTest::addColumn<QString>("shown");
    const QString named = "The character \u201C한\u201D (U+D55C) cannot be represented in the code page ISO-8859-1.";
    QTest::newRow("whole text") << "Button1" << "Memo1" << named;
    QTest::newRow("whole text decrypt") << "Button2" << "Memo2" << named;
    QTest::newRow("line by line, third line") << "Button3" << "Memo1" << named;
    QTest::newRow("line by line decrypt") << "Button4" << "Memo2" << named;
    QTest::newRow("password") << "Button1" << "Edt_Password"
                              << "The password holds a character that cannot be represented in the code page ISO-8859-1.";
    QTest::newRow("passphrase") << "Button3" << "prompt"
                                << "Passphrase holds a character that cannot be represented in the code page ISO-8859-1.";
  }
  void codePageFailureChangesNothing() {
    QFETCH(QString, button);
    QFETCH(QString, where);
    QFETCH(QString, shown);
    windowcodepage::Select("ISO-8859-1");
    SetMemo(memo1, "caf\u00e9\n\nline");
    SetMemo(memo2, "YWJj\nZGVm");
    SetMemo(memo3, "three");
    if (where == "Edt_Password") Type(password, "pass한");
    if (where == "Memo1") SetMemo(memo1, "caf\u00e9\n\nline 한\nmore");
    if (where == "Memo2") SetMemo(memo2, "YWJj\nZGVm한");
    const QString before[] = {memo1->toPlainText(), memo2->toPlainText(), memo3->toPlainText()};

    BoxSeen seen;
    {
      const auto closeBox = CloseBox(seen);
      ModalAnswer answer([&](QWidget* modal) {
        if (qobject_cast<QInputDialog*>(modal))
          EnterPassphrase("pass한")(modal);
        else
          closeBox(modal);
      });
      Click(button.toLatin1().constData());
      // The box alone: a bad character in a box stops the command before its prompt.
      QCOMPARE(answer.count, where == "prompt" ? 2 : 1);
    }
    QCOMPARE(seen.text, shown);
    QCOMPARE(seen.title, Application->Title);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, qsizetype{1});
    QCOMPARE(memo1->toPlainText(), before[0]);
    QCOMPARE(memo2->toPlainText(), before[1]);
    QCOMPARE(memo3->toPlainText(), before[2]);

    // Still usable: the same command with the text mended.
    SetMemo(memo1, "caf\u00e9");
    SetMemo(memo2, "");
    password->clear();
    Click("Button1");
    TMC_rijndael reference;
    QCOMPARE(B(memo2->Text()), B(EncryptWholeText(reference, "caf\xe9", "")));
  }

  void handlerExceptions_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");  // null: no box at all
    QTest::newRow("EAbort is silent") << 0 << QString();
    QTest::newRow("framework text gets a dot")
        << 1 << "Unable to allocate sufficient memory for hash digest.";
    QTest::newRow("out of memory") << 2 << "Out of memory.";
    QTest::newRow("outside the family: empty") << 3 << "";
  }
  void handlerExceptions() {
    QFETCH(int, kind);
    QFETCH(QString, shown);
    BoxSeen seen;
    ModalAnswer answer(CloseBox(seen));
    TApplication::Guard(nullptr, [kind] {
      if (kind == 0) throw EAbort();
      if (kind == 1) throw Exception("Unable to allocate sufficient memory for hash digest");
      if (kind == 2) throw std::bad_alloc();
      throw 42;
    });
    QCOMPARE(answer.count, shown.isNull() ? 0 : 1);
    if (!shown.isNull()) QCOMPARE(seen.text, shown);
  }

  void exceptionText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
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
    QTest::newRow("case and suffix") << "/opt/MemoCRYPT.bin" << "Memocrypt";
    QTest::newRow("first dot") << "/x/Memo.crypt.exe" << "Memo";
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
    QTest::newRow("no final break") << "a" << QByteArrayList{"x", "y"} << QByteArray("a\r\nx\r\ny");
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
    memo3->SetText(std::string("shown\r\nup to\0hidden\r\nlines", 26));
    QCOMPARE(memo3->toPlainText(), QString("shown\nup to"));
    // Writing what the box holds leaves it alone, cursor and all.
    QTextCursor cursor = memo3->textCursor();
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
    QTest::newRow("UTF-8, invalid") << "UTF-8" << QByteArray("a\xff" "b") << "a\uFFFDb";
    QTest::newRow("CP949") << "CP949" << QByteArray("\xc7\xd1\xb1\xdb") << "한글";
    QTest::newRow("CP949, invalid in the middle") << "CP949" << QByteArray("\xc7\xd1\x80z") << "한\uFFFDz";
    QTest::newRow("CP949, cut at the end") << "CP949" << QByteArray("a\xc7") << "a\uFFFD";
  }
  void codePage() {
    QFETCH(QString, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    windowcodepage::Select(codePage.toStdString());
    memo3->SetText(Bytes(bytes));
    QCOMPARE(memo3->toPlainText(), shown);
    if (!shown.contains(u'\uFFFD')) QCOMPARE(B(memo3->Text()), bytes);
  }

  void codePageFromEnvironment() {
    qputenv("MEMOCRYPT_ENCODING", "CP949");
    QCOMPARE(windowcodepage::FromEnvironment(), std::string("CP949"));
    qunsetenv("MEMOCRYPT_ENCODING");
    QVERIFY(!windowcodepage::FromEnvironment().empty());
  }

  // A long line is held in pieces, and every way of reading the box joins them again:
  // Text, Lines, the text as a whole and copy, in part or whole. Add goes after it.
  void foldedText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("exactly one piece") << LongLine(kFold);
    QTest::newRow("one past a piece") << LongLine(kFold + 1);
    QTest::newRow("pair at a fold, final break") << LongLine(3 * kFold + 5) + "\n";
    QTest::newRow("between short and empty lines") << "a\n" + LongLine(5000) + "\n\n" + LongLine(2500, u'A') + "\nz";
    QTest::newRow("long last line") << "top\n\n" + LongLine(4 * kFold + 1, u'A');
  }
  void foldedText() {
    QFETCH(QString, text);
    const QByteArray bytes = CrLf(text);
    memo1->SetText(Bytes(bytes));
    QCOMPARE(B(memo1->Text()), bytes);
    QCOMPARE(memo1->toPlainText(), text);
    QVERIFY(LongestBlock(memo1) <= kFold);

    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty()) lines.removeLast();
    QByteArrayList expected;
    for (const QString& line : lines) expected << line.toUtf8();
    QCOMPARE(L(LinesOf(*memo1)), expected);

    memo1->selectAll();
    memo1->copy();
    QCOMPARE(QApplication::clipboard()->text(), text);
    // A selection from inside the first line to inside the last, across every fold.
    const int from = 1, to = static_cast<int>(text.size()) - 2;
    QTextCursor selection = memo1->textCursor();
    selection.setPosition(DocumentPosition(memo1, from));
    selection.setPosition(DocumentPosition(memo1, to), QTextCursor::KeepAnchor);
    memo1->setTextCursor(selection);
    memo1->copy();
    QCOMPARE(QApplication::clipboard()->text(), text.mid(from, to - from));

    memo1->Lines->Add("x");
    memo1->Lines->Add(Utf8(LongLine(kFold + 500, u'A')));
    const QString added = "x\n" + LongLine(kFold + 500, u'A');
    QCOMPARE(B(memo1->Text()), CrLf(text.endsWith(u'\n') ? text + added + "\n" : text + "\n" + added));
  }

  // Typing, Enter, Backspace, Delete and the arrows inside a folded line act on the
  // line as if it were whole, and undo takes every step back to the very text.
  void editFoldedLine_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("later");  // at a fold: the caret at the start of the next piece
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    const QString text = "top\n" + LongLine(3 * kFold) + "\nend";
    const int fold = 4 + kFold - 1;  // the first piece ends before the surrogate pair
    const int inSecond = 4 + kFold + 10, inThird = 4 + 2 * kFold + 7;
    auto inserted = [&](int at, const QString& s) { return QString(text).insert(at, s); };
    QTest::newRow("type in a later piece") << inSecond << false << "가나 xy" << inserted(inSecond, "가나 xy");
    QTest::newRow("Enter in the first piece") << 104 << false << "\n" << inserted(104, "\n");
    QTest::newRow("Enter in a later piece") << inThird << false << "\n" << inserted(inThird, "\n");
    QTest::newRow("Enter at a fold, end of piece") << fold << false << "\n" << inserted(fold, "\n");
    QTest::newRow("Enter at a fold, start of piece") << fold << true << "\n" << inserted(fold, "\n");
    QTest::newRow("Enter, then type the new line") << inSecond << false << "\nnew" << inserted(inSecond, "\nnew");
    QTest::newRow("Backspace at a fold") << fold << true << "\b" << QString(text).remove(fold - 1, 1);
    QTest::newRow("Delete at a fold") << fold << false << "\x7f" << QString(text).remove(fold, 2);
    QTest::newRow("Right over a fold") << fold << false << "→→!" << inserted(fold + 3, "!");
    QTest::newRow("Left over a fold") << fold << true << "←!" << inserted(fold - 1, "!");
    QTest::newRow("Down into the next piece and back") << inSecond << false << "↓↑!" << inserted(inSecond, "!");
    QTest::newRow("a long run is folded again") << 10 << false << QString(3000, u'k') << inserted(10, QString(3000, u'k'));
  }
  void editFoldedLine() {
    QFETCH(int, at);
    QFETCH(bool, later);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    const QString text = "top\n" + LongLine(3 * kFold) + "\nend";
    SetMemo(memo1, text);
    QTextCursor caret = memo1->textCursor();
    caret.setPosition(DocumentPosition(memo1, at, later));
    memo1->setTextCursor(caret);
    Keys(memo1, keys);

    QCOMPARE(memo1->toPlainText(), expected);
    QCOMPARE(B(memo1->Text()), CrLf(expected));
    QCOMPARE(memo1->Lines->Count(), static_cast<std::size_t>(expected.count(u'\n') + 1));
    QVERIFY(LongestBlock(memo1) <= FoldedTextEdit::kRefold);
    UndoAll(memo1);
    QCOMPARE(B(memo1->Text()), CrLf(text));
    RedoAll(memo1);
    QCOMPARE(B(memo1->Text()), CrLf(expected));
  }

  // Pasting a long line into a folded one: one undo step, folded as it goes in.
  void pasteIntoFoldedLine() {
    const QString text = LongLine(3 * kFold);
    const QString pasted = "one\r\n" + LongLine(5 * kFold, u'A') + "\ntwo";
    SetMemo(memo2, text);
    QTextCursor caret = memo2->textCursor();
    caret.setPosition(DocumentPosition(memo2, kFold + 5));
    caret.setPosition(DocumentPosition(memo2, kFold + 9), QTextCursor::KeepAnchor);
    memo2->setTextCursor(caret);
    QApplication::clipboard()->setText(pasted);
    memo2->paste();
    const QString expected = QString(text).replace(kFold + 5, 4, QString(pasted).replace("\r\n", "\n"));
    QCOMPARE(memo2->toPlainText(), expected);
    QCOMPARE(LogicalPosition(memo2), kFold + 5 + pasted.size() - 1);
    QVERIFY(LongestBlock(memo2) <= FoldedTextEdit::kRefold);
    memo2->undo();
    QCOMPARE(memo2->toPlainText(), text);
  }

  // Korean composition through the input method: the preedit shows in the box but is
  // not its text until committed; committed syllables land at the caret, also inside a
  // folded line, and go with one undo.
  void koreanInputMethod_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::newRow("empty box") << "" << 0;
    QTest::newRow("inside a folded line") << LongLine(3 * kFold) << kFold + 10;
  }
  void koreanInputMethod() {
    QFETCH(QString, text);
    QFETCH(int, at);
    SetMemo(memo1, text);
    memo1->setFocus();
    QTextCursor caret = memo1->textCursor();
    caret.setPosition(DocumentPosition(memo1, at));
    memo1->setTextCursor(caret);
    auto compose = [&](const QString& preedit, const QString& commit = {}) {
      QList<QInputMethodEvent::Attribute> attributes;
      if (!preedit.isEmpty()) attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, preedit.size(), 1);
      QInputMethodEvent event(preedit, attributes);
      event.setCommitString(commit);
      QApplication::sendEvent(memo1, &event);
    };
    compose("ㅎ");
    compose("하");
    compose("한");
    QCOMPARE(memo1->toPlainText(), text);
    QCOMPARE(memo1->inputMethodQuery(Qt::ImCursorPosition).toInt() >= 0, true);
    compose("ㄱ", "한");
    compose("그");
    compose("글");
    compose("", "글");
    const QString expected = QString(text).insert(at, "한글");
    QCOMPARE(memo1->toPlainText(), expected);
    QCOMPARE(B(memo1->Text()), CrLf(expected));
    QCOMPARE(LogicalPosition(memo1), at + 2);
    UndoAll(memo1);
    QCOMPARE(memo1->toPlainText(), text);
  }

  // The whole-text buttons on a megabyte memo give exactly what the command functions
  // give; the Base64 line shows in pieces, copies whole and decrypts after a paste.
  void wholeTextButtonsOnLongText() {
    const QString note = "오늘의 메모: 다음 주까지 초안을 보낼 것.\nMeeting notes: draft due Monday.\n\n";
    QString text;
    while (text.toUtf8().size() < (1 << 20)) text += note;
    memo1->SetText(Utf8(text));
    password->setText("비밀 pass");
    TMC_rijndael reference;
    const std::string expected = EncryptWholeText(reference, memo1->Text(), Utf8("비밀 pass"));
    Click("Button1");
    QCOMPARE(B(memo2->Text()), B(expected));
    QCOMPARE(memo2->Lines->Count(), std::size_t{1});
    QVERIFY(memo2->document()->blockCount() > 1000);
    QVERIFY(LongestBlock(memo2) <= kFold);
    memo2->viewport()->repaint();  // the fold marks drawn

    memo2->selectAll();
    memo2->copy();
    QCOMPARE(QApplication::clipboard()->text().toStdString(), expected);
    memo2->SetText("");
    memo2->paste();
    Click("Button2");
    QCOMPARE(B(memo3->Text()), B(memo1->Text()));
  }

  void tabOrder() {
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    memo1->setFocus();
    const char* order[] = {"Memo2", "Memo3", "Edt_Password", "Button1", "Button2", "Button3", "Button4", "CodePage", "Memo1"};
    for (const char* name : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), QString(name));
    }
    QVERIFY(memo1->toPlainText().count(u'\t') == 0);  // Tab moved the focus, typed nothing
  }

  // Every control sits where it was designed, before and after resizing the window.
  void layout() {
    const struct {
      const char* name;
      QRect rect;
    } designed[] = {
        {"Label1", {75, 27, 45, 13}},    {"Edt_Password", {129, 24, 121, 21}}, {"Button1", {304, 24, 161, 25}},
        {"Button2", {568, 24, 161, 25}}, {"Memo1", {72, 64, 257, 409}},       {"Memo2", {336, 64, 257, 409}},
        {"Memo3", {600, 64, 257, 409}},  {"Button3", {304, 492, 161, 25}},    {"Button4", {576, 492, 161, 25}},
        {"Label2", {288, 552, 529, 13}},
    };
    QCOMPARE(form->size(), QSize(916, 635));
    QCOMPARE(form->windowTitle(), QString("Form1"));
    for (const QSize size : {QSize(916, 635), QSize(400, 300), QSize(1400, 1000)}) {
      form->resize(size);
      QApplication::processEvents();
      for (const auto& d : designed) {
        const QRect r = Find<QWidget>(d.name)->geometry();
        // A label only ever widens to its caption.
        const bool label = QByteArray(d.name).startsWith("Label");
        QCOMPARE(r.topLeft(), d.rect.topLeft());
        QCOMPARE(r.height(), d.rect.height());
        if (label) QVERIFY(r.width() >= d.rect.width());
        else QCOMPARE(r.width(), d.rect.width());
      }
    }
    // The captions fit: the password label ends before its box, the note within its width.
    QVERIFY(Find<QWidget>("Label1")->geometry().right() < password->x());
    QVERIFY(Find<QLabel>("Label2")->sizeHint().width() <= 529);
    // The sample text: 32 lines, 14 of them the note.
    const VectorLines sample = LinesOf(*memo1);
    QCOMPARE(sample.lines.size(), std::size_t{32});
    QCOMPARE(std::count_if(sample.lines.begin(), sample.lines.end(), [](const std::string& l) { return !l.empty(); }), std::ptrdiff_t{14});
  }

  // The program's own start and end: closing the main window ends Run, and the exit
  // status is 0; a start-up that fails shows why and also returns 0.
  void runUntilClosed() {
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (Form1 && Form1->isVisible()) Form1->close();
    });
    closer.start(10);
    QCOMPARE(MemocryptMain(), 0);
    QVERIFY(Form1);
    QVERIFY(Application->MainForm == Form1);
    delete Form1;
    Form1 = nullptr;
  }

  void failingStartUp() {
    qputenv("MEMOCRYPT_ENCODING", "NO-SUCH-CODE-PAGE");
    BoxSeen seen;
    int result = -1;
    {
      ModalAnswer answer(CloseBox(seen));
      result = MemocryptMain();
    }
    qunsetenv("MEMOCRYPT_ENCODING");
    QCOMPARE(result, 0);
    QCOMPARE(seen.text, QString("The code page \"NO-SUCH-CODE-PAGE\" is not known to iconv."));
    QVERIFY(!Form1);
  }

  void noDisplay() {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MEMOCRYPT_BINARY), {});
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(program.readAllStandardError().contains("memocrypt-cli"));
  }
};

int main(int argc, char** argv) {
  // ctest sets this too; it is here so the binary also runs by hand on a machine without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" MEMOCRYPT_SCREENS "/1920x1080.json");
  TApplication application(argc, argv);
  application.Initialize();
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_window.moc"
