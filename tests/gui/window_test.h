// What the window tests share: typing and keys, answering modal windows, the text
// boxes read as lines and bytes, and a fixture that opens a fresh main window per test.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "app/platform/application.h"
#include "app/platform/controls.h"
#include "formats/lines.h"
#include "crypto/algorithms/mcrijndael.h"
#include "app/memocryptmain.h"
#include "app/platform/tmemo.h"
#include "app/unit1.h"
#include "formats/codepage.h"
#include "formats/wholetext.h"

inline std::string Bytes(const QByteArray& b) { return std::string(b.constData(), static_cast<std::size_t>(b.size())); }
inline std::string Utf8(const QString& s) { return Bytes(s.toUtf8()); }
// Byte strings compared as QByteArray, so a failure prints both sides.
inline QByteArray B(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// The CP949 bytes of a UTF-8 text, as a legacy Korean system wrote it.
inline std::string Cp949Of(const std::string& utf8) {
  CodePageConverter converter("UTF-8", "CP949");
  std::string out;
  converter.Convert(utf8.data(), utf8.size(), out);
  converter.Finish(out);
  return out;
}

// A text box as a plain list of lines, for the expected results.
struct VectorLines : LineSource, LineSink {
  std::size_t Count() const override { return lines.size(); }
  std::string Get(std::size_t index) const override { return lines.at(index); }
  void Add(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

inline VectorLines LinesOf(const TMemo& memo) {
  VectorLines v;
  for (std::size_t i = 0; i < memo.Lines->Count(); ++i) v.Add(memo.Lines->Strings(i));
  return v;
}

inline QByteArrayList L(const VectorLines& v) {
  QByteArrayList list;
  for (const std::string& line : v.lines) list << B(line);
  return list;
}

// Types text as key presses; "\n" is the Enter key. QTest::keyClicks knows no Hangul,
// so each run of characters goes as one key event carrying that text.
inline void Type(QWidget* widget, const QString& text) {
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

// Answers Qt's file dialog with path, as a user typing it and pressing Enter.
inline std::function<void(QWidget*)> ChooseFile(const QString& path) {
  return [path](QWidget* modal) {
    // Replacing a file is confirmed as the user would.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) return box->button(QMessageBox::Yes)->click();
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return;
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    name->setText(path);
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  };
}

// What an error box showed; it is closed with its OK button.
struct BoxSeen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QAbstractButton*>::size_type buttons = 0;
};

inline std::function<void(QWidget*)> CloseBox(BoxSeen& seen) {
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
inline std::function<void(QWidget*)> EnterPassphrase(const QString& passphrase) {
  return [passphrase](QWidget* modal) {
    auto* edit = modal->findChild<QLineEdit*>();
    Type(edit, passphrase);
    QTest::keyClick(edit, Qt::Key_Return);
  };
}

inline constexpr int kFold = FoldedTextEdit::kFold;

// A line of n characters, ASCII with Hangul between, and a surrogate pair where the
// first fold would cut it in two.
inline QString LongLine(int n, char16_t first = u'a') {
  QString line;
  for (int i = 0; line.size() < n; ++i) {
    if (line.size() == kFold - 1 && n > kFold) line += QString::fromUcs4(U"\U0001F600");
    else line += i % 7 == 3 ? QChar(char16_t(u'가' + i % 100)) : QChar(char16_t(first + i % 26));
  }
  return line;
}

// The bytes the commands see for a text written with '\n' breaks.
// Writes a fixture file of bytes under dir and gives its path.
inline QString WriteFixture(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
  QFile file(dir.filePath(name));
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the fixture");
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return file.fileName();
}

inline QByteArray CrLf(QString text) { return text.replace(u'\n', QStringLiteral("\r\n")).toUtf8(); }

// Where character logical of the box's text (lines joined by '\n') is in the document.
// At a fold that is the end of one piece or the start of the next: later picks which.
inline int DocumentPosition(const TMemo* memo, int logical, bool later = false) {
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
    const int length = block.length() - 1;
    const bool folded = FoldedTextEdit::IsContinuation(block.next());
    if (logical < length || (logical == length && !(later && folded))) return block.position() + logical;
    logical -= length + (folded ? 0 : 1);
  }
  qFatal("position past the text");
}

inline int LogicalPosition(const TMemo* memo) { return memo->Span(0, memo->textCursor().position(), u"\n").size(); }

// No piece is so long that Qt's whole-paragraph layout would show.
inline int LongestBlock(const TMemo* memo) {
  int longest = 0;
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
    longest = std::max(longest, block.length() - 1);
  return longest;
}

// Keys as a person presses them: '\n' Enter, '\b' Backspace, '\x7f' Delete, '→', '←',
// '↓' and '↑' the arrow keys; every other run of characters is one key event with that
// text.
inline void Keys(QWidget* widget, const QString& keys) {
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

inline void UndoAll(TMemo* memo) {
  while (memo->document()->isUndoAvailable()) memo->undo();
}
inline void RedoAll(TMemo* memo) {
  while (memo->document()->isRedoAvailable()) memo->redo();
}

// A fresh main window for every test, with its text boxes and password field found
// by object name.
class WindowFixture {
 protected:
  TForm1* form = nullptr;
  TMemo *memo1 = nullptr, *memo2 = nullptr, *memo3 = nullptr;
  TEdit* password = nullptr;

  template <class T = QWidget>
  T* Find(const char* name) {
    T* widget = form->findChild<T*>(QString::fromLatin1(name));
    if (!widget) qFatal("no control %s", name);
    return widget;
  }
  void Click(const char* button) { QTest::mouseClick(Find<TButton>(button), Qt::LeftButton); }
  // Runs the menu item that asks for a file (Open, Save), answered with path.
  void Through(const char* item, const QString& path) {
    ModalAnswer answer(ChooseFile(path));
    Find<QAction>(item)->trigger();
    QVERIFY(answer.count >= 1);
  }
  void SetMemo(TMemo* memo, const QString& text) { memo->setPlainText(text); }
  // A window in UTF-8, whatever the locale or a remembered choice.
  void OpenWindow() {
    ShowWindow();
    form->TextCodePage().Select("UTF-8");
  }
  // A window as the program opens it: in the code page of MEMOCRYPT_ENCODING, the
  // remembered choice or the locale.
  void ShowWindow() {
    form = new TForm1(Application);
    form->show();
    memo1 = Find<TMemo>("Memo1");
    memo2 = Find<TMemo>("Memo2");
    memo3 = Find<TMemo>("Memo3");
    password = Find<TEdit>("Edt_Password");
  }
  void CloseWindow() {
    delete form;
    form = nullptr;
  }
};

// The test main: the application object of the program, offscreen when no platform is set.
template <class Test>
int RunWindowTest(int argc, char** argv) {
  // ctest sets this too; it is here so the binary also runs by hand on a machine without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" MEMOCRYPT_SCREENS "/1920x1080.json");
  TApplication application(argc, argv);
  application.Initialize();
  Test test;
  return QTest::qExec(&test, argc, argv);
}
