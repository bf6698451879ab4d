// A window built from a stored description: a top-level widget that is also a
// component, so the application owns it and it owns its cipher components.
#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include "app/platform/runningcommand.h"
#include "crypto/tcomponent.h"
#include "messages/language.h"

class QScreen;

class TForm : public QWidget, public TComponent {
  Q_OBJECT

 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  // The long commands running in this window: closing the window cancels the innermost.
  RunningCommands& Commands() { return commands_; }
  // Hands memory freed meanwhile back to the system, through the application that owns
  // the window (TApplication::ReleaseFreedMemory); nothing for a window without one.
  const std::function<void()>& MemoryRelease() const { return release_; }
  // The language the window speaks, which its own dialogs and error boxes speak too.
  Language Speaks() const { return language_; }

  // Controls that must never scroll out of view (what a command says): while the window
  // is smaller than its design, place(row, true) moves them out of the scroll area into
  // row, a strip along its bottom edge; while the design fits, place(content, false)
  // puts them back at their designed places in the content. The tab order stays.
  void PinWhenScrolling(std::function<void(QWidget& parent, bool pinned)> place);

 protected:
  // Set by the form that owns the choice of language.
  Language language_ = Language::English;

  // Places the window where its description says; Qt's generated setup only sizes it.
  void showEvent(QShowEvent* event) override;
  // Closing the main form ends the message loop, whatever other windows are open.
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The first move once a window manager has framed the window fits it again, with the
  // frame it now has.
  void moveEvent(QMoveEvent* event) override;

 private:
  // Moves the designed controls into a scroll area filling the window, so that a
  // window smaller than its design (a small screen, a large scale factor) cuts nothing
  // off. The controls keep their designed places inside it.
  void MakeScrollable();
  // Opens the window at its designed place and size, as much of both as fits in the
  // available area of its screen.
  void FitInto(const QScreen& screen);
  // The window's frame: the one it has, or until a window manager has framed it, room
  // for an ordinary one (a title bar and thin borders).
  QMargins Frame() const;
  // Moves the pinned controls into the strip along the bottom or back to their designed
  // places, as the window's size asks.
  void PlacePinned();

  bool placed_ = false;
  bool framed_ = false;  // fitted with the frame a window manager gave it
  QSize designed_;
  QWidget* content_ = nullptr;
  QWidget* pinRow_ = nullptr;
  bool pinnedNow_ = false;
  std::function<void(QWidget& parent, bool pinned)> placePinned_;
  // The tab order, laid again whenever controls change parents (which drops them from it).
  QList<QPointer<QWidget>> tabOrder_;
  RunningCommands commands_;
  std::function<void()> release_;
};
