// Where the window and the passphrase prompt open, on screens of several sizes and
// scale factors, and that what a command says stays in view. Qt fixes the scale factor when it starts, so each screen is tried in a
// process of its own: this binary, run again as a probe that shows the window and
// prints what it measured.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <cstdio>

#include "app/platform/application.h"
#include "app/platform/controls.h"
#include "app/unit1.h"
#include "app/widgets/bottomrow.h"
#include "crypto/algorithms/mcrijndael.h"
#include "formats/codepage.h"
#include "formats/wholetext.h"

namespace {

constexpr char kProbe[] = "MEMOCRYPT_GEOMETRY_PROBE";
// Set to a file name, the probe also saves a picture of the window there.
constexpr char kPicture[] = "MEMOCRYPT_GEOMETRY_PICTURE";

QJsonArray Json(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRect Rect(const QJsonValue& v) {
  const QJsonArray a = v.toArray();
  return {a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()};
}

// The designed controls, in the form's client area.
const struct {
  const char* name;
  QRect rect;
} kDesigned[] = {
    {"Edt_Password", {129, 24, 121, 21}}, {"Button1", {304, 24, 161, 25}}, {"Button2", {568, 24, 161, 25}},
    {"Memo1", {72, 64, 257, 409}},        {"Memo2", {336, 64, 257, 409}}, {"Memo3", {600, 64, 257, 409}},
    {"Button3", {304, 492, 161, 25}},     {"Button4", {576, 492, 161, 25}},
};

// Where the bottom row's control of that name is designed to stand.
QRect DesignedInBottomRow(const char* name) {
  for (const BottomRowPlace& place : kBottomRow)
    if (QLatin1String(place.name) == QLatin1String(name)) return place.designed;
  qFatal("%s is not in the bottom row", name);
}

// What a decrypt that warns shows: the warning, its icon, its "Read as CP949" and the
// selectors beside them.
const char* const kOutcome[] = {"StatusIcon", "StatusText", "StatusAction", "CodePage", "Language", "TextFormat"};

// A text made on a legacy Korean system, decrypted in a window that reads UTF-8.
void DecryptLegacyText(TForm1& form) {
  CodePageConverter converter("UTF-8", "CP949");
  const std::string utf8 = "옛 메모, 한글로 쓴 글";
  std::string cp949;
  converter.Convert(utf8.data(), utf8.size(), cp949);
  converter.Finish(cp949);
  TMC_rijndael cipher;
  form.TextCodePage().Select("UTF-8");
  form.Memo2->setPlainText(QString::fromStdString(EncryptWholeText(cipher, cp949, "secret")));
  form.Edt_Password->setText("secret");
  form.Button2Click(nullptr);
}

// Where a control is seen on the screen: the part of it no scroll area hides, in
// screen coordinates.
QRect Seen(QWidget* control) {
  const QRect visible = control->visibleRegion().boundingRect();
  return QRect(control->mapToGlobal(visible.topLeft()), visible.size());
}

// The probe: shows the window as the program does and prints its geometry as JSON.
int Probe() {
  auto* form = new TForm1(Application);
  form->show();
  if (!QTest::qWaitForWindowExposed(form)) return 1;
  QTest::qWait(50);  // the scroll area lays itself out on posted events
  auto* area = form->findChild<QScrollArea*>();
  QJsonObject controls;
  for (const auto& d : kDesigned) controls[d.name] = Json(form->findChild<QWidget*>(d.name)->geometry());
  controls["StatusLine"] = Json(form->StatusLine->geometry());
  const bool statusInContent = form->StatusLine->parentWidget() == area->widget();
  DecryptLegacyText(*form);
  QTest::qWait(50);
  QJsonObject outcome;
  for (const char* name : kOutcome) {
    auto* control = form->findChild<QWidget*>(name);
    outcome[name] = QJsonArray{Json(Seen(control)), Json(QRect(control->mapToGlobal(QPoint()), control->size())),
                               control->isVisible()};
  }
  if (qEnvironmentVariableIsSet(kPicture)) form->grab().save(qEnvironmentVariable(kPicture));
  const QJsonObject out{
      {"available", Json(form->screen()->availableGeometry())},
      {"frame", Json(form->frameGeometry())},
      {"geometry", Json(form->geometry())},
      {"content", Json(area->widget()->geometry())},
      {"viewport", Json(area->viewport()->rect())},
      {"scroll", QJsonArray{area->horizontalScrollBar()->maximum(), area->verticalScrollBar()->maximum()}},
      {"controls", controls},
      {"statusInContent", statusInContent},
      {"outcome", outcome},
      {"warning", form->StatusLine->Text()},
  };
  std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
  delete form;
  return 0;
}

// The tab stops in the order Tab visits them.
QStringList TabOrder(QWidget* form) {
  QStringList names;
  for (QWidget* w = form->nextInFocusChain(); w != form; w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty()) names << w->objectName();
  return names;
}

QString Screen(const char* size) { return QStringLiteral(MEMOCRYPT_SCREENS "/%1.json").arg(QLatin1String(size)); }

}  // namespace

class GeometryTest : public QObject {
  Q_OBJECT

