// Cleanup that must happen whatever signal ends the program: a named temporary output
// file goes, a terminal left without echo gets it back, and a progress line is
// cleared. The handlers then exit with 128 + the signal's number. A stop (Ctrl-Z)
// during a password prompt gives the terminal back its echo for the shell, and the
// prompt turns it off again when the program continues.
#pragma once

#include <signal.h>
#include <termios.h>

void InstallSignalCleanup();

// The temporary file to remove if a signal comes; nullptr once it is renamed or gone.
void SetTemporaryFile(const char* path);

// The terminal settings to restore if a signal comes (saved) and to put back after a
// stop (quiet); fd -1 once they are restored.
void SetTerminalToRestore(int fd, const termios* saved, const termios* quiet = nullptr);

// Whether a progress line stands on standard error, to be cleared if a signal comes.
void SetProgressLineShown(bool shown);

// What clears a progress line: blanks over the longest one, the cursor back at its start.
inline constexpr char kProgressBlank[] = "\r                         \r";

// Holds back the handled signals in its scope, so that creating a file and recording
// it for cleanup happen as one step.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};
