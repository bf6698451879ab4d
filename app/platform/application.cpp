#include "app/platform/application.h"

#include <malloc.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include "app/platform/tform.h"
#include "app/platform/windowlanguage.h"
#include "app/platform/windowtext.h"
#include "messages/messageerror.h"

TApplication* Application = nullptr;

namespace {

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : argc_(argc), argv_(argv) { Application = this; }

TApplication::~TApplication() {
  // The forms go while Qt is still there to take their windows down.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  if (qtTranslation_) QCoreApplication::removeTranslator(qtTranslation_.get());
  qtTranslation_.reset();
  qt_.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  if (!qt_) {
    // Without a display Qt would abort the process; say so and end normally instead.
    if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))
      throw MessageError(Msg::NoDisplay, {});
    std::setlocale(LC_ALL, "");
    qt_ = std::make_unique<QApplication>(argc_, argv_);
    Title = ApplicationTitle(QCoreApplication::applicationFilePath());
    QApplication::setQuitOnLastWindowClosed(false);  // the main form ends the loop, see TForm
    // Desktops match the window to its menu entry, installed under this id.
    QApplication::setDesktopFileName(QStringLiteral(MEMOCRYPT_APP_ID));
    Q_INIT_RESOURCE(memocrypt);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON.svg")));
  }
}

void TApplication::Run() {
  if (!qt_ || !MainForm) return;
  MainForm->show();
  QApplication::exec();
}

void TApplication::ReleaseFreedMemory() {
  if (!qt_ || trimQueued_) return;
  trimQueued_ = true;
  QTimer::singleShot(0, qt_.get(), [this] {
    trimQueued_ = false;
    malloc_trim(0);
  });
}

bool TApplication::SpeakQt(Language language) {
  if (!qt_ || language == qtLanguage_) return true;
  if (qtTranslation_) QCoreApplication::removeTranslator(qtTranslation_.get());
  qtTranslation_.reset();
  qtLanguage_ = Language::English;  // Qt's own texts, until a translation is installed
  if (language == Language::English) return true;
  auto translation = std::make_unique<QTranslator>();
  const std::string_view tag = LanguageTag(language);
  const QString file = QStringLiteral("qtbase_") + QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size()));
  if (!translation->load(file, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
  QCoreApplication::installTranslator(translation.get());
  qtTranslation_ = std::move(translation);
  qtLanguage_ = language;
  return true;
}

void TApplication::ShowError(const QString& message) {
  const QString text = ExceptionText(message.toStdString());
  if (!qt_) {
    std::fprintf(stderr, "memocrypt: %s\n", text.toLocal8Bit().constData());
    return;
  }
  QMessageBox box(QMessageBox::Critical, Title, text, QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void TApplication::HandleException(QObject* Sender) {
  try {
    throw;
  } catch (const EAbort&) {
  } catch (...) {
    ShowError(QString::fromStdString(CaughtErrorText(std::current_exception(), LanguageFor(Sender))));
  }
}

Language TApplication::LanguageFor(QObject* Sender) const {
  auto* control = qobject_cast<QWidget*>(Sender);
  if (auto* form = control ? qobject_cast<TForm*>(control->window()) : nullptr) return form->Speaks();
  if (MainForm) return MainForm->Speaks();
  return StartLanguage();
}

void TApplication::HandleCurrent(QObject* Sender) noexcept {
  try {
    if (Application) Application->HandleException(Sender);
  } catch (...) {
    // Showing the failure failed as well (out of memory): nothing more can be done.
  }
}

QString ApplicationTitle(const QString& programFile) {
  QString name = QFileInfo(programFile).fileName();
  name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

QString ExceptionText(const std::string& message) {
  QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
  if (!text.isEmpty() && text.back() > u'.') text += u'.';
  return text;
}
