// How the window copes with large texts: the whole-text buttons on a long memo, then
// paint, scroll to the end, a keystroke and copy in the boxes, beside the same
// operations on a plain QPlainTextEdit holding the same Base64 line; and the line
// buttons on a long memo and on a million short lines, with the memory at its peak and
// after the boxes are cleared. Offscreen unless QT_QPA_PLATFORM says otherwise.
//
//   gui_bench              every case, each in a process of its own (for its peak
//                          memory), then the tables
//   gui_bench CASE N       one case: "plain" or "window" with a text of N megabytes,
//                          "lines" (the line buttons) on a memo of N megabytes,
//                          "short" on N thousand short lines, or "answer": the four
//                          buttons on N thousand lines of 30 bytes, with the longest
//                          time the window did not answer during each, or "click":
//                          the whole-text buttons on a memo of N megabytes, each timed
//                          from the click until the window is idle again
//   gui_bench age N        the whole-text buttons on a memo of N megabytes in the old
//                          format and in age, in one process, beyond age's key
//                          derivation, and the ratios
//   gui_bench exit N MS    the time from the close box to the end of the program,
//                          closed MS after the click of a line command on N thousand
//                          lines of 30 bytes
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QtTest>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/platform/application.h"
#include "app/platform/controls.h"
#include "app/memocryptmain.h"
#include "app/platform/tmemo.h"
#include "app/unit1.h"
#include "formats/agetext.h"

