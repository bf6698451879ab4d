#include "app/platform/forgetfulclipboard.h"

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

ForgetfulClipboard::ForgetfulClipboard(QObject* parent, std::function<void(QClipboard::Mode)> cleared)
    : QObject(parent), Delay(Remembered()), cleared_(std::move(cleared)) {
  for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
    Of(mode).timer.setSingleShot(true);
    connect(&Of(mode).timer, &QTimer::timeout, this, [this, mode] { Forget(mode); });
  }
}

void ForgetfulClipboard::Copied(QClipboard::Mode mode) {
  Waiting& waiting = Of(mode);
  waiting.copied = Delay.count() > 0 ? QGuiApplication::clipboard()->mimeData(mode) : nullptr;
  if (waiting.copied) waiting.timer.start(Delay);
  else waiting.timer.stop();
}

void ForgetfulClipboard::Choose(std::chrono::seconds delay) {
  Delay = delay;
  WindowSettings().setValue(kSeconds, static_cast<long long>(delay.count()));
}

void ForgetfulClipboard::ForgetNow() {
  for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
    if (!Of(mode).timer.isActive()) continue;
    Of(mode).timer.stop();
    Forget(mode);
  }
}

void ForgetfulClipboard::Forget(QClipboard::Mode mode) {
  // Whatever was copied since, by this program or another, is not ours to clear: the
  // clipboard then holds other data (another program's comes as data of the system's).
  QClipboard* clipboard = QGuiApplication::clipboard();
  Waiting& waiting = Of(mode);
  const bool same = waiting.copied && clipboard->mimeData(mode) == waiting.copied;
  waiting.copied = nullptr;
  if (!same) return;
  clipboard->clear(mode);
  if (cleared_) cleared_(mode);
}
