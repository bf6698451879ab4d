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
#include <QMessageBox>
#include <QTimer>

#include "app/platform/tform.h"

TApplication* Application = nullptr;

namespace {

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// The message of the exception being handled.
std::string CurrentMessage() {
  try {
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::length_error&) {
    return "Out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return kUnexpectedError;
  }
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : argc_(argc), argv_(argv) { Application = this; }

TApplication::~TApplication() {
  // The forms go while Qt is still there to take their windows down.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  qt_.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  if (!qt_) {
    // Without a display Qt would abort the process; say so and end normally instead.
    if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))
      throw Exception(
          "There is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
          "memocrypt-cli does the same work without one");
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

void TApplication::ShowException(const Exception& e) {
  const QString text = ExceptionText(e.Message().empty() ? std::string(kUnexpectedError) : e.Message());
  if (!qt_) {
    std::fprintf(stderr, "memocrypt: %s\n", text.toLocal8Bit().constData());
    return;
  }
  QMessageBox box(QMessageBox::Critical, Title, text, QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void TApplication::HandleException(QObject*) {
  try {
    throw;
  } catch (const EAbort&) {
  } catch (...) {
    ShowException(Exception(CurrentMessage()));
  }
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