namespace {

// Korean and ASCII lines, like a memo, up to bytes bytes of UTF-8.
std::string Memo(std::size_t bytes) {
  const std::string lines[] = {
      "오늘 회의에서 정한 것: 다음 주 월요일까지 초안을 보내기로 했다.\n",
      "Meeting notes, 2026-12-16: draft due Monday; budget review on Thursday.\n",
      "\n",
      "비밀번호는 여기 적지 말 것. 은행 계좌 번호 123-456-7890 (급여)\n",
  };
  std::string text;
  text.reserve(bytes + 128);
  for (std::size_t i = 0; text.size() < bytes; ++i) text += lines[i % 4];
  return text;
}

double Ms(QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

template <class F>
double Time(F&& f) {
  QElapsedTimer timer;
  timer.start();
  f();
  return Ms(timer);
}

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A button's wall time, and beside it ("NAME cpu") the processor time it took: on a
// busy machine the wall time mostly measures the others, the processor time does not.
template <class F>
void TimedButton(const char* name, F&& f) {
  const double cpu = CpuMs();
  const double wall = Time(f);
  std::printf("%s\t%.1f\n%s cpu\t%.1f\n", name, wall, name, CpuMs() - cpu);
}

// The slowest of a few runs: the goal is that no paint or keystroke freezes the box.
// prepare runs before each one, untimed.
template <class Prepare, class F>
double Worst(int runs, Prepare&& prepare, F&& f) {
  double worst = 0;
  for (int i = 0; i < runs; ++i) {
    prepare();
    worst = std::max(worst, Time(f));
  }
  return worst;
}

void Paint(QPlainTextEdit* box) { box->viewport()->repaint(); }

void ScrollToEnd(QPlainTextEdit* box) {
  box->moveCursor(QTextCursor::End);
  box->ensureCursorVisible();
  Paint(box);
}

// One key typed and shown; every other run takes it back with Backspace, so both
// keys are timed and the text stays as it was.
void Keystroke(QPlainTextEdit* box, int& count) {
  QTest::keyClick(box, count++ % 2 ? Qt::Key_Backspace : Qt::Key_X);
  Paint(box);
}

double PeakMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Resident memory now, after the event loop has run what was queued (the trim after a
// large box was cleared).
double RestingMb() {
  QApplication::processEvents();
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void Row(const char* name, double value) { std::printf("%s\t%.1f\n", name, value); }

// Answers the passphrase prompt of a line button as soon as it shows.
class Passphrase {
 public:
  explicit Passphrase(const QString& passphrase) {
    QObject::connect(&timer_, &QTimer::timeout, [passphrase] {
      auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!prompt) return;
      // A copy of its own: the prompt wipes its edit box's buffer in place.
      prompt->findChild<QLineEdit*>()->setText(QString(passphrase.constData(), passphrase.size()));
      prompt->accept();
    });
    timer_.start(1);
  }

 private:
  QTimer timer_;
};

// The operations every box is measured with; the caret ends at the end of the text.
void Operations(const char* box, QPlainTextEdit* edit, int runs) {
  const std::string prefix(box);
  const auto nothing = [] {};
  Row((prefix + " paint").c_str(), Worst(runs, nothing, [&] { Paint(edit); }));
  const auto atStart = [&] {
    edit->moveCursor(QTextCursor::Start);
    Paint(edit);
  };
  Row((prefix + " scroll to end").c_str(), Worst(runs, atStart, [&] { ScrollToEnd(edit); }));
  // In the middle of the text and at its end (the end of the long line).
  edit->moveCursor(QTextCursor::Start);
  QTextCursor middle = edit->textCursor();
  middle.setPosition(edit->document()->characterCount() / 2);
  edit->setTextCursor(middle);
  Paint(edit);
  int count = 0;
  Row((prefix + " keystroke, middle").c_str(), Worst(2 * runs, nothing, [&] { Keystroke(edit, count); }));
  ScrollToEnd(edit);
  Row((prefix + " keystroke, end").c_str(), Worst(2 * runs, nothing, [&] { Keystroke(edit, count); }));
}

int Window(std::size_t bytes) {
  auto* form = new TForm1(Application);
  form->show();
  if (!QTest::qWaitForWindowExposed(form)) return 1;
  form->Edt_Password->setText(QStringLiteral("비밀 pass"));
  const std::string memo = Memo(bytes);
  Row("Memo1 load", Time([&] {
        form->Memo1->SetText(memo);
        Paint(form->Memo1);
      }));
  TimedButton("Button1", [&] {
    form->Button1->click();
    Paint(form->Memo2);
  });
  TimedButton("Button2", [&] {
    form->Button2->click();
    Paint(form->Memo3);
  });
  const std::string plainText = form->Memo1->Text();  // the lines joined by CR LF
  const bool same = form->Memo3->Text() == plainText;
  const std::string cipher = form->Memo2->Text();

  Operations("Memo2", form->Memo2, 5);
  Operations("Memo1", form->Memo1, 5);

  QClipboard* clipboard = QApplication::clipboard();
  QString copied;
  Row("Memo2 select all, copy", Time([&] {
        form->Memo2->selectAll();
        form->Memo2->copy();
        copied = clipboard->text();
      }));
  const bool copyExact = copied.toStdString() == cipher;
  form->Memo2->SetText("");
  form->Memo3->SetText("");
  Row("Memo2 paste", Time([&] {
        form->Memo2->paste();
        Paint(form->Memo2);
      }));
  form->Button2->click();
  const bool pasteDecrypts = form->Memo3->Text() == plainText;
  Row("peak MB", PeakMb());
  std::printf("check\t%s\n", same && copyExact && pasteDecrypts ? "ok" : "FAILED");
  if (!same) std::fprintf(stderr, "Button2 did not give Memo1's text back\n");
  if (!copyExact) std::fprintf(stderr, "copy of Memo2 differs from its text\n");
  if (!pasteDecrypts) std::fprintf(stderr, "pasted Base64 did not decrypt to Memo1's text\n");
  delete form;
  return same && copyExact && pasteDecrypts ? 0 : 1;
}

// N short lines, like a long list: an item number and a word or two.
std::string ShortLines(std::size_t count) {
  const char* words[] = {"milk", "eggs and bread", "call 010-1234-5678", "우유", "사과 세 개", "", "pay rent"};
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += std::to_string(i) + ' ' + words[i % 7] + '\n';
  return text;
}

// The line buttons: Memo1 line by line into the emptied Memo2, and that back into the
// emptied Memo3, each timed up to the filled box painted; then every box cleared.
int LineButtons(const std::string& memo) {
  auto* form = new TForm1(Application);
  form->show();
  if (!QTest::qWaitForWindowExposed(form)) return 1;
  Row("start MB", RestingMb());
  // Qt's own cost of holding the lines: what the line buttons cannot go below.
  TimedButton("Memo1 load", [&] {
    form->Memo1->SetText(memo);
    Paint(form->Memo1);
  });
  form->Memo2->SetText("");
  form->Memo3->SetText("");
  Row("Memo1 load MB", RestingMb());
  {
    // The memory after each step, at its peak and once the step is through: what each
    // box and its undo step hold, and what the command held on the way.
    Passphrase answer(QStringLiteral("비밀 pass"));
    TimedButton("Button3", [&] {
      form->Button3->click();
      Paint(form->Memo2);
    });
    Row("Button3 peak MB", PeakMb());
    Row("Button3 MB", RestingMb());
    TimedButton("Button4", [&] {
      form->Button4->click();
      Paint(form->Memo3);
    });
  }
  // The peak of the buttons, before the check below makes copies of its own.
  Row("peak MB", PeakMb());
  Row("Button4 MB", RestingMb());
  // Memo3 holds Memo1's non-empty lines, each followed by a break.
  std::string expected;
  for (std::size_t i = 0; i < form->Memo1->Lines->Count(); ++i) {
    const std::string line = form->Memo1->Lines->Strings(i);
    if (!line.empty()) expected += line + "\r\n";
  }
  const bool same = form->Memo3->Text() == expected;
  for (TMemo* box : {form->Memo1, form->Memo2, form->Memo3}) box->SetText("");
  Row("resting MB", RestingMb());
  delete form;
  // What the emptied boxes still held: Qt's documents keep some of their bookkeeping.
  malloc_trim(0);
  Row("window closed MB", RestingMb());
  std::printf("check\t%s\n", same ? "ok" : "FAILED");
  if (!same) std::fprintf(stderr, "Button4 did not give Memo1's non-empty lines back\n");
  return same ? 0 : 1;
}

// Lines of about 30 bytes, like a long list with a note on each item.
std::string ListLines(std::size_t count) {
  const char* words[] = {"milk and eggs", "call the bank", "우유 두 개", "pay rent today",
                         "사과 세 개",    "",              "book a room"};
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    std::string line = std::to_string(i) + ' ' + words[i % 7];
    line.resize(29, '.');
    text += line + '\n';
  }
  return text;
}

// The longest time the event loop did not run while f ran, which is how long the
// window did not answer the window system (paints, input, the close box): another
// thread posts an event every millisecond, stamped, and the longest wait of one for
// the loop is noted. Beside the wall time, the processor time the loop's thread spent
// between two turns: on a busy machine the wall time mostly measures the others.
struct Answer {
  double wall = 0, cpu = 0;
};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

class Ping : public QEvent {
 public:
  explicit Ping(double at) : QEvent(QEvent::User), sent(at) {}
  const double sent;
};

class PingReceiver : public QObject {
 public:
  explicit PingReceiver(QElapsedTimer& clock) : clock_(clock) {}
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    const double cpu = ThreadCpuMs();
    longest.wall = std::max(longest.wall, Ms(clock_) - static_cast<Ping*>(e)->sent);
    longest.cpu = std::max(longest.cpu, cpu - lastCpu_);
    lastCpu_ = cpu;
    return true;
  }
  Answer longest;

 private:
  QElapsedTimer& clock_;
  double lastCpu_ = ThreadCpuMs();
};

template <class F>
Answer LongestWithoutAnswer(F&& f) {
  QElapsedTimer clock;
  clock.start();
  PingReceiver receiver(clock);
  std::atomic<bool> done{false};
  std::thread pinger([&] {
    while (!done) {
      QCoreApplication::postEvent(&receiver, new Ping(Ms(clock)));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  f();
  done = true;
  pinger.join();
  QCoreApplication::sendPostedEvents(&receiver, QEvent::User);
  return receiver.longest;
}

// The line buttons and the whole-text buttons on a list of count lines, each with the
// longest time without an answer to the window system while it runs.
int Answering(std::size_t count) {
  auto* form = new TForm1(Application);
  form->show();
  if (!QTest::qWaitForWindowExposed(form)) return 1;
  form->Edt_Password->setText(QStringLiteral("비밀 pass"));
  form->Memo1->SetText(ListLines(count));
  QApplication::processEvents();
  auto measure = [](const std::string& name, TButton* button) {
    const double cpu = CpuMs();
    QElapsedTimer wall;
    wall.start();
    const Answer answer = LongestWithoutAnswer([button] { button->click(); });
    Row(name.c_str(), Ms(wall));
    Row((name + " cpu").c_str(), CpuMs() - cpu);
    Row((name + " longest without answer").c_str(), answer.wall);
    Row((name + " longest without answer, cpu").c_str(), answer.cpu);
  };
  {
    Passphrase passphrase(QStringLiteral("비밀 pass"));
    measure("Button3", form->Button3);
    measure("Button4", form->Button4);
  }
  const bool same = form->Memo3->Lines->Count() == form->Memo2->Lines->Count();
  form->Memo2->SetText("");
  form->Memo3->SetText("");
  if (qEnvironmentVariableIsSet("GUI_BENCH_LINES_ONLY")) return same ? 0 : 1;
  measure("Button1", form->Button1);
  measure("Button2", form->Button2);
  const bool whole = form->Memo3->Lines->Count() == form->Memo1->Lines->Count();
  std::printf("check\t%s\n", same && whole ? "ok" : "FAILED");
  delete form;
  return same && whole ? 0 : 1;
}


// A click as the user makes it, from the event loop, timed until the handler returns
// and until the window answers again: from the handler's return, a call is queued to the
// event loop, and again whenever one comes back late (the loop was busy laying out and
// painting the boxes); the first one that comes back within a millisecond marks the
// window answering. Beside each, the process's processor time to that point.
void ClickUntilIdle(const std::string& name, TButton* button) {
  QEventLoop loop;
  QElapsedTimer clock;
  const double cpu = CpuMs();
  double handler = 0, handlerCpu = 0, idle = 0, idleCpu = 0, queued = 0;
  std::function<void()> probe = [&] {
    const double now = Ms(clock);
    if (now - queued > 1.0) {
      queued = now;
      QMetaObject::invokeMethod(&loop, probe, Qt::QueuedConnection);
      return;
    }
    idle = now;
    idleCpu = CpuMs() - cpu;
    loop.quit();
  };
  QTimer::singleShot(0, &loop, [&] {
    clock.start();
    button->click();
    handler = queued = Ms(clock);
    handlerCpu = CpuMs() - cpu;
    QMetaObject::invokeMethod(&loop, probe, Qt::QueuedConnection);
  });
  loop.exec();
  Row(name.c_str(), handler);
  Row((name + " cpu").c_str(), handlerCpu);
  Row((name + " to idle").c_str(), idle);
  Row((name + " to idle, cpu").c_str(), idleCpu);
}

// The whole-text buttons on a memo of bytes bytes, each until the window is idle.
int Clicks(std::size_t bytes) {
  auto* form = new TForm1(Application);
  form->show();
  if (!QTest::qWaitForWindowExposed(form)) return 1;
  form->Edt_Password->setText(QStringLiteral("비밀 pass"));
  const std::string memo = Memo(bytes);
  form->Memo1->SetText(memo);
  QApplication::processEvents();
  ClickUntilIdle("Button1", form->Button1);
  ClickUntilIdle("Button2", form->Button2);
  const bool same = form->Memo3->Text() == form->Memo1->Text();
  std::printf("check\t%s\n", same ? "ok" : "FAILED");
  delete form;
  return same ? 0 : 1;
}

// The whole-text buttons on a memo of bytes bytes, in the old format and then in age,
// each the best of a few runs into an empty box. Age's key derivation runs at the
// lowest work factor, so the times are what comes beyond it; the derivation at the
// default factor is timed on its own beside them.
int AgeButtons(std::size_t bytes) {
  auto* form = new TForm1(Application);
  form->show();
  if (!QTest::qWaitForWindowExposed(form)) return 1;
  form->Edt_Password->setText(QStringLiteral("비밀 pass"));
  form->Memo1->SetText(Memo(bytes));
  const std::string plainText = form->Memo1->Text();
  form->AgeWorkFactor = 10;
  bool same = true;
  std::map<std::string, double> best;
  for (const char* format : {"whole-text", "age"}) {
    form->TextFormat->setCurrentIndex(form->TextFormat->findData(QString::fromLatin1(format)));
    for (int run = 0; run < 3; ++run) {
      const struct {
        const char* name;
        TButton* button;
        TMemo* box;
      } buttons[] = {{"Button1", form->Button1, form->Memo2}, {"Button2", form->Button2, form->Memo3}};
      for (const auto& b : buttons) {
        // Each click writes into an empty box: the old format's cipher text is the same
        // for the same text and password, and a box that already holds what it is given
        // is not written again, which would time a write that does nothing.
        b.box->SetText("");
        QApplication::processEvents();
        const double ms = Time([&] {
          b.button->click();
          Paint(b.box);
        });
        const std::string row = std::string(format) + " " + b.name;
        best[row] = run == 0 ? ms : std::min(best[row], ms);
      }
      same = same && form->Memo3->Text() == plainText;
    }
  }
  for (const char* name : {"Button1", "Button2"}) {
    const double old = best[std::string("whole-text ") + name], age = best[std::string("age ") + name];
    Row((std::string("old format ") + name).c_str(), old);
    Row((std::string("age ") + name).c_str(), age);
    Row((std::string("age / old ") + name + " x100").c_str(), 100 * age / old);
  }
  Row("age key derivation, factor 18", Time([] { EncryptText(kAgeFormat, "", "pw", {.workFactor = 18}); }));
  std::printf("check\t%s\n", same ? "ok" : "FAILED");
  delete form;
  return same ? 0 : 1;
}

double MonotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The program as it runs, with a line command on count lines closed afterMs after its
// click: prints when the close box was clicked, on the clock the parent reads when the
// process has ended.
int CloseDuring(std::size_t count, int afterMs) {
  const std::string lines = ListLines(count);
  Passphrase answer(QStringLiteral("비밀 pass"));
  QTimer::singleShot(0, [&] {
    Form1->Memo1->SetText(lines);
    QTimer::singleShot(afterMs, [] {
      std::printf("closed at\t%.3f\n", MonotonicMs());
      std::fflush(stdout);
      Form1->close();
    });
    Form1->Button3->click();
  });
  const int status = MemocryptMain();
  std::printf("loop ended at\t%.3f\n", MonotonicMs());
  std::fflush(stdout);
  return status;
}

// The time from the close box to the end of the process, for the program in a child
// closed afterMs into a line command on count lines.
int CloseToExit(const QString& self, std::size_t count, int afterMs) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(self, {QStringLiteral("close"), QString::number(count / 1000), QString::number(afterMs)});
  double closedAt = 0, loopEnded = 0;
  while (loopEnded == 0 && child.waitForReadyRead(-1)) {
    while (child.canReadLine()) {
      const QList<QByteArray> cells = child.readLine().trimmed().split('\t');
      if (cells.size() == 2 && cells[0] == "closed at") closedAt = cells[1].toDouble();
      if (cells.size() == 2 && cells[0] == "loop ended at") loopEnded = cells[1].toDouble();
    }
  }
  child.waitForFinished(-1);
  const double ended = MonotonicMs();
  Row("close to end of loop", loopEnded - closedAt);
  if (closedAt == 0 || child.exitStatus() != QProcess::NormalExit) {
    std::fprintf(stderr, "the program was not closed, or did not end normally\n");
    return 1;
  }
  Row("close to exit", ended - closedAt);
  return 0;
}

// The same Base64 line in a QPlainTextEdit as Qt has it, sized like Memo2.
int Plain(std::size_t bytes) {
  auto* form = new TForm1(Application);  // only for the cipher text, as Button1 makes it
  form->Edt_Password->setText(QStringLiteral("비밀 pass"));
  form->Memo1->SetText(Memo(bytes));
  form->Button1->click();
  const QString cipher = form->Memo2->toPlainText();
  delete form;

  QPlainTextEdit edit;
  edit.setLineWrapMode(QPlainTextEdit::NoWrap);
  edit.resize(257, 409);
  edit.show();
  if (!QTest::qWaitForWindowExposed(&edit)) return 1;
  Row("Button1", Time([&] {
        edit.setPlainText(cipher);
        Paint(&edit);
      }));
  Operations("Memo2", &edit, 3);
  QString copied;
  Row("Memo2 select all, copy", Time([&] {
        edit.selectAll();
        edit.copy();
        copied = QApplication::clipboard()->text();
      }));
  edit.clear();
  Row("Memo2 paste", Time([&] {
        edit.paste();
        Paint(&edit);
      }));
  Row("peak MB", PeakMb());
  std::printf("check\t%s\n", copied == cipher && edit.toPlainText() == cipher ? "ok" : "FAILED");
  return 0;
}

// Runs one case in a child of its own and returns the rows it prints (name, value); a
// child that fails or whose check fails sets status.
std::map<std::string, std::string> RunCase(const QString& self, const QString& which, const QString& n, int& status) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(self, {which, n});
  child.waitForFinished(-1);
  if (child.exitCode() != 0) status = 1;
  std::map<std::string, std::string> rows;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> cells = line.split('\t');
    if (cells.size() == 2) rows[cells[0].toStdString()] = cells[1].toStdString();
  }
  if (rows["check"] != "ok") status = 1;
  return rows;
}

// Runs every case in a child and prints one table: rows by operation, the plain
// editor's time, ours, and how many times faster ours is.
int Table(const QString& self) {
  const char* order[] = {"Memo1 load",         "Button1",         "Button1 cpu", "Button2", "Button2 cpu",
                         "Memo2 paint",        "Memo2 scroll to end", "Memo2 keystroke, middle",
                         "Memo2 keystroke, end", "Memo1 paint",   "Memo1 scroll to end",
                         "Memo1 keystroke, middle", "Memo1 keystroke, end", "Memo2 select all, copy",
                         "Memo2 paste",        "peak MB"};
  int status = 0;
  for (int mb : {1, 10}) {
    std::map<std::string, std::string> plain = RunCase(self, "plain", QString::number(mb), status);
    std::map<std::string, std::string> window = RunCase(self, "window", QString::number(mb), status);
    std::printf("\n%d MB plain text (%s)\n\n", mb, status ? "CHECK FAILED" : "results checked");
    std::printf("| %-26s | %14s | %12s | %7s |\n", "operation (ms; MB)", "QPlainTextEdit", "memocrypt", "ratio");
    std::printf("|%s|%s|%s|%s|\n", std::string(28, '-').c_str(), std::string(16, '-').c_str(),
                std::string(14, '-').c_str(), std::string(9, '-').c_str());
    for (const char* row : order) {
      const std::string p = plain.count(row) ? plain[row] : "-", w = window.count(row) ? window[row] : "-";
      std::string ratio = "";
      if (plain.count(row) && window.count(row) && std::stod(w) > 0) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0fx", std::stod(p) / std::stod(w));
        ratio = buffer;
      }
      std::printf("| %-26s | %14s | %12s | %7s |\n", row, p.c_str(), w.c_str(), ratio.c_str());
    }
  }

