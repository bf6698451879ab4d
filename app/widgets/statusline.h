// The one-line status under the boxes: what the last command did, and a warning when
// its result is probably not what the user wanted. A warning shows the style's warning
// icon (drawn for the palette in use, light or dark) and may carry one action button.
// Screen readers get the whole text as the accessible name and description, a warning
// as an alert and a summary as a status.
#pragma once

#include <functional>

#include <QFrame>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;

class TStatusLine : public QFrame {
  Q_OBJECT

 public:
  explicit TStatusLine(QWidget* parent = nullptr);

  // Shows the warnings, if any, then summary; drops the action of the last show.
  void Show(const QString& summary, const QStringList& warnings = {});
  // Adds an action button to what is shown; it goes with the next Show or DropAction.
  void OfferAction(const QString& caption, std::function<void()> action);
  void DropAction();

  QString Text() const { return text_; }
  bool IsWarning() const { return warning_; }
  QPushButton* Action() const { return button_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The text cut to the room there is; the whole of it is in the tooltip.
  void Fit();
  // Tells assistive technology of what was shown; renamed: Qt has told of a new name.
  void Announce(bool renamed);

  QLabel* icon_;
  QLabel* label_;
  QPushButton* button_;
  std::function<void()> action_;
  QString text_;
  bool warning_ = false;
};
