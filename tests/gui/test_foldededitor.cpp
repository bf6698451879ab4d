// The text box that holds a long line in folded pieces: reading, editing, pasting and
// composing Korean inside a folded line act on the line as if it were whole.
#include "tests/gui/window_test.h"

class FoldedEditorTest : public QObject, protected WindowFixture {
  Q_OBJECT

 private slots:
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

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

  // Writing what the box holds leaves it alone, caret and all; a text that differs
  // from it anywhere, a break where the box has a fold included, is written.
  void writeHeldText_data() {
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("written");
    const QString line = LongLine(3 * kFold + 5);
    QTest::newRow("the same folded lines") << "a\n" + line + "\n" << "a\n" + line + "\n";
    QTest::newRow("empty into empty") << "" << "";
    QTest::newRow("a break at a fold") << line << QString(line).insert(kFold - 1, u'\n');
    QTest::newRow("the fold's text without a break") << line.left(kFold - 1) + "\n" + line.mid(kFold - 1) << line;
    QTest::newRow("one character less") << line << line.chopped(1);
    QTest::newRow("one character more") << line << line + "z";
    QTest::newRow("a final break more") << "a\nb" << "a\nb\n";
    QTest::newRow("the last character differs") << "a\n" + line << "a\n" + line.chopped(1) + "z";
  }
  void writeHeldText() {
    QFETCH(QString, held);
    QFETCH(QString, written);
    SetMemo(memo1, held);
    QTextCursor caret = memo1->textCursor();
    caret.setPosition(memo1->document()->characterCount() / 2);
    memo1->setTextCursor(caret);
    const int at = caret.position();
    memo1->SetText(Bytes(CrLf(written)));
    QCOMPARE(B(memo1->Text()), CrLf(written));
    QCOMPARE(memo1->textCursor().position() == at, held == written);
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

  // A paste without long lines can still make one: its last line joins the piece it
  // lands in, which typing may have grown to kRefold. That piece is cut again too.
  void pasteLengthensPiece() {
    const QString typed(kFold + 400, u'k');
    memo2->setFocus();
    Keys(memo2, typed);
    QCOMPARE(LongestBlock(memo2), static_cast<int>(typed.size()));  // one piece: typing cuts only past kRefold
    memo2->moveCursor(QTextCursor::Start);
    const QString pasted = "\n" + LongLine(kFold, u'A');
    QApplication::clipboard()->setText(pasted);
    memo2->paste();
    QCOMPARE(memo2->toPlainText(), pasted + typed);
    QVERIFY(LongestBlock(memo2) <= FoldedTextEdit::kRefold);
    memo2->undo();
    QCOMPARE(memo2->toPlainText(), typed);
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

};

int main(int argc, char** argv) { return RunWindowTest<FoldedEditorTest>(argc, argv); }

#include "test_foldededitor.moc"
