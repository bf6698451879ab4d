// A file dropped on a box loads into it when it is text in the window's code page; any
// other file is refused on the status line and every box stays as it was.
#include <QFileInfo>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

#include "app/widgets/statusline.h"
#include "formats/codepage.h"
#include "tests/gui/window_test.h"

namespace {

const std::string kNote = "첫 줄, the first line\r\n둘째 줄\r\n";

}  // namespace

class FileDropTest : public QObject, protected WindowFixture {
  Q_OBJECT

  QTemporaryDir dir;

  QString Write(const QString& name, const std::string& bytes) { return WriteFixture(dir, name, bytes); }
  // Drops the files as a file manager does: their URLs, in the middle of the box.
  void Drop(TMemo* memo, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    const QPoint at = memo->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &drop);
    QVERIFY(drop.isAccepted());
  }
  TStatusLine* Status() { return Find<TStatusLine>("StatusLine"); }

 private slots:
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  // Each box takes the file's text in place of its own, in the code page in use.
  void loadsIntoEachBox_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("codePage");
    for (const char* box : {"Memo1", "Memo2", "Memo3"}) {
      QTest::addRow("%s, UTF-8", box) << box << "UTF-8";
      QTest::addRow("%s, CP949", box) << box << "CP949";
    }
  }
  void loadsIntoEachBox() {
    QFETCH(QString, box);
    QFETCH(QString, codePage);
    form->TextCodePage().Select(codePage.toStdString());
    TMemo* memo = Find<TMemo>(box.toLatin1().constData());
    memo->setPlainText("old text");
    const std::string bytes = codePage == "UTF-8" ? kNote : Cp949Of(kNote);
    Drop(memo, {Write("note.txt", bytes)});
    QCOMPARE(B(memo->Text()), B(bytes));
    QCOMPARE(memo->verticalScrollBar()->value(), 0);
    QVERIFY(!Status()->IsWarning());
    QVERIFY2(Status()->Text().startsWith("Loaded note.txt (25 characters)"), qPrintable(Status()->Text()));
  }

  // A byte-order mark says UTF-8 whatever the code page: under CP949 a cipher text saved
  // by an editor on Windows decrypts as it should, and a plain text is read as UTF-8.
  void byteOrderMarkSaysUtf8() {
    form->TextCodePage().Select("CP949");
    form->Memo1->setPlainText("회의는 아홉 시에");
    form->Edt_Password->setText("pw");
    Click("Button1");
    const std::string cipher = form->Memo2->Text();
    form->Memo2->setPlainText("old");
    Drop(memo2, {Write("cipher.txt", "\xEF\xBB\xBF" + cipher + "\r\n")});
    QCOMPARE(B(form->Memo2->Text()), B(cipher + "\r\n"));
    Click("Button2");
    QCOMPARE(form->Memo3->toPlainText(), QString("회의는 아홉 시에"));
    Drop(memo1, {Write("note.txt", "\xEF\xBB\xBF" + kNote)});
    QCOMPARE(B(form->Memo1->Text()), B(Cp949Of(kNote)));
    // What CP949 cannot hold is refused, and the box stays as it was.
    Drop(memo1, {Write("smile.txt", "\xEF\xBB\xBF\xF0\x9F\x98\x80")});
    QCOMPARE(B(form->Memo1->Text()), B(Cp949Of(kNote)));
    QVERIFY2(Status()->Text().contains("smile.txt starts with a byte-order mark, so it is UTF-8 text, and it holds "
                                       "U+1F600, which CP949 cannot represent; nothing changed"),
             qPrintable(Status()->Text()));
    // And bytes after the mark that are not UTF-8 are named as such.
    Drop(memo1, {Write("broken.txt", "\xEF\xBB\xBF" "ab\xFF")});
    QVERIFY2(Status()->Text().contains("broken.txt is not text in UTF-8: line 1 holds a byte 0xFF that is not UTF-8"),
             qPrintable(Status()->Text()));
  }

  // What is refused says why on the status line and changes no box.
  void refused_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("CP949 bytes in UTF-8") << "cp949" << "legacy.txt is not text in UTF-8: line 1 holds a byte 0x";
    QTest::newRow("CP949 bytes, named") << "cp949" << "; it reads as CP949: choose that code page and load it again";
    QTest::newRow("binary") << "binary" << "data.bin is not text in UTF-8: line 1 holds a null character";
    QTest::newRow("missing") << "missing" << "gone.txt could not be read";
    QTest::newRow("folder") << "folder" << " is a folder, not a file";
    QTest::newRow("pipe") << "pipe" << "fifo is not a regular file";
    QTest::newRow("two files") << "two" << "Drop one file at a time";
  }
  void refused() {
    QFETCH(QString, what);
    QFETCH(QString, message);
    QStringList paths;
    if (what == "cp949") paths << Write("legacy.txt", Cp949Of(kNote));
    if (what == "binary") paths << Write("data.bin", std::string("\0\x01\x02", 3));
    if (what == "missing") paths << dir.filePath("gone.txt");
    if (what == "folder") paths << dir.path();
    if (what == "pipe") {
      paths << dir.filePath("fifo");
      QCOMPARE(mkfifo(QFile::encodeName(paths.back()).constData(), 0600), 0);
    }
    if (what == "two") paths << Write("a.txt", "a") << Write("b.txt", "b");
    for (TMemo* memo : {memo1, memo2, memo3}) {
      memo->setPlainText("kept " + memo->objectName());
      Drop(memo, paths);
      QCOMPARE(memo->toPlainText(), "kept " + memo->objectName());
      QVERIFY(Status()->IsWarning());
      QVERIFY2(Status()->Text().contains(message), qPrintable(Status()->Text()));
      QVERIFY(Status()->Text().endsWith(what == "cp949" ? "load it again" : "nothing changed"));
    }
  }

  // A drop is one undo step, however many slices it takes: the box's text comes back.
  void aDropIsOneUndoStep_data() {
    QTest::addColumn<int>("lines");
    QTest::newRow("short") << 2;
    QTest::newRow("many slices") << 9000;
  }
  void aDropIsOneUndoStep() {
    QFETCH(int, lines);
    QString old;
    std::string file;
    for (int i = 0; i < lines; ++i) {
      old += QString("old line %1\n").arg(i);
      file += "new line " + std::to_string(i) + "\r\n";
    }
    memo1->setPlainText(old);
    QTest::keyClicks(memo1, "typed");  // an edit of the user's, before the drop
    const QString before = memo1->toPlainText();
    Drop(memo1, {Write("new.txt", file)});
    QVERIFY(memo1->toPlainText().startsWith("new line 0\n"));
    memo1->undo();
    QCOMPARE(memo1->toPlainText(), before);
    memo1->redo();
    QVERIFY(memo1->toPlainText().startsWith("new line 0\n"));
    memo1->undo();
    memo1->undo();  // the typing, which the drop kept in the history
    QCOMPARE(memo1->toPlainText(), old);
  }

  // A file of the kernel's tells the size 0 and has text: it is read to its end.
  void readsAFileThatTellsNoSize() {
    const QString path = "/proc/self/status";
    QCOMPARE(QFileInfo(path).size(), 0);
    memo1->setPlainText("old text");
    Drop(memo1, {path});
    QVERIFY2(memo1->toPlainText().startsWith("Name:"), qPrintable(memo1->toPlainText().left(80)));
    QVERIFY2(Status()->Text().startsWith("Loaded status ("), qPrintable(Status()->Text()));
  }

  // A byte-order mark is not put in the box, and so not counted.
  void aByteOrderMarkIsNotCounted() {
    Drop(memo1, {Write("marked.txt", "\xEF\xBB\xBF" "abc")});
    QCOMPARE(memo1->toPlainText(), QString("abc"));
    QVERIFY2(Status()->Text().startsWith("Loaded marked.txt (3 characters)"), qPrintable(Status()->Text()));
  }
};

int main(int argc, char** argv) { return RunWindowTest<FileDropTest>(argc, argv); }

#include "test_file_drop.moc"
