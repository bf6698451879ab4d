#include "app/platform/tform.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>
#include <QWindow>

#include "app/platform/application.h"

TForm::TForm(TComponent* Owner) : QWidget(nullptr), TComponent(Owner) {
  if (auto* application = dynamic_cast<TApplication*>(Owner))
    release_ = [application] { application->ReleaseFreedMemory(); };
  // The window's font, which every control takes: the desktop's sans-serif at
  // 11 pixels (8 points at 96 dpi). Hangul comes from the fallback font if the sans-serif
  // has none.
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  setFont(font);
  // Styles draw a button's focus frame only after the focus was moved by keyboard, and
  // Qt forgets that on show; here the focused control shows it however it got the focus,
  // so Enter never goes to a button the user cannot see is focused.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && now->window() == this) setAttribute(Qt::WA_KeyboardFocusChange);
  });
}

TForm::~TForm() = default;

void TForm::showEvent(QShowEvent* event) {
  if (!placed_) {
    placed_ = true;
    MakeScrollable();
    const QVariant position = property("designPosition");
    QScreen* screen = position.canConvert<QPoint>() ? QGuiApplication::screenAt(position.toPoint()) : nullptr;
    if (!screen) screen = this->screen();
    if (position.canConvert<QPoint>()) move(position.toPoint());
    if (screen) FitInto(*screen);
    PlacePinned();
  }
  QWidget::showEvent(event);
  setAttribute(Qt::WA_KeyboardFocusChange);
}

void TForm::MakeScrollable() {
  designed_ = size();
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("FormContent"));
  content_->setFixedSize(size());
  // Moving a control drops it from the tab order: the order is noted and laid again.
  for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
    if (w->window() == this && (w->focusPolicy() & Qt::TabFocus)) tabOrder_ << w;
  // Windows of their own (dialogs made with the form as parent) stay where they are.
  for (QObject* child : children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (control && !control->isWindow()) control->setParent(content_);
  }
  auto* area = new QScrollArea(this);
  area->setObjectName(QStringLiteral("FormScrollArea"));
  area->setFrameShape(QFrame::NoFrame);
  area->setFocusPolicy(Qt::NoFocus);  // not a tab stop of its own
  area->setWidget(content_);
  pinRow_ = new QWidget(this);
  pinRow_->setObjectName(QStringLiteral("FormPinnedRow"));
  pinRow_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(area, 1);
  layout->addWidget(pinRow_);
  for (qsizetype i = 1; i < tabOrder_.size(); ++i) QWidget::setTabOrder(tabOrder_[i - 1], tabOrder_[i]);
}

void TForm::PinWhenScrolling(std::function<void(QWidget& parent, bool pinned)> place) {
  placePinned_ = std::move(place);
}

void TForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlacePinned();
}

void TForm::PlacePinned() {
  if (!pinRow_ || !placePinned_) return;
  const bool scrolls = width() < designed_.width() || height() < designed_.height();
  if (scrolls == pinnedNow_) return;
  pinnedNow_ = scrolls;
  placePinned_(scrolls ? *pinRow_ : *content_, scrolls);
  pinRow_->setVisible(scrolls);
  QWidget* previous = nullptr;
  for (QWidget* w : tabOrder_) {
    if (!w) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

QMargins TForm::Frame() const {
  const QMargins known = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  if (!known.isNull()) return known;
  // A window manager frames the window only once it is shown. Room for a title bar of
  // two lines of text keeps it on the screen at any scale (a window manager's title
  // scales as the text does); moveEvent fits the window again with the real frame.
  const int border = 4;
  return QMargins(border, 2 * fontMetrics().height() + border, border, border);
}

void TForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (!placed_ || framed_ || !windowHandle() || windowHandle()->frameMargins().isNull()) return;
  framed_ = true;
  if (QScreen* screen = this->screen()) FitInto(*screen);
}

void TForm::FitInto(const QScreen& screen) {
  const QMargins frame = Frame();
  const QRect room = screen.availableGeometry().marginsRemoved(frame);
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const QSize designed = size();
  // A scroll bar needed one way takes room the other way, which may call for the second bar.
  bool across = false, down = false;
  for (int pass = 0; pass < 2; ++pass) {
    down = designed.height() > room.height() - (across ? bar : 0);
    across = designed.width() > room.width() - (down ? bar : 0);
  }
  const QSize fitted = QSize(designed.width() + (down ? bar : 0), designed.height() + (across ? bar : 0)).boundedTo(room.size());
  // The position of a window is that of its frame.
  const QRect available = screen.availableGeometry();
  const QSize outer = fitted.grownBy(frame);
  QPoint place(std::clamp(x(), available.left(), available.right() + 1 - outer.width()),
               std::clamp(y(), available.top(), available.bottom() + 1 - outer.height()));
  // Without a frame yet, the position is the window's own: it leaves the frame's room.
  if (!windowHandle() || windowHandle()->frameMargins().isNull())
    place = QPoint(std::max(place.x(), available.left() + frame.left()), std::max(place.y(), available.top() + frame.top()));
  if (fitted != size()) resize(fitted);
  if (place != pos()) move(place);
}

void TForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // A command still running stops at its next step and writes nothing.
  if (RunningCommand* command = commands_.Innermost(); event->isAccepted() && command) command->Cancel();
  if (event->isAccepted() && Application && Application->MainForm == this) QApplication::quit();
}
