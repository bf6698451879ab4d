// A window built from a stored description: a top-level widget that is also a
// component, so the application owns it and it owns its cipher components.
#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "crypto/tcomponent.h"
#include "messages/language.h"

class LongCommand;
class QScreen;

class TForm : public QWidget, public TComponent {
  Q_OBJECT

 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  // The long command running in this window, if any: closing the window cancels it.
  LongCommand* RunningCommand() const { return command_; }
  // The language the window speaks, which its own dialogs and error boxes speak too.
  Language Speaks() const { return language_; }

  // Controls that must never scroll out of view (what a command says): while the window
  // is smaller than its design, they leave the scroll area for a row along its bottom
  // edge, left to right as given, the first one taking the room there is. While the
  // design fits, they stay at their designed places.
  void PinWhenScrolling(const QList<QWidget*>& row);

 protected:
  // Set by the form that owns the choice of language.
  Language language_ = Language::English;

  // Places the window where its description says; Qt's generated setup only sizes it.
  void showEvent(QShowEvent* event) override;
  // Closing the main form ends the message loop, whatever other windows are open.
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Moves the designed controls into a scroll area filling the window, so that a
  // window smaller than its design (a small screen, a large scale factor) cuts nothing
  // off. The controls keep their designed places inside it.
  void MakeScrollable();
  // Opens the window at its designed place and size, as much of both as fits in the
  // available area of its screen.
  void FitInto(const QScreen& screen);
  // Moves the pinned controls into the bottom row or back to their designed places,
  // as the window's size asks.
  void PlacePinned();

  bool placed_ = false;
  QSize designed_;
  QWidget* content_ = nullptr;
  QWidget* pinRow_ = nullptr;
  bool pinnedNow_ = false;
  struct Pinned {
    QPointer<QWidget> control;
    QRect designed;
  };
  QList<Pinned> pinned_;
  // The tab order, laid again whenever controls change parents (which drops them from it).
  QList<QPointer<QWidget>> tabOrder_;
  friend class LongCommand;  // sets command_ for as long as it runs
  LongCommand* command_ = nullptr;
};
