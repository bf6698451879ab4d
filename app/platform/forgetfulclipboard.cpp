#include "app/platform/forgetfulclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "app/platform/windowsettings.h"

ForgetfulClipboard::ForgetfulClipboard(QObject* parent, std::function<void()> cleared)
    : QObject(parent), Delay(std::chrono::seconds(WindowSettings().value(QStringLiteral("clipboardSeconds"), 30).toInt())),
      cleared_(std::move(cleared)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &ForgetfulClipboard::Forget);
}

void ForgetfulClipboard::Copied() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  copied_ = Delay.count() > 0 ? clipboard->mimeData() : nullptr;
  if (copied_) timer_.start(Delay);
  else timer_.stop();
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
