// A copy that does not stay: text put on the clipboard, or on the selection that a
// middle click pastes (X11), is taken off again after a delay, when it still holds it,
// so a copied or selected plain text is not left for every program to read.
#pragma once

#include <array>
#include <chrono>
#include <functional>

#include <QClipboard>
#include <QObject>
#include <QTimer>

class ForgetfulClipboard : public QObject {
  Q_OBJECT

 public:
  // cleared is called when the clipboard (or the selection) was cleared.
  ForgetfulClipboard(QObject* parent, std::function<void(QClipboard::Mode)> cleared);

  // How long a copy stays; zero keeps it ("never" clears it). Read from the settings
  // file (clipboardSeconds, 30 when unset or unreadable, 0 for never); a test may set
  // its own. The selection keeps a text as long as the clipboard.
  std::chrono::milliseconds Delay;
  // The user's choice: Delay from now on, remembered in the settings file.
  void Choose(std::chrono::seconds delay);

  // Call right after the text was put on the clipboard, or on the selection.
  void Copied(QClipboard::Mode mode = QClipboard::Clipboard);
  // Clears a copy still waiting to be forgotten at once: when the window closes, a
  // copy left on the clipboard would outlive the program (a clipboard manager keeps it).
  void ForgetNow();

 private:
  // The clipboard and the selection, each with its own copy waiting.
  struct Waiting {
    QTimer timer;
    const void* copied = nullptr;  // what it held right after the copy
  };
  Waiting& Of(QClipboard::Mode mode) { return waiting_[mode == QClipboard::Selection ? 1 : 0]; }
  void Forget(QClipboard::Mode mode);

  std::array<Waiting, 2> waiting_;
  std::function<void(QClipboard::Mode)> cleared_;
};