 private slots:
  // The window opens inside the available area at every scale; when the designed form
  // is larger than that, a scroll area holds it at its designed size and reaches all of it.
  void windowFitsScreen_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<bool>("asDesigned");  // the window opens at its designed place and size
    // A window manager frames a window only after it is shown: until then its title bar
    // is not in the frame, and the window leaves room for one above it.
    QTest::addColumn<int>("titleRoom");
    QTest::newRow("1920x1080 at 1.0") << Screen("1920x1080") << "1" << true << 0;
    QTest::newRow("1920x1080 at 1.5") << Screen("1920x1080") << "1.5" << false << 0;
    QTest::newRow("1920x1080 at 2.0") << Screen("1920x1080") << "2" << false << 0;
    QTest::newRow("1920x1080 at 2.0, not yet framed") << Screen("1920x1080-unframed") << "2" << false << 24;
    QTest::newRow("1920x1080 at 1.0, not yet framed") << Screen("1920x1080-unframed") << "1" << false << 24;
    QTest::newRow("1024x768 at 1.0") << Screen("1024x768") << "1" << false << 0;
  }
  void windowFitsScreen() {
    QFETCH(QString, screen);
    QFETCH(QString, scale);
    QFETCH(bool, asDesigned);
    QFETCH(int, titleRoom);
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kProbe, "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screen);
    environment.insert("QT_SCALE_FACTOR", scale);
    environment.remove("QT_SCREEN_SCALE_FACTORS");
    environment.remove("QT_AUTO_SCREEN_SCALE_FACTOR");
    probe.setProcessEnvironment(environment);
    probe.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitCode(), 0);
    const QJsonObject seen = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    QVERIFY2(!seen.isEmpty(), probe.readAllStandardError().constData());

