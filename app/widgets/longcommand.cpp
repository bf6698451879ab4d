/*
 * Lets events through while a command works on the interface thread. The constructor registers the
 * command and disables the window's controls, and the destructor undoes both, so the object must
 * live as long as the command. Step goes through Answer, which paces the event loop and drives the
 * dialog; a cancel only sets a flag, and Step throws.
 */
#include "app/widgets/longcommand.h"

#include <QApplication>
#include <QProgressDialog>

#include "app/platform/windowtext.h"
#include "crypto/exception.h"

namespace {

constexpr int kSteps = 1000;

}  // namespace

LongCommand::LongCommand(TForm& window, Msg label, const LongCommandTimings& timings)
    : window_(&window),
      label_(label),
      timings_(timings),
      focus_(QApplication::focusWidget()),
      release_(window.MemoryRelease()) {
  started_.start();
  window.Commands().Push(*this);
  // Direct children are enough, as disabling a widget disables those inside it. Ones already
  // disabled are not listed, so the destructor leaves them so.
  for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow() || !child->isEnabled()) continue;
    child->setEnabled(false);
    disabled_.append(child);
  }
}

LongCommand::~LongCommand() {
  if (window_) window_->Commands().Pop(*this);
  delete dialog_;
  for (const QPointer<QWidget>& child : disabled_)
    if (child) child->setEnabled(true);
  // After the enabling above, since a disabled widget cannot take the focus.
  if (focus_) focus_->setFocus();
  // A command leaves its copies of the boxes freed behind it, and the old text of the
  // box it replaced.
  if (release_) release_();
}

void LongCommand::Step(std::size_t done, std::size_t total) {
  // A cancel may have come during KeepAnswering, which cannot throw; the second check catches one
  // from the events just run.
  if (cancelled_) throw EAbort();
  Answer(done, total);
  if (cancelled_) throw EAbort();
}

void LongCommand::KeepAnswering() noexcept { Answer(0, 0); }

void LongCommand::Answer(std::size_t done, std::size_t total) {
  const qint64 now = started_.elapsed();
  if (now - lastEvents_ < timings_.eventsEveryMs) return;
  lastEvents_ = now;
  if (!dialog_ && now >= timings_.showAfterMs && window_) {
    const Language language = window_->Speaks();
    dialog_ = new QProgressDialog(WindowText(language, label_), WindowText(language, Msg::CancelButton), 0, kSteps,
                                  window_);
    dialog_->setObjectName(QString::fromLatin1(kDialogName));
    dialog_->setWindowTitle(window_->windowTitle());
    // Not modal: a modal dialog would hold back the main window's close box too.
    dialog_->setWindowModality(Qt::NonModal);
    // Otherwise the dialog would reset and hide at the maximum, though the command may still be
    // working.
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->setMinimumDuration(0);
    QObject::connect(dialog_, &QProgressDialog::canceled, [this] { cancelled_ = true; });
    dialog_->show();
  }
  // KeepAnswering passes a total of 0, which leaves the bar where it is. 250 of 1000000 gives 0,
  // 250000 gives 250.
  if (dialog_ && total > 0)
    dialog_->setValue(static_cast<int>(static_cast<double>(std::min(done, total)) / static_cast<double>(total) * kSteps));
  QApplication::processEvents();
}
