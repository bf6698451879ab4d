/*
 * Looks up each control in kBottomRow by object name on every call, then places, reparents or
 * widens it; names not found are skipped.
 */
#include "app/widgets/bottomrow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace {

// Searches all descendants, so a control moved into another parent is still found while that
// parent is inside form.
QWidget* Control(QWidget& form, const BottomRowPlace& place) {
  return form.findChild<QWidget*>(QString::fromLatin1(place.name));
}

}  // namespace

void DesignBottomRow(QWidget& form) {
  for (const BottomRowPlace& place : kBottomRow)
    if (QWidget* control = Control(form, place)) control->setGeometry(place.designed);
}

void PlaceBottomRow(QWidget& form, QWidget& parent, bool pinned) {
  auto* row = qobject_cast<QHBoxLayout*>(parent.layout());
  // Pinning again reuses the layout already on parent.
  if (pinned && !row) {
    row = new QHBoxLayout(&parent);
    row->setContentsMargins(6, 3, 6, 3);
  }
  bool first = true;
  for (const BottomRowPlace& place : kBottomRow) {
    QWidget* control = Control(form, place);
    if (!control) continue;
    if (pinned) {
      row->addWidget(control, first ? 1 : 0, Qt::AlignVCenter);
    } else {
      control->setParent(&parent);
      control->setGeometry(place.designed);
    }
    // setParent hides a widget, so it must be shown again.
    control->show();
    first = false;
  }
}

void FitBottomRowCaptions(QWidget& form) {
  for (const BottomRowPlace& place : kBottomRow) {
    auto* caption = qobject_cast<QLabel*>(Control(form, place));
    // Only widens: a 62-pixel caption needing 80 becomes 80.
    if (caption && caption->isVisible() && caption->width() < caption->sizeHint().width())
      caption->resize(caption->sizeHint().width(), caption->height());
  }
}
