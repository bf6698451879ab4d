// Cleanup that must happen even when SIGINT, SIGTERM or SIGHUP ends the program: the
// temporary output file goes, and a terminal left without echo gets it back. The
// handlers then exit with 128 + the signal's number.
#pragma once

#include <signal.h>
#include <termios.h>

void InstallSignalCleanup();

// The temporary file to remove if a signal comes; nullptr once it is renamed or gone.
void SetTemporaryFile(const char* path);

// The terminal settings to restore if a signal comes; fd -1 once they are restored.
void SetTerminalToRestore(int fd, const termios* saved);

// Holds back the three signals in its scope, so that creating a file and recording it
// for cleanup happen as one step.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};
