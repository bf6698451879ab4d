#include "app/widgets/statusline.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

// The line is an alert while it warns, and a status bar otherwise: screen readers
// speak an alert at once and a status when they can.
class StatusAccessible : public QAccessibleWidget {
 public:
  explicit StatusAccessible(TStatusLine* line) : QAccessibleWidget(line, QAccessible::StatusBar) {}
  QAccessible::Role role() const override {
    return static_cast<const TStatusLine*>(widget())->IsWarning() ? QAccessible::AlertMessage : QAccessible::StatusBar;
  }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  auto* line = qobject_cast<TStatusLine*>(object);
  return line ? new StatusAccessible(line) : nullptr;
}

}  // namespace

TStatusLine::TStatusLine(QWidget* parent)
    : QFrame(parent), icon_(new QLabel(this)), label_(new QLabel(this)), button_(new QPushButton(this)) {
  static const bool installed = (QAccessible::installFactory(&Factory), true);
  (void)installed;
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  icon_->setObjectName(QStringLiteral("StatusIcon"));
  label_->setObjectName(QStringLiteral("StatusText"));
  button_->setObjectName(QStringLiteral("StatusAction"));
  const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
  icon_->hide();
  label_->setTextFormat(Qt::PlainText);
  label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label_->installEventFilter(this);
  button_->setAutoDefault(false);
  button_->hide();
  connect(button_, &QPushButton::clicked, this, [this] {
    // The action may show something new, which replaces it: it runs from a copy.
    const std::function<void()> action = action_;
    if (action) action();
  });
  layout->addWidget(icon_);
  layout->addWidget(label_, 1);
  layout->addWidget(button_);
  Render();
}

void TStatusLine::Show(const Said& summary, const QList<Said>& warnings) {
  summary_ = summary;
  warnings_ = warnings;
  notes_.clear();
  DropAction();
  Announce(Render());
}

void TStatusLine::Append(const Said& note) {
  if (!notes_.isEmpty() && notes_.back()(language_) == note(language_)) return;
  notes_ << note;
  Announce(Render());
}

void TStatusLine::SetLanguage(Language language) {
  language_ = language;
  Render();
}

bool TStatusLine::Render() {
  icon_->setAccessibleName(WindowText(language_, Msg::WarningName));
  if (caption_) NameAction();
  // Warnings first: when the line is cut to its room, they are what stays in view.
  const QStringList warnings = SaidIn(language_, warnings_);
  QStringList parts = warnings;
  const QString summary = summary_ ? summary_(language_) : QString();
  if (!summary.isEmpty()) parts << summary;
  parts << SaidIn(language_, notes_);
  text_ = parts.join(QStringLiteral(". "));
  warning_ = !warnings.isEmpty();
  icon_->setVisible(warning_);
  Fit();
  // Nothing shown yet: the line is named for what it is.
  if (text_.isEmpty()) {
    setAccessibleName(WindowText(language_, Msg::StatusName));
    setAccessibleDescription(WindowText(language_, Msg::StatusDescription));
    label_->setAccessibleName({});
    return false;
  }
  // A warning is said first, so a screen reader starts with it; the text stands whole
  // wherever the label cuts it.
  const std::string warned = warnings.join(QStringLiteral(". ")).toStdString();
  const QString name = warning_ ? WindowText(language_, Msg::WarningSaid, {{"warnings", warned}}) : text_;
  const bool renamed = name != accessibleName();
  label_->setAccessibleName(text_);
  setAccessibleName(name);
  setAccessibleDescription(text_);
  return renamed;
}

void TStatusLine::Announce(bool renamed) {
  if (text_.isEmpty()) return;
  if (warning_) {
    // An alert is spoken at once, interrupting; the line showing as an alert is what
    // the Linux bridge passes on of it.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
  } else if (!renamed) {
    // A summary like the last one (the same command again) is news too; Qt tells of a
    // new name itself.
    QAccessibleEvent again(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&again);
  }
}

void TStatusLine::NameAction() {
  button_->setText(caption_(language_));
  button_->setAccessibleName(button_->text());
  button_->setAccessibleDescription(description_ ? description_(language_) : QString());
}

void TStatusLine::OfferAction(const Said& caption, std::function<void()> action, const Said& description) {
  action_ = std::move(action);
  caption_ = caption;
  description_ = description;
  NameAction();
  button_->show();
  Fit();
}

void TStatusLine::DropAction() {
  action_ = nullptr;
  caption_ = nullptr;
  description_ = nullptr;
  button_->hide();
  Fit();
}

bool TStatusLine::eventFilter(QObject* watched, QEvent* event) {
  if (watched == label_ && event->type() == QEvent::Resize) Fit();
  return QFrame::eventFilter(watched, event);
}

void TStatusLine::Fit() {
  const int room = label_->width() > 0 ? label_->width() : width();
  const QString shown = label_->fontMetrics().elidedText(text_, Qt::ElideRight, room);
  label_->setText(shown);
  label_->setToolTip(shown == text_ ? QString() : text_);
}
