// On X11, merely selecting text puts it on the selection that a middle click pastes,
// where any program reads it. What the plain and the decrypted box put there is
// forgotten like a copy; the password box and the prompt put nothing there, shown or
// not. Runs on a display with a selection (Xvfb); skipped where there is none.
#include "app/widgets/statusline.h"
#include "tests/gui/window_test.h"

namespace {

QString Selected() { return QApplication::clipboard()->text(QClipboard::Selection); }

// Another program's selection, as far as the window can tell: data it did not make.
void SelectElsewhere(const QString& text) { QApplication::clipboard()->setText(text, QClipboard::Selection); }

enum Gesture { SelectAllKey, ShiftHome, MouseDrag, DoubleClick };
const char* const kGestureNames[] = {"Ctrl+A", "Shift+Home", "mouse drag", "double click"};

// Selects in widget (a box's viewport, or a line edit) as a person does.
void Select(QWidget* widget, QWidget* keys, Gesture gesture) {
  // On the first line: the middle of a box is below its text.
  const int y = std::min(widget->height() / 2, widget->fontMetrics().height() / 2 + 4);
  const QPoint left(4, y), right(widget->width() - 30, y);
  switch (gesture) {
    case SelectAllKey:
      QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
      break;
    case ShiftHome:
      QTest::keyClick(keys, Qt::Key_End);
      QTest::keyClick(keys, Qt::Key_Home, Qt::ShiftModifier);
      break;
    case MouseDrag:
      QTest::mousePress(widget, Qt::LeftButton, {}, left);
      QTest::mouseMove(widget, right);
      QTest::mouseRelease(widget, Qt::LeftButton, {}, right);
      break;
    case DoubleClick:
      QTest::mouseDClick(widget, Qt::LeftButton, {}, left);
      break;
  }
}

}  // namespace

class SelectionTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TStatusLine* Status() { return Find<TStatusLine>("StatusLine"); }

 private slots:
  void initTestCase() {
    if (!QApplication::clipboard()->supportsSelection()) QSKIP("no selection clipboard on this platform");
  }
  void init() {
    OpenWindow();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
  }
  void cleanup() { CloseWindow(); }

  // A selection in the plain or the decrypted box leaves the selection after the delay,
  // and the status says so; the cipher box's stays, as it holds nothing secret.
  void boxSelectionIsForgotten_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("gesture");
    QTest::addColumn<bool>("forgotten");
    QTest::addRow("plain, Ctrl+A") << "Memo1" << int(SelectAllKey) << true;
    QTest::addRow("plain, Shift+Home") << "Memo1" << int(ShiftHome) << true;
    QTest::addRow("decrypted, mouse drag") << "Memo3" << int(MouseDrag) << true;
    QTest::addRow("decrypted, double click") << "Memo3" << int(DoubleClick) << true;
    QTest::addRow("cipher, Ctrl+A") << "Memo2" << int(SelectAllKey) << false;
  }
  void boxSelectionIsForgotten() {
    QFETCH(QString, box);
    QFETCH(int, gesture);
    QFETCH(bool, forgotten);
    auto* memo = Find<TMemo>(qPrintable(box));
    form->Clipboard->Delay = std::chrono::milliseconds(100);
    memo->setPlainText("secret");
    memo->setFocus();
    Select(memo->viewport(), memo, static_cast<Gesture>(gesture));
    QCOMPARE(Selected(), QString("secret"));
    if (!forgotten) {
      QTest::qWait(300);
      QCOMPARE(Selected(), QString("secret"));
      return;
    }
    QTRY_COMPARE(Selected(), QString());
    QVERIFY(memo->textCursor().hasSelection());  // the box keeps its own selection
    const QString name = box == "Memo1" ? "Plain text" : "Decrypted text";
    QCOMPARE(Status()->Text(), "Cleared the middle-click selection, which held text selected in " + name);
  }

  // Only what the box put there is cleared: not a later selection elsewhere, not with
  // "never"; one still waiting goes when the window closes.
  void onlyOursIsCleared() {
    form->Clipboard->Delay = std::chrono::milliseconds(100);
    memo1->setPlainText("plain");
    memo1->setFocus();
    QTest::keyClick(memo1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(Selected(), QString("plain"));
    SelectElsewhere("selected later");
    QTest::qWait(300);
    QCOMPARE(Selected(), QString("selected later"));
    QCOMPARE(Status()->Text(), QString());

    form->Clipboard->Delay = std::chrono::milliseconds(0);  // "never"
    QTest::keyClick(memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::qWait(300);
    QCOMPARE(Selected(), QString("plain"));

    // Selecting again restarts the delay, and closing clears what is waiting.
    form->Clipboard->Delay = std::chrono::seconds(30);
    memo3->setPlainText("decrypted");
    memo3->setFocus();
    QTest::keyClick(memo3, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(Selected(), QString("decrypted"));
    QVERIFY(form->close());
    QCOMPARE(Selected(), QString());
  }

  // The password, hidden or shown by the eye, never reaches the selection, however it
  // is selected; a selection made elsewhere stays while it is hidden.
  void passwordNeverSelected_data() {
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("gesture");
    for (const bool shown : {false, true})
      for (const int gesture : {SelectAllKey, ShiftHome, MouseDrag, DoubleClick})
        QTest::addRow("%s, %s", shown ? "shown" : "hidden", kGestureNames[gesture]) << shown << gesture;
  }
  void passwordNeverSelected() {
    QFETCH(bool, shown);
    QFETCH(int, gesture);
    password->findChild<QAction*>("ShowSecret")->setChecked(shown);
    QCOMPARE(password->echoMode(), shown ? QLineEdit::Normal : QLineEdit::Password);
    SelectElsewhere("before");
    password->setText("secretword");
    password->setFocus();
    Select(password, password, static_cast<Gesture>(gesture));
    QVERIFY(password->hasSelectedText());
    QVERIFY2(!Selected().contains("secret"), qPrintable(Selected()));
    if (!shown) QCOMPARE(Selected(), QString("before"));
  }

  // The prompt's passphrase neither, hidden or shown.
  void passphraseNeverSelected() {
    memo1->setPlainText("a line");
    QStringList seen;
    ModalAnswer answer([&](QWidget* modal) {
      auto* edit = modal->findChild<QLineEdit*>();
      SelectElsewhere("before");
      Type(edit, "passphrase");
      for (int round = 0; round < 2; ++round) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        seen << Selected();
        Select(edit, edit, MouseDrag);
        seen << Selected();
        edit->findChild<QAction*>("ShowSecret")->trigger();
      }
      QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(Find<TButton>("Button3"), Qt::LeftButton);
    QCOMPARE(answer.count, 1);
    QCOMPARE(seen.size(), 4);
    for (const QString& held : seen) QVERIFY2(!held.contains("passphrase"), qPrintable(held));
  }
};

int main(int argc, char** argv) {
  QTemporaryDir config;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  return RunWindowTest<SelectionTest>(argc, argv);
}

#include "test_selection.moc"