  // The line buttons, each case in a process of its own.
  const std::pair<const char*, const char*> lineCases[] = {{"lines", "10"}, {"short", "1000"}};
  std::map<std::string, std::string> rows[2];
  for (int i = 0; i < 2; ++i)
    rows[i] = RunCase(self, QString::fromLatin1(lineCases[i].first), QString::fromLatin1(lineCases[i].second), status);
  std::printf("\nLine buttons (%s)\n\n", status ? "CHECK FAILED" : "results checked");
  std::printf("| %-26s | %14s | %14s |\n", "operation (ms; MB)", "10 MB memo", "1,000,000 lines");
  std::printf("|%s|%s|%s|\n", std::string(28, '-').c_str(), std::string(16, '-').c_str(), std::string(16, '-').c_str());
  for (const char* row : {"Memo1 load", "Memo1 load cpu", "Button3", "Button3 cpu", "Button4", "Button4 cpu", "start MB",
                          "Memo1 load MB", "Button3 peak MB", "Button3 MB", "peak MB", "Button4 MB", "resting MB", "window closed MB"})
    std::printf("| %-26s | %14s | %14s |\n", row, rows[0][row].c_str(), rows[1][row].c_str());

  // The whole-text buttons in age beside the old format, in one process.
  std::map<std::string, std::string> age = RunCase(self, "age", "10", status);
  std::printf("\nAge, 10 MB memo (%s)\n\n", status ? "CHECK FAILED" : "results checked");
  std::printf("| %-30s | %10s |\n", "operation (ms; ratio x100)", "10 MB memo");
  std::printf("|%s|%s|\n", std::string(32, '-').c_str(), std::string(12, '-').c_str());
  for (const char* row : {"old format Button1", "age Button1", "age / old Button1 x100", "old format Button2",
                          "age Button2", "age / old Button2 x100", "age key derivation, factor 18"})
    std::printf("| %-30s | %10s |\n", row, age[row].c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Every window of the bench works in UTF-8, whatever the locale or a remembered choice.
  qputenv("MEMOCRYPT_ENCODING", "UTF-8");
  TApplication application(argc, argv);
  application.Initialize();
  if (argc == 4 && std::string(argv[1]) == "close") return CloseDuring(std::stoul(argv[2]) * 1000, std::stoi(argv[3]));
  if (argc == 4 && std::string(argv[1]) == "exit")
    return CloseToExit(QCoreApplication::applicationFilePath(), std::stoul(argv[2]) * 1000, std::stoi(argv[3]));
  if (argc == 3) {
    const std::string which = argv[1];
    const std::size_t n = std::stoul(argv[2]);
    if (which == "short") return LineButtons(ShortLines(n * 1000));
    if (which == "answer") return Answering(n * 1000);
    if (which == "click") return Clicks(n * 1000000);
    if (which == "age") return AgeButtons(n * 1000000);
    if (which == "lines") return LineButtons(Memo(n * 1000000));
    return which == "plain" ? Plain(n * 1000000) : Window(n * 1000000);
  }
  return Table(QCoreApplication::applicationFilePath());
}
