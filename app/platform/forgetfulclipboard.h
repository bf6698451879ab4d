// A copy that does not stay: text put on the clipboard is taken off again after a delay,
// when the clipboard still holds it, so a copied plain text is not left for every
// program to read.
#pragma once

#include <chrono>
#include <functional>

#include <QObject>
#include <QTimer>

class ForgetfulClipboard : public QObject {
  Q_OBJECT

 public:
  // cleared is called when the clipboard was cleared.
  ForgetfulClipboard(QObject* parent, std::function<void()> cleared);

  // How long a copy stays; zero keeps it ("never" clears it). Read from the settings
  // file (clipboardSeconds, 30 when unset or unreadable, 0 for never); a test may set
  // its own.
  std::chrono::milliseconds Delay;
  // The user's choice: Delay from now on, remembered in the settings file.
  void Choose(std::chrono::seconds delay);

  // Call right after the text was put on the clipboard.
  void Copied();
  // Clears a copy still waiting to be forgotten at once: when the window closes, a
  // copy left on the clipboard would outlive the program (a clipboard manager keeps it).
  void ForgetNow();

 private:
  void Forget();

  QTimer timer_;
  const void* copied_ = nullptr;  // what the clipboard held right after the copy
  std::function<void()> cleared_;
};
