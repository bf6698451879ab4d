// Where the window and the passphrase prompt open, on screens of several sizes and
// scale factors. Qt fixes the scale factor when it starts, so each screen is tried in a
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

namespace {

constexpr char kProbe[] = "MEMOCRYPT_GEOMETRY_PROBE";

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

// The probe: shows the window as the program does and prints its geometry as JSON.
int Probe() {
  auto* form = new TForm1(Application);
  form->show();
  if (!QTest::qWaitForWindowExposed(form)) return 1;
  QTest::qWait(50);  // the scroll area lays itself out on posted events
  auto* area = form->findChild<QScrollArea*>();
  QJsonObject controls;
  for (const auto& d : kDesigned) controls[d.name] = Json(form->findChild<QWidget*>(d.name)->geometry());
  const QJsonObject out{
      {"available", Json(form->screen()->availableGeometry())},
      {"frame", Json(form->frameGeometry())},
      {"geometry", Json(form->geometry())},
      {"content", Json(area->widget()->geometry())},
      {"viewport", Json(area->viewport()->rect())},
      {"scroll", QJsonArray{area->horizontalScrollBar()->maximum(), area->verticalScrollBar()->maximum()}},
      {"controls", controls},
  };
  std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
  delete form;
  return 0;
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
    QTest::newRow("1920x1080 at 1.0") << Screen("1920x1080") << "1" << true;
    QTest::newRow("1920x1080 at 1.5") << Screen("1920x1080") << "1.5" << false;
    QTest::newRow("1920x1080 at 2.0") << Screen("1920x1080") << "2" << false;
    QTest::newRow("1024x768 at 1.0") << Screen("1024x768") << "1" << false;
  }
  void windowFitsScreen() {
    QFETCH(QString, screen);
    QFETCH(QString, scale);
    QFETCH(bool, asDesigned);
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
    // Proportions kept: the form and every control at its designed size and place.
    QCOMPARE(Rect(seen["content"]).size(), QSize(916, 635));
    const QJsonObject controls = seen["controls"].toObject();
    for (const auto& d : kDesigned) QCOMPARE(Rect(controls[d.name]), d.rect);
    // Nothing is cut off: what the viewport does not show, the scroll bars reach.
    const QRect viewport = Rect(seen["viewport"]);
    const QJsonArray scroll = seen["scroll"].toArray();
    QCOMPARE(viewport.width() + scroll[0].toInt(), 916);
    QCOMPARE(viewport.height() + scroll[1].toInt(), 635);
    if (asDesigned) {
      QCOMPARE(frame.topLeft(), QPoint(192, 114));
      QCOMPARE(Rect(seen["geometry"]).size(), QSize(916, 635));
      QCOMPARE(scroll, QJsonArray({0, 0}));
    }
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
