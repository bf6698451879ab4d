#include "app/platform/forgetfulclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "app/platform/windowsettings.h"

namespace {

const QString kSeconds = QStringLiteral("clipboardSeconds");

// A damaged setting falls back to the default, never to keeping copies for good.
std::chrono::seconds Remembered() {
  bool ok = false;
  const int seconds = WindowSettings().value(kSeconds, 30).toInt(&ok);
  return std::chrono::seconds(ok && seconds >= 0 ? seconds : 30);
}

}  // namespace

ForgetfulClipboard::ForgetfulClipboard(QObject* parent, std::function<void()> cleared)
    : QObject(parent), Delay(Remembered()), cleared_(std::move(cleared)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &ForgetfulClipboard::Forget);
}

void ForgetfulClipboard::Copied() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  copied_ = Delay.count() > 0 ? clipboard->mimeData() : nullptr;
  if (copied_) timer_.start(Delay);
  else timer_.stop();
}

void ForgetfulClipboard::Choose(std::chrono::seconds delay) {
  Delay = delay;
  WindowSettings().setValue(kSeconds, static_cast<long long>(delay.count()));
}

void ForgetfulClipboard::ForgetNow() {
  if (!timer_.isActive()) return;
  timer_.stop();
  Forget();
}

void ForgetfulClipboard::Forget() {
  // Whatever was copied since, by this program or another, is not ours to clear: the
  // clipboard then holds other data (another program's comes as data of the system's).
  QClipboard* clipboard = QGuiApplication::clipboard();
  const bool same = copied_ && clipboard->mimeData() == copied_;
  copied_ = nullptr;
  if (!same) return;
  clipboard->clear();
  if (cleared_) cleared_();
}
