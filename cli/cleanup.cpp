#include "cli/cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/failure.h"

namespace {

// Every signal that can be caught and whose default action ends the process. The
// real-time signals end it too; they are added at run time.
const int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,
                              SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ,
                              SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
                              SIGSTKFLT,
#endif
#ifdef SIGPWR
                              SIGPWR,
#endif
};
// Stops from the terminal; SIGSTOP itself cannot be caught.
const int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Read by the handlers, so written only with the signals blocked (SignalBlock).
char g_temporary[PATH_MAX];
bool g_hasTemporary = false;
int g_terminalFd = -1;
termios g_terminal, g_quiet;
bool g_hasQuiet = false;
volatile sig_atomic_t g_progressShown = 0;

template <class F>
void ForEachEndingSignal(F f) {
  for (int s : kEndingSignals) f(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
}

sigset_t Handled() {
  sigset_t set;
  sigemptyset(&set);
  ForEachEndingSignal([&](int s) { sigaddset(&set, s); });
  for (int s : kStopSignals) sigaddset(&set, s);
  sigaddset(&set, SIGCONT);
  return set;
}

// Only async-signal-safe calls in the handlers.

extern "C" void OnEndingSignal(int signal) {
  if (g_terminalFd >= 0) {
    tcsetattr(g_terminalFd, TCSAFLUSH, &g_terminal);
    const char newline = '\n';
    (void)!write(g_terminalFd, &newline, 1);
  }
  if (g_progressShown) {
    (void)!write(STDERR_FILENO, kProgressBlank, sizeof kProgressBlank - 1);
  }
  if (g_hasTemporary) unlink(g_temporary);
  _exit(128 + signal);
}

// Echo back on for the shell, stop as the signal asks, and echo off again on return.
// What was typed before the stop stays in the terminal's line.
extern "C" void OnStopSignal(int signal) {
  const int savedErrno = errno;
  if (g_terminalFd >= 0) tcsetattr(g_terminalFd, TCSADRAIN, &g_terminal);
  struct sigaction stop {}, ours {};
  stop.sa_handler = SIG_DFL;
  sigaction(signal, &stop, &ours);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(signal);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &just, nullptr);
  sigaction(signal, &ours, nullptr);
  if (g_terminalFd >= 0 && g_hasQuiet) tcsetattr(g_terminalFd, TCSADRAIN, &g_quiet);
  errno = savedErrno;
}

// A stop that could not be caught (SIGSTOP) may have left the shell to restore echo.
extern "C" void OnContinue(int) {
  const int savedErrno = errno;
  if (g_terminalFd >= 0 && g_hasQuiet) tcsetattr(g_terminalFd, TCSADRAIN, &g_quiet);
  errno = savedErrno;
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction previous {};
  if (sigaction(signal, nullptr, &previous) != 0) return;
  // A signal ignored by whoever started us stays ignored (nohup and the like), and one
  // that a runtime already handles (a sanitizer's fault reports) keeps its handler.
  if (previous.sa_handler != SIG_DFL || (previous.sa_flags & SA_SIGINFO)) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = Handled();
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

}  // namespace

SignalBlock::SignalBlock() {
  const sigset_t set = Handled();
  sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalBlock::~SignalBlock() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

void InstallSignalCleanup() {
  ForEachEndingSignal([](int s) { Install(s, OnEndingSignal, 0); });
  for (int s : kStopSignals) Install(s, OnStopSignal, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
}

void SetTemporaryFile(const char* path) {
  SignalBlock block;
  if (path == nullptr) {
    g_hasTemporary = false;
    return;
  }
  if (std::strlen(path) >= sizeof g_temporary) throw Failure(Msg::PathTooLong, {{"path", path}});
  std::strcpy(g_temporary, path);
  g_hasTemporary = true;
}

void SetTerminalToRestore(int fd, const termios* saved, const termios* quiet) {
  SignalBlock block;
  if (saved != nullptr) g_terminal = *saved;
  g_hasQuiet = quiet != nullptr;
  if (quiet != nullptr) g_quiet = *quiet;
  g_terminalFd = fd;
}

void SetProgressLineShown(bool shown) { g_progressShown = shown ? 1 : 0; }
