#include "app/platform/controls.h"

#include "app/platform/secret.h"

#include <QKeyEvent>

#include "app/platform/application.h"
#include "app/platform/windowcodepage.h"

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

std::string TEdit::Text() const {
  // The returned QString shares the box's own buffer, which must stay: nothing to wipe
  // here, the bytes made from it are the caller's.
  Q_ASSERT(codePage_);
  return codePage_->ToBytes(text(), echoMode() == QLineEdit::Normal ? Secret::None : Secret::Password);
}

std::string TEdit::Utf8Text() const {
  QByteArray bytes = text().toUtf8();
  std::string out(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  Wipe(bytes);
  return out;
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  // A window's buttons never act on Enter typed elsewhere.
  setAutoDefault(false);
  setDefault(false);
  connect(this, &QPushButton::clicked, this, &TButton::Click);
}

namespace {

bool IsEnter(const QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  return enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

void TButton::keyPressEvent(QKeyEvent* event) {
  if (!IsEnter(event)) {
    QPushButton::keyPressEvent(event);
    return;
  }
  if (!event->isAutoRepeat()) setDown(true);
  event->accept();
}

void TButton::keyReleaseEvent(QKeyEvent* event) {
  if (!IsEnter(event)) {
    QPushButton::keyReleaseEvent(event);
    return;
  }
  event->accept();
  if (event->isAutoRepeat() || !isDown()) return;
  setDown(false);
  click();
}

void TButton::Click() {
  if (onClick_) TApplication::Guard(this, [this] { onClick_(this); });
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

void TLabel::showEvent(QShowEvent* event) {
  const int needed = sizeHint().width();
  if (width() < needed) resize(needed, height());
  QLabel::showEvent(event);
}
