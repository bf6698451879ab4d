/*
 * Reads a secret from a terminal, byte by byte up to the line feed, with echo off. AskOnTerminal
 * opens the controlling terminal once and repeats the question until two entries agree;
 * ReadFromTerminal borrows the caller's descriptor and asks once. Both go through Terminal::Ask,
 * which puts the terminal's settings back before it judges what was read.
 */
#include "cli/prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/cleanup.h"
#include "cli/failure.h"
#include "messages/catalogue.h"
#include "crypto/wipe.h"

namespace {

// A terminal in line mode keeps at most 4,095 characters of a line and drops the rest
// without a word, so a line that long may have been cut: it is refused, never used.
constexpr std::size_t kTerminalLineMax = 4095;
constexpr int kAttempts = 3;

class Terminal {
 public:
  // Opens the controlling terminal.
  Terminal() : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)), owned_(true) {
    if (fd_ < 0)
      throw Failure(Msg::NoTerminal);
  }
  // Uses a descriptor the caller gave.
  explicit Terminal(int fd) : fd_(fd), owned_(false) {}
  // A borrowed descriptor stays open for its owner.
  ~Terminal() {
    if (owned_) close(fd_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  std::string Ask(const std::string& prompt, const std::string& what) {
    termios saved {};
    if (tcgetattr(fd_, &saved) != 0) throw SystemFailure(Msg::CannotUseTerminal, errno);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Registered before echo goes off, so that echo is never off without the settings to go back
    // to on record.
    SetTerminalToRestore(fd_, &saved, &quiet);
    // TCSAFLUSH also drops what was typed before the prompt, so that it does not become part of
    // the password.
    if (tcsetattr(fd_, TCSAFLUSH, &quiet) != 0) {
      SetTerminalToRestore(-1, nullptr);
      throw SystemFailure(Msg::CannotTurnOffEcho, errno);
    }
    std::string typed;
    typed.reserve(kTerminalLineMax + 2);  // never reallocated: no copy of it is left behind
    bool ended = false;
    int error = 0;
    Put(prompt);
    for (;;) {
      char c;
      const ssize_t n = read(fd_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      if (n <= 0) break;
      if (c == '\n') {
        ended = true;
        break;
      }
      // Stops growing at 4,096 characters, within the reserve, but the rest of the line is still
      // read and dropped.
      if (typed.size() <= kTerminalLineMax) typed.push_back(c);
      c = 0;
    }
    tcsetattr(fd_, TCSAFLUSH, &saved);
    SetTerminalToRestore(-1, nullptr);
    Put("\n");
    if (error != 0) {
      Wipe(typed);
      throw SystemFailure(Msg::CannotReadPassword, error, {{"source", what}});
    }
    // A bare Enter is not this case: it sets ended and gives an empty string.
    if (!ended && typed.empty()) throw Failure(Msg::NoPasswordEntered);
    // The longest line accepted has 4,094 characters; a CR at its end counts, as it is removed
    // only below.
    if (typed.size() >= kTerminalLineMax) {
      Wipe(typed);
      throw Failure(Msg::TypedPasswordTooLong, {{"source", what}, {"limit", kTerminalLineMax}});
    }
    if (!typed.empty() && typed.back() == '\r') {
      typed.back() = 0;
      typed.pop_back();
    }
    return typed;
  }

  // The result is ignored: a descriptor open only for reading shows no prompt, yet its line can
  // still be read.
  void Put(const std::string& text) { (void)!write(fd_, text.data(), text.size()); }

 private:
  int fd_;
  bool owned_;
};

}  // namespace

std::string AskOnTerminal(bool confirm, Language language, const Prompts& prompts) {
  Terminal terminal;
  const std::string source = Text(language, Msg::TerminalSource);
  for (int attempt = 1;; ++attempt) {
    std::string password = terminal.Ask(Text(language, prompts.first), source);
    if (!confirm) return password;
    bool same = false;
    try {
      std::string again = terminal.Ask(Text(language, prompts.again), source);
      same = again == password;
      Wipe(again);
    } catch (...) {
      Wipe(password);
      throw;
    }
    if (same) return password;
    Wipe(password);
    // Mismatches one and two ask for both entries again; the third throws.
    if (attempt == kAttempts) throw Failure(Msg::PasswordsDiffer);
    terminal.Put(Text(language, Msg::PasswordsDifferTryAgain) + "\n");
  }
}

std::string ReadFromTerminal(int fd, const std::string& what, Language language, const Prompts& prompts) {
  Terminal terminal(fd);
  return terminal.Ask(Text(language, prompts.first), what);
}
