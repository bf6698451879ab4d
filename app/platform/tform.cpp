#include "tform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QPoint>
#include <QVariant>

#include "application.h"
#include "longcommand.h"

TForm::TForm(TComponent* Owner) : QWidget(nullptr), TComponent(Owner) {
  // The window's font, which every control takes: the desktop's sans-serif at
  // 11 pixels (8 points at 96 dpi). Hangul comes from the fallback font if the sans-serif
  // has none.
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  setFont(font);
}

TForm::~TForm() = default;

void TForm::showEvent(QShowEvent* event) {
  if (!placed_) {
    placed_ = true;
    const QVariant position = property("designPosition");
    if (position.canConvert<QPoint>()) move(position.toPoint());
  }
  QWidget::showEvent(event);
}

void TForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // A command still running stops at its next step and writes nothing.
  LongCommand* command = LongCommand::Running(this);
  if (event->isAccepted() && command) command->Cancel();
  if (event->isAccepted() && Application && Application->MainForm == this) QApplication::quit();
}
