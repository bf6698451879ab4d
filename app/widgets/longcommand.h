// Keeps the window answering while a command works through a long text. The command
// runs on the user-interface thread, as every command does, and calls Step between
// pieces of its work: every few tens of milliseconds Step lets the event loop run
// (paints, the close box, Cancel), and once the command has run about half a second
// it shows a progress dialog with Cancel. Cancel, or closing the window, makes the
// next Step raise EAbort: the command unwinds, taking back what it had written to a
// box (SlicedEdit), and the click boundary passes EAbort over silently.
#pragma once

#include <cstddef>
#include <functional>

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include "app/platform/runningcommand.h"
#include "app/platform/tform.h"
#include "messages/catalogue.h"

class QProgressDialog;

// How long a command runs before the progress dialog shows, and how often Step lets
// the event loop run: often enough for the window to repaint and Cancel to answer at
// once, seldom enough to cost nothing. Tests shorten both.
struct LongCommandTimings {
  int showAfterMs = 500;
  int eventsEveryMs = 25;
};

class LongCommand final : public RunningCommand {
 public:
  // While it runs, the window's controls take no input, so no second command starts
  // and no box changes under this one; the window can still be closed.
  // label is what the progress dialog says, in the window's language. The command
  // runs on the window's stack of commands, and hands what it freed back through the
  // window's memory release when it ends.
  LongCommand(TForm& window, Msg label, const LongCommandTimings& timings);
  ~LongCommand();
  LongCommand(const LongCommand&) = delete;
  LongCommand& operator=(const LongCommand&) = delete;

  void Step(std::size_t done, std::size_t total) override;
  void Cancel() override { cancelled_ = true; }
  void KeepAnswering() noexcept override;
  // The window is closed: the program ends sooner without taking back what was written.
  bool Closing() const override { return !window_ || !window_->isVisible(); }

  // The progress dialog's object name.
  static constexpr const char* kDialogName = "progress";

 private:
  QPointer<TForm> window_;
  Msg label_;
  LongCommandTimings timings_;
  QElapsedTimer started_;
  qint64 lastEvents_ = 0;  // when the event loop last ran, in ms since the start
  bool cancelled_ = false;
  // Runs the event loop if eventsEveryMs have passed since it last ran; shows the
  // dialog once the command has run showAfterMs (timings_).
  void Answer(std::size_t done, std::size_t total);
  QPointer<QProgressDialog> dialog_;
  QList<QPointer<QWidget>> disabled_;
  QPointer<QWidget> focus_;
  std::function<void()> release_;
};
