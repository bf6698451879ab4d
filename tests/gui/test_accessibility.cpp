// What a screen reader learns of the window through Qt's accessibility interfaces: a
// name for every box, field and button, the password label tied to its field, a folded
// long line read as the one line it is, and what a command says, announced.
#include <QAbstractItemView>
#include <QAccessible>

#include "app/foldededitor/foldedaccessible.h"
#include "app/widgets/statusline.h"
#include "tests/gui/window_test.h"

namespace {

QAccessibleInterface* Accessible(QObject* object) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  if (!iface) qFatal("no accessible interface");
  return iface;
}

// Words with a few Hangul ones, and a word across the first fold.
QString Line(int n) {
  QString line;
  for (int i = 0; line.size() < n; ++i) line += (i % 6 == 5 ? QStringLiteral("낱말") : QStringLiteral("word")) + QString::number(i) + u' ';
  line = line.left(n);
  line.replace(kFold - 4, 8, QStringLiteral(" across "));
  return line;
}

// What reaches the platform's bridge: caret moves and insertions with their offsets.
struct Seen {
  QAccessible::Event type;
  int offset;
  QString text;
};
QList<Seen> seen;
void Record(QAccessibleEvent* event) {
  if (event->type() == QAccessible::TextCaretMoved)
    seen << Seen{event->type(), static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(), {}};
  if (event->type() == QAccessible::TextInserted) {
    const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
    seen << Seen{event->type(), inserted->changePosition(), inserted->textInserted()};
  }
}

}  // namespace

class AccessibilityTest : public QObject, protected WindowFixture {
  Q_OBJECT

