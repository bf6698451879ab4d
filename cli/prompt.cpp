#include "prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cleanup.h"
#include "failure.h"
#include "wipe.h"

namespace {

constexpr std::size_t kMaxTyped = 4096;

class Terminal {
 public:
  Terminal() : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (fd_ < 0)
      throw Failure(
          "no password given and no terminal to ask for it; use --password-file, --password-env or --password-fd");
  }
  ~Terminal() { close(fd_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  std::string Ask(const char* prompt) {
    termios saved {};
    if (tcgetattr(fd_, &saved) != 0) throw SystemFailure("cannot use the terminal", errno);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    SetTerminalToRestore(fd_, &saved);
    if (tcsetattr(fd_, TCSAFLUSH, &quiet) != 0) {
      SetTerminalToRestore(-1, nullptr);
      throw SystemFailure("cannot turn off echo on the terminal", errno);
    }
    std::string typed;
    typed.reserve(kMaxTyped + 1);  // never reallocated: no copy of it is left behind
    bool ended = false;
    Put(prompt);
    for (;;) {
      char c;
      const ssize_t n = read(fd_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (c == '\n') {
        ended = true;
        break;
      }
      if (typed.size() < kMaxTyped) typed.push_back(c);
      c = 0;
    }
    tcsetattr(fd_, TCSAFLUSH, &saved);
    SetTerminalToRestore(-1, nullptr);
    Put("\n");
    if (!ended && typed.empty()) throw Failure("no password entered");
    if (!typed.empty() && typed.back() == '\r') typed.pop_back();
    return typed;
  }

 private:
  void Put(const char* text) { (void)!write(fd_, text, std::strlen(text)); }

  int fd_;
};

}  // namespace

std::string AskOnTerminal(bool confirm) {
  Terminal terminal;
  std::string password = terminal.Ask("Password: ");
  if (!confirm) return password;
  try {
    std::string again = terminal.Ask("Password (again): ");
    const bool same = again == password;
    Wipe(again);
    if (!same) throw Failure("the two passwords do not match");
  } catch (...) {
    Wipe(password);
    throw;
  }
  return password;
}