    const QRect available = Rect(seen["available"]), frame = Rect(seen["frame"]);
    QVERIFY2(available.contains(frame), qPrintable(QString("frame %1,%2 %3x%4 outside the available %5x%6")
                                                     .arg(frame.x()).arg(frame.y()).arg(frame.width())
                                                     .arg(frame.height()).arg(available.width()).arg(available.height())));
    QVERIFY2(frame.top() - available.top() >= titleRoom, qPrintable(QString("no room for a title bar above %1").arg(frame.top())));
    // Proportions kept: the form and every control at its designed size and place.
    QCOMPARE(Rect(seen["content"]).size(), QSize(916, 635));
    const QJsonObject controls = seen["controls"].toObject();
    for (const auto& d : kDesigned) QCOMPARE(Rect(controls[d.name]), d.rect);
    // Nothing is cut off: what the viewport does not show, the scroll bars reach.
    const QRect viewport = Rect(seen["viewport"]);
    const QJsonArray scroll = seen["scroll"].toArray();
    QCOMPARE(viewport.width() + scroll[0].toInt(), 916);
    QCOMPARE(viewport.height() + scroll[1].toInt(), 635);
    // After a decrypt that warns, the warning, its action and the selector are on the
    // screen, whole, however the boxes are scrolled.
    QVERIFY2(seen["warning"].toString().contains("not UTF-8"), qPrintable(seen["warning"].toString()));
    const QJsonObject outcome = seen["outcome"].toObject();
    for (const char* name : kOutcome) {
      const QJsonArray o = outcome[name].toArray();
      QVERIFY2(o[2].toBool(), name);
      QCOMPARE(Rect(o[0]), Rect(o[1]));  // nothing of it hidden
      QVERIFY2(available.contains(Rect(o[1])), name);
    }
    if (asDesigned) {
      QVERIFY(seen["statusInContent"].toBool());
      QCOMPARE(Rect(controls["StatusLine"]), DesignedInBottomRow("StatusLine"));
      QCOMPARE(frame.topLeft(), QPoint(192, 114));
      QCOMPARE(Rect(seen["geometry"]).size(), QSize(916, 635));
      QCOMPARE(scroll, QJsonArray({0, 0}));
    }
  }

  // Made smaller than its design, the window keeps the status line and the selector in
  // a row along its bottom edge; made its designed size again, they go back to their
  // designed places. Tab visits everything in the same order throughout.
  void statusPinnedWhileScrolling() {
    auto* form = new TForm1(Application);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    auto* content = form->findChild<QWidget*>("FormContent");
    auto* row = form->findChild<QWidget*>("FormPinnedRow");
    const QStringList order = TabOrder(form);
    QVERIFY(order.indexOf("CodePage") > order.indexOf("Button4"));
    QVERIFY(!row->isVisible());
    QList<QWidget*> pinned;
    for (const BottomRowPlace& place : kBottomRow) pinned << form->findChild<QWidget*>(place.name);
    QCOMPARE(pinned, (QList<QWidget*>{form->StatusLine, form->CodePageLabel, form->CodePage, form->LanguageLabel,
                                      form->Language, form->TextFormatLabel, form->TextFormat}));

    form->resize(700, 400);
    QTRY_VERIFY(row->isVisible());
    for (QWidget* w : pinned) {
      QCOMPARE(w->parentWidget(), row);
      QVERIFY(w->isVisible());
      QVERIFY(form->rect().contains(QRect(w->mapTo(form, QPoint()), w->size())));
    }
    QCOMPARE(TabOrder(form), order);

    form->resize(916, 635);
    QTRY_VERIFY(!row->isVisible());
    for (QWidget* w : pinned) QCOMPARE(w->parentWidget(), content);
    for (QWidget* w : QList<QWidget*>{form->StatusLine, form->CodePage, form->Language})
      QCOMPARE(w->geometry(), DesignedInBottomRow(qPrintable(w->objectName())));
    QCOMPARE(TabOrder(form), order);
    delete form;
  }

  // The prompt has a fixed size and opens centred on the screen of the window.
  void promptFixedAndCentred() {
    auto* form = new TForm1(Application);
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QRect centredOn;
    QSize minimum, maximum, shown;
    QPoint centre;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QWidget* prompt = QApplication::activeModalWidget();
      if (!prompt || !prompt->isVisible()) return;
      answer.stop();
      minimum = prompt->minimumSize();
      maximum = prompt->maximumSize();
      shown = prompt->size();
      centre = prompt->frameGeometry().center();
      centredOn = prompt->screen()->geometry();
      prompt->close();
    });
    answer.start(10);
    QTest::keyClick(form->findChild<TButton*>("Button3"), Qt::Key_Space);
    QVERIFY(shown.isValid());
    QCOMPARE(minimum, shown);
    QCOMPARE(maximum, shown);
    QVERIFY(std::abs(centre.x() - centredOn.center().x()) <= 1);
    QVERIFY(std::abs(centre.y() - centredOn.center().y()) <= 1);
    delete form;
  }
};

int main(int argc, char** argv) {
  const bool probe = qEnvironmentVariableIsSet(kProbe);
  if (!probe) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + Screen("1920x1080").toUtf8());
  TApplication application(argc, argv);
  application.Initialize();
  if (probe) return Probe();
  GeometryTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_geometry.moc"