 private slots:
  // The recorder goes in before the first editor installs its translation in front of it.
  void initTestCase() {
    QAccessible::installUpdateHandler(&Record);
    QAccessible::setActive(true);
  }
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  void names_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::newRow("window") << "Form1" << "memocrypt" << -1;
    QTest::newRow("Memo1") << "Memo1" << "Plain text" << int(QAccessible::EditableText);
    QTest::newRow("Memo2") << "Memo2" << "Cipher text" << int(QAccessible::EditableText);
    QTest::newRow("Memo3") << "Memo3" << "Decrypted text" << int(QAccessible::EditableText);
    QTest::newRow("Edt_Password") << "Edt_Password" << "Password" << int(QAccessible::EditableText);
    QTest::newRow("Button1") << "Button1" << "Memo 전체 Encrypt" << int(QAccessible::Button);
    QTest::newRow("Button2") << "Button2" << "Memo 전체 Decrypt" << int(QAccessible::Button);
    QTest::newRow("Button3") << "Button3" << "1줄씩 전체 Encrypt" << int(QAccessible::Button);
    QTest::newRow("Button4") << "Button4" << "1줄씩 전체 Decrypt" << int(QAccessible::Button);
    // Named for what it chooses, not by the entry chosen (see codePageValue).
    QTest::newRow("CodePage") << "CodePage" << "Code page" << int(QAccessible::ComboBox);
    QTest::newRow("Language") << "Language" << "Language" << int(QAccessible::ComboBox);
  }
  void names() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    QWidget* widget = control == "Form1" ? form : Find(control.toLatin1().constData());
    QAccessibleInterface* iface = Accessible(widget);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QVERIFY(iface->text(QAccessible::Description).size() > 10);
    if (role >= 0) QCOMPARE(int(iface->role()), role);
  }

  // The label "password" names the field for assistive technology, and the field
  // still shows nothing of what is typed.
  void passwordLabelled() {
    auto* label = Find<QLabel>("Label1");
    QCOMPARE(label->buddy(), Find("Edt_Password"));
    QAccessibleInterface* field = Accessible(Find("Edt_Password"));
    const auto labels = field->relations(QAccessible::Label);
    QVERIFY(std::any_of(labels.begin(), labels.end(), [&](const auto& r) { return r.first->object() == label; }));
    password->setText("secret");
    QVERIFY(field->state().passwordEdit);
    QVERIFY(!field->text(QAccessible::Value).contains("secret"));
    QVERIFY(!field->textInterface()->text(0, 6).contains("secret"));
  }

  // The code page chosen is the selector's value, and its list is its child.
  void codePageValue() {
    auto* box = Find<QComboBox>("CodePage");
    QAccessibleInterface* iface = Accessible(box);
    QCOMPARE(iface->text(QAccessible::Value), QString("UTF-8"));
    box->setCurrentIndex(1);
    QCOMPARE(iface->text(QAccessible::Value), QString("CP949 (Korean)"));
    QCOMPARE(iface->text(QAccessible::Name), QString("Code page"));
    QCOMPARE(iface->childCount(), 1);
    QCOMPARE(iface->child(0)->object(), box->view());
    QCOMPARE(iface->indexOfChild(iface->child(0)), 0);
  }

  // A warning is an alert and a summary a status, and the whole text is told, however
  // the line is cut on the screen. (Offscreen Qt sends no events: that the alert is
  // announced is tested through AT-SPI, by atspi_announcement.py.)
  void statusRoleAndWholeText() {
    auto* status = Find<TStatusLine>("StatusLine");
    QAccessibleInterface* iface = Accessible(status);
    QCOMPARE(iface->role(), QAccessible::StatusBar);

    memo1->setPlainText("a");
    Click("Button1");  // with an empty password: a warning
    QCOMPARE(iface->role(), QAccessible::AlertMessage);
    QCOMPARE(iface->text(QAccessible::Name), QString("Warning: The password was empty"));
    password->setText("secret");
    Click("Button1");
    QCOMPARE(iface->role(), QAccessible::StatusBar);
    QCOMPARE(iface->text(QAccessible::Name), QString("Encrypted 1 character into one line"));

    const QString longer = QString("A summary longer than the line has room for, ").repeated(8).trimmed();
    status->Show(Verbatim(longer));
    auto* label = Find<QLabel>("StatusText");
    QVERIFY(label->text() != longer);  // cut on the screen
    QCOMPARE(Accessible(label)->text(QAccessible::Name), longer);
    QCOMPARE(iface->text(QAccessible::Name), longer);
  }

  void promptField() {
    QString name, description;
    ModalAnswer answer([&](QWidget* prompt) {
      QAccessibleInterface* field = Accessible(prompt->findChild<QLineEdit*>());
      name = field->text(QAccessible::Name);
      description = field->text(QAccessible::Description);
      prompt->close();
    });
    QTest::keyClick(Find("Button4"), Qt::Key_Space);
    QCOMPARE(name, QString("Passphrase"));
    QCOMPARE(description, QString("Enter passphrase"));
  }

  // A line of 2,000 characters, held in four pieces, is one line to the text
  // interface: its text, the caret, the line and word boundaries count no fold.
  void foldedLineReadWhole() {
    const QString line = Line(2000);
    const QString text = "first\n" + line + "\nlast";
    TMemo* memo = memo2;
    memo->setPlainText(text);
    QVERIFY(memo->document()->blockCount() >= 6);
    QAccessibleTextInterface* t = Accessible(memo)->textInterface();
    QVERIFY(t);
    QCOMPARE(t->characterCount(), text.size());
    QCOMPARE(t->text(0, t->characterCount()), text);
    QCOMPARE(Accessible(memo)->text(QAccessible::Value), text);
    // Where a character is drawn and which character is at a point agree.
    for (const int offset : {2, 8}) {
      const QRect r = t->characterRect(offset);
      QVERIFY(r.isValid());
      QCOMPARE(t->offsetAtPoint(r.center()), offset);
    }

    // The caret in the third piece, set through Qt and read back, and the other way.
    const int inThird = 6 + 2 * kFold + 100;
    QTextCursor caret = memo->textCursor();
    caret.setPosition(memo->document()->findBlockByNumber(3).position() + 100);
    memo->setTextCursor(caret);
    QCOMPARE(t->cursorPosition(), inThird);
    t->setCursorPosition(inThird + 500);
    QCOMPARE(LogicalPosition(memo), inThird + 500);

    int start = -1, end = -1;
    for (const int offset : {6, 6 + kFold, inThird, 6 + 2000}) {
      QCOMPARE(t->textAtOffset(offset, QAccessible::LineBoundary, &start, &end), line + "\n");
      QCOMPARE(start, 6);
      QCOMPARE(end, 6 + 2001);
    }
    QCOMPARE(t->textAtOffset(-2, QAccessible::LineBoundary, &start, &end), line + "\n");  // -2: at the caret
    QCOMPARE(t->textBeforeOffset(inThird, QAccessible::LineBoundary, &start, &end), QString("first\n"));
    QCOMPARE(t->textAfterOffset(inThird, QAccessible::LineBoundary, &start, &end), QString("last"));
    QCOMPARE(start, 6 + 2001);
    QCOMPARE(t->textAtOffset(6 + kFold, QAccessible::WordBoundary, &start, &end).trimmed(), QString("across"));
    QCOMPARE(t->text(start, end).trimmed(), QString("across"));

    t->setSelection(0, 3, inThird);
    QCOMPARE(t->selectionCount(), 1);
    t->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(3, inThird));
    QCOMPARE(memo->textCursor().selectedText().remove(QChar::ParagraphSeparator), text.mid(3, inThird - 3).remove(u'\n'));
    t->removeSelection(0);
    QCOMPARE(t->selectionCount(), 0);

  }

  // The caret and text events of Qt's editor go on to assistive technology at joined
  // offsets, as the text interface counts them. (Offscreen, Qt sends no events itself:
  // they are handed to the translation as Qt would hand them.)
  void eventsAtJoinedOffsets() {
    const QString line = Line(2000);
    TMemo* memo = memo3;
    memo->setPlainText("top\n" + line);
    QAccessibleTextInterface* t = Accessible(memo)->textInterface();
    t->setCursorPosition(4 + 2 * kFold + 20);
    const int position = memo->textCursor().position();
    QCOMPARE(memo->document()->findBlock(position).blockNumber(), 3);  // the third piece
    seen.clear();
    QAccessibleTextCursorEvent moved(memo, position);
    FoldedAccessible::Translate(&moved);
    QTextCursor at(memo->document());
    at.setPosition(position);
    at.insertText("가");
    QAccessibleTextInsertEvent inserted(memo, position, "가");
    FoldedAccessible::Translate(&inserted);
    QAccessibleTextCursorEvent other(form, 7);
    FoldedAccessible::Translate(&other);
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0].offset, 4 + 2 * kFold + 20);
    QCOMPARE(seen[1].offset, 4 + 2 * kFold + 20);
    QCOMPARE(seen[1].text, QString("가"));
    QCOMPARE(seen[2].offset, 7);
  }

  // Editing through the interface lands at the joined offsets and keeps the line folded.
  void editThroughInterface() {
    const QString line = Line(2000);
    TMemo* memo = memo1;
    memo->setPlainText(line);
    QAccessibleEditableTextInterface* e = Accessible(memo)->editableTextInterface();
    QVERIFY(e);
    QString expected = line;
    e->insertText(1500, "삽입");
    expected.insert(1500, "삽입");
    e->deleteText(kFold - 10, kFold + 10);
    expected.remove(kFold - 10, 20);
    e->replaceText(3, 5, "X\nY");
    expected.replace(3, 2, "X\nY");
    QCOMPARE(memo->toPlainText(), expected);
    QCOMPARE(memo->Lines->Count(), std::size_t{2});
  }
};

int main(int argc, char** argv) { return RunWindowTest<AccessibilityTest>(argc, argv); }

#include "test_accessibility.moc"
