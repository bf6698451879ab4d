// The program's start and end: the run loop, a start-up that fails, and no display.
#include "tests/gui/window_test.h"

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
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

int main(int argc, char** argv) { return RunWindowTest<StartupTest>(argc, argv); }

#include "test_startup.moc"
