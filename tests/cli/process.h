// Runs the command-line tool as a child process: standard input from a string or a
// descriptor, extra descriptors carrying given bytes, extra environment variables,
// and standard output, standard error and the exit status captured.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

struct ProcessResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
};

struct ProcessSpec {
  std::vector<std::string> args;  // after the program's name
  std::string input;              // standard input, through a pipe
  int inputFd = -1;               // or this descriptor as standard input
  // Set on top of the test's environment, in which the tool speaks English
  // (MEMOCRYPT_LANGUAGE=en, LC_ALL=C, no LANGUAGE); unsetEnv goes last.
  std::map<std::string, std::string> env;
  std::vector<std::string> unsetEnv;
  std::map<int, std::string> fds;  // descriptor number -> bytes readable from it
  std::vector<std::string> prefix;  // a command that runs the tool (setpriv ...); found on PATH
};

// Runs the tool to its end. Children run in a new session: no controlling terminal.
ProcessResult RunCli(const ProcessSpec& launch);

// Starts the tool with the given descriptors as standard input, output and error;
// the caller waits for it.
pid_t SpawnCli(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, int in, int out,
               int err);

// Waits for a child; the exit status or 128 + signal, and its resource use.
int WaitFor(pid_t pid, rusage* usage = nullptr);

// Waits up to timeoutMs for the running tool (pid) to hold a file in folder open, other
// than skip, and gives it as "/proc/PID/fd/N" (stat follows it to the file); empty if
// none came. That is its output file, named or not: an unnamed one (O_TMPFILE) shows
// as "<folder>/#<inode> (deleted)" and is not among the folder's names.
std::string OpenFileIn(pid_t pid, const std::string& folder, const std::string& skip, int timeoutMs = 5000);
// Whether that file has a name in the folder.
bool HasName(const std::string& procLink);

// The command that runs a program as user nobody, for cases that need another user;
// empty when the tests do not run as root (those cases are then skipped).
std::vector<std::string> AsNobody();
uid_t NobodyUid();
gid_t NobodyGid();

// A fresh private folder under /tmp, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  std::vector<std::string> Files(const std::string& sub = "") const;  // sorted names

 private:
  std::string dir_;
};

// The tool on a new pseudo-terminal, which is its controlling terminal and standard
// input, output and error unless in/out say otherwise (-1: the terminal).
struct PtyChild {
  pid_t pid = -1;   // the child to wait for
  pid_t tool = -1;  // the tool itself: pid, or with job control its child
  int master = -1;
  int slave = -1;  // kept open here, so that the terminal's settings outlive the child
  std::string seen;  // everything read from the terminal so far
  ~PtyChild();

  // Reads until text has appeared in seen at or after from (true) or timeoutMs has
  // passed (false).
  bool WaitFor(const std::string& text, int timeoutMs = 5000, std::size_t from = 0);
  void Type(const std::string& keys) const;
  bool EchoOn() const;
};
// With jobControl the tool runs as a shell's job: in its own foreground process group
// under a parent in the same session that waits for it, so that a stop from the
// terminal really stops it (a group without such a parent is orphaned, and the kernel
// drops terminal stops sent to it). The parent exits with the tool's status.
void SpawnOnPty(PtyChild& child, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {}, int in = -1, bool jobControl = false);
