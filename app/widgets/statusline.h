// The one-line status under the boxes: what the last command did, and a warning when
// its result is probably not what the user wanted. A warning shows the style's warning
// icon (drawn for the palette in use, light or dark) and may carry one action button.
// Screen readers get the whole text as the accessible name and description, a warning
// as an alert and a summary as a status. What it shows is kept as Said texts, so a
// switch of the language says it again in the other.
#pragma once

#include <functional>

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/platform/windowtext.h"

class QLabel;
class QPushButton;

class TStatusLine : public QFrame {
  Q_OBJECT

 public:
  explicit TStatusLine(QWidget* parent = nullptr);

  // Shows the warnings, if any, then summary (none: no summary); drops the action of
  // the last show.
  void Show(const Said& summary, const QList<Said>& warnings = {});
  // Adds an action button to what is shown, described to screen readers by description
  // when there is one; it goes with the next Show or DropAction.
  void OfferAction(const Said& caption, std::function<void()> action, const Said& description = {});
  void DropAction();
  // Says what is shown, its own names included, in language; the first show's language
  // is English until this is called.
  void SetLanguage(Language language);
  // Adds note after what is shown, which keeps its warnings and its action: news that
  // is no command's outcome (the clipboard was cleared). It goes with the next Show; a
  // note like the last one is not said twice.
  void Append(const Said& note);

  QString Text() const { return text_; }
  bool IsWarning() const { return warning_; }
  QPushButton* Action() const { return button_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The text cut to the room there is; the whole of it is in the tooltip.
  void Fit();
  // Makes the texts of what is shown in the language; returns whether the name changed.
  bool Render();
  // Names the action button in the language.
  void NameAction();
  // Tells assistive technology of what was shown; renamed: Qt has told of a new name.
  void Announce(bool renamed);

  QLabel* icon_;
  QLabel* label_;
  QPushButton* button_;
  std::function<void()> action_;
  Language language_ = Language::English;
  Said summary_;
  QList<Said> warnings_;
  Said caption_, description_;
  QString text_;
  bool warning_ = false;
  QList<Said> notes_;  // after the summary, until the next Show
};
