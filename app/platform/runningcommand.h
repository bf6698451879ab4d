// A long command as the window's boxes see it, and the stack of those running in a
// window. The command runs on the user-interface thread and calls Step between pieces
// of its work, which lets the event loop run and raises EAbort once it was cancelled
// (the window's LongCommand shows its progress as well).
#pragma once

#include <cstddef>
#include <vector>

class RunningCommand {
 public:
  // done of total units of work are done. Raises EAbort when the command was cancelled.
  virtual void Step(std::size_t done, std::size_t total) = 0;
  // Lets the event loop run when it is due, and never raises: for work that must not
  // stop halfway, such as taking back what a cancelled command had written.
  virtual void KeepAnswering() noexcept = 0;
  // Whether the window is closing: then what the command wrote need not be taken back.
  virtual bool Closing() const = 0;
  // The next Step raises EAbort.
  virtual void Cancel() = 0;

 protected:
  ~RunningCommand() = default;
};

// The commands running in one window, the innermost last: a command is pushed for as
// long as it runs, and closing the window cancels the innermost.
class RunningCommands {
 public:
  void Push(RunningCommand& command) { stack_.push_back(&command); }
  // Takes command off, wherever it stands.
  void Pop(RunningCommand& command) { std::erase(stack_, &command); }
  RunningCommand* Innermost() const { return stack_.empty() ? nullptr : stack_.back(); }

 private:
  std::vector<RunningCommand*> stack_;
};
