#include "cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "failure.h"

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler, so written only with the signals blocked (SignalBlock).
char g_temporary[PATH_MAX];
bool g_hasTemporary = false;
int g_terminalFd = -1;
termios g_terminal;

extern "C" void OnSignal(int signal) {
  // Only async-signal-safe calls here.
  if (g_terminalFd >= 0) {
    tcsetattr(g_terminalFd, TCSAFLUSH, &g_terminal);
    const char newline = '\n';
    (void)!write(g_terminalFd, &newline, 1);
  }
  if (g_hasTemporary) unlink(g_temporary);
  _exit(128 + signal);
}

sigset_t Blocked() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

SignalBlock::SignalBlock() {
  const sigset_t set = Blocked();
  sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalBlock::~SignalBlock() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

void InstallSignalCleanup() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_mask = Blocked();
  for (int s : kSignals) {
    // A signal ignored by whoever started us stays ignored (nohup and the like).
    struct sigaction previous {};
    sigaction(s, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaction(s, &action, nullptr);
  }
}

void SetTemporaryFile(const char* path) {
  SignalBlock block;
  if (path == nullptr) {
    g_hasTemporary = false;
    return;
  }
  if (std::strlen(path) >= sizeof g_temporary) throw Failure(std::string("path too long: ") + path);
  std::strcpy(g_temporary, path);
  g_hasTemporary = true;
}

void SetTerminalToRestore(int fd, const termios* saved) {
  SignalBlock block;
  if (saved != nullptr) g_terminal = *saved;
  g_terminalFd = fd;
}
