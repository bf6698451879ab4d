/*
 * Runs the command-line tool as a child process: over pipes (RunCli), on the caller's descriptors
 * (SpawnCli) or on a pseudo-terminal (SpawnOnPty). Each forks, sets descriptors 0 to 2 in the
 * child and hands over to Exec, which does not return. RunCli drains the outputs and reaps the
 * child itself; after SpawnCli the caller has to call WaitFor with the pid, while a PtyChild kills
 * and reaps its process when destroyed. The other helpers inspect a running process, drop root's
 * rights and keep files in a temporary folder.
 */
#include "tests/cli/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(errno));
}

[[noreturn]] void Exec(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                       const std::vector<std::string>& unsetEnv, const std::vector<std::string>& prefix = {},
                       bool newSession = true) {
  // A new session has no controlling terminal, so the tool cannot reach the one the tests run on.
  // SpawnOnPty passes false, having made the session and its terminal already.
  if (newSession) setsid();
  // Dispositions as a shell would give them, whatever the test runner ignores.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
  // English messages, whatever the developer's locale; a test of the languages sets its own.
  setenv("MEMOCRYPT_LANGUAGE", "en", 1);
  setenv("LC_ALL", "C", 1);
  unsetenv("LANGUAGE");
  // The order matters: the caller's variables replace the defaults above, and unsetEnv comes last,
  // so it can remove those too.
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  for (const std::string& name : unsetEnv) unsetenv(name.c_str());
  std::vector<char*> argv;
  for (const std::string& a : prefix) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(const_cast<char*>(MEMOCRYPT_CLI));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (prefix.empty()) execv(MEMOCRYPT_CLI, argv.data());
  else execvp(argv[0], argv.data());
  // Reached only when exec fails. _exit leaves out the exit handlers and stdio buffers inherited
  // from the test runner; 127 is also a shell's status for a command not found.
  _exit(127);
}

}  // namespace

int WaitFor(pid_t pid, rusage* usage) {
  int status = 0;
  rusage ignored {};
  while (wait4(pid, &status, 0, usage ? usage : &ignored) < 0)
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  // A death by signal is reported as a shell does it: SIGTERM, 15, gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

pid_t SpawnCli(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, int in, int out,
               int err) {
  const pid_t pid = fork();
  Check(pid >= 0, "fork");
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Nothing else goes along: a pipe's write end left open in a reader means no end.
    close_range(3, ~0u, 0);
    Exec(args, env, {});
  }
  return pid;
}

ProcessResult RunCli(const ProcessSpec& launch) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps these ends out of the tool, where a copy of in[1] would hold off the end
  // of its input. The copies made by dup2 do not carry the flag.
  Check(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0, "pipe");
  // Each extra descriptor is a pipe filled before the start (small contents only).
  std::vector<std::pair<int, int>> extra;  // (read end, target number)
  for (const auto& [number, bytes] : launch.fds) {
    int p[2];
    Check(pipe2(p, O_CLOEXEC) == 0, "pipe");
    Check(write(p[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
    // With the write end closed, the tool reads these bytes and then end of file.
    close(p[1]);
    extra.emplace_back(p[0], number);
  }
  const pid_t pid = fork();
  Check(pid >= 0, "fork");
  if (pid == 0) {
    dup2(launch.inputFd >= 0 ? launch.inputFd : in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Through a spare number first, so that one target cannot overwrite another source.
    std::vector<int> moved;
    // With pairs (5, 6) and (6, 7), a direct dup2(5, 6) would replace source 6 before it was
    // copied to 7.
    for (auto [from, to] : extra) moved.push_back(fcntl(from, F_DUPFD, 100));
    for (std::size_t i = 0; i < extra.size(); ++i) dup2(moved[i], extra[i].second);
    Exec(launch.args, launch.env, launch.unsetEnv, launch.prefix);
  }
  for (auto [from, to] : extra) close(from);
  close(in[0]);
  // While the parent held its own copies of these write ends, the reads below would not see the
  // end of the output.
  close(out[1]);
  close(err[1]);

  // Feed standard input and drain both outputs together, so that no pipe fills up.
  signal(SIGPIPE, SIG_IGN);
  ProcessResult result;
  std::size_t fed = 0;
  int toChild = in[1];
  // Closing at once gives a tool without input an immediate end of file; with inputFd this pipe is
  // not its standard input at all.
  if (launch.input.empty() || launch.inputFd >= 0) {
    close(toChild);
    toChild = -1;
  }
  bool outOpen = true, errOpen = true;
  char buffer[65536];
  while (outOpen || errOpen) {
    pollfd p[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {toChild, POLLOUT, 0}};
    if (poll(p, toChild >= 0 ? 3 : 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    auto drain = [&](pollfd& q, std::string& into, bool& open) {
      // A hang-up is read as well, since bytes may still be waiting in the pipe; the read that
      // returns 0 marks the end.
      if (!open || !(q.revents & (POLLIN | POLLHUP | POLLERR))) return;
      const ssize_t n = read(q.fd, buffer, sizeof buffer);
      if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
      else open = false;
    };
    drain(p[0], result.out, outOpen);
    drain(p[1], result.err, errOpen);
    if (toChild >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(toChild, launch.input.data() + fed, std::min<std::size_t>(launch.input.size() - fed, 65536));
      if (n > 0) fed += static_cast<std::size_t>(n);
      // If the tool has stopped reading, the write fails with EPIPE, as SIGPIPE is ignored.
      // Feeding then ends, but the outputs are still drained.
      if (n < 0 || fed == launch.input.size()) {
        close(toChild);
        toChild = -1;
      }
    }
  }
  if (toChild >= 0) close(toChild);
  close(out[0]);
  close(err[0]);
  // The wait comes after both outputs have ended, because a child blocked on a full pipe could not
  // exit.
  result.status = WaitFor(pid);
  return result;
}

// Looks through the process's descriptor links every 5 ms until one points into the folder,
// leaving out the skip path. It returns the /proc link, not its target, or an empty string after
// the timeout. The folder must not be empty.
std::string OpenFileIn(pid_t pid, const std::string& folder, const std::string& skip, int timeoutMs) {
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
      const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
      if (!error && target.rfind(prefix, 0) == 0 && target != skip) return entry.path().string();
    }
    usleep(5000);
  }
  return {};
}

// Linux adds " (deleted)" to the link's target once the open file has no name; a link that cannot
// be read also counts as having none.
bool HasName(const std::string& procLink) {
  std::error_code error;
  const std::string target = std::filesystem::read_symlink(procLink, error).string();
  return !error && target.find(" (deleted)") == std::string::npos;
}

uid_t NobodyUid() {
  const passwd* p = getpwnam("nobody");
  return p ? p->pw_uid : 65534;
}

gid_t NobodyGid() {
  const passwd* p = getpwnam("nobody");
  return p ? p->pw_gid : 65534;
}

// Changing ids needs root. For other users the empty prefix makes Exec start the tool directly.
std::vector<std::string> AsNobody() {
  if (geteuid() != 0) return {};
  return {"setpriv", "--reuid=" + std::to_string(NobodyUid()), "--regid=" + std::to_string(NobodyGid()),
          "--clear-groups", "--"};
}

TempFolder::TempFolder() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/memocrypt-cli-test.XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code error;
  std::filesystem::remove_all(dir_, error);
  if (error) std::fprintf(stderr, "could not remove %s: %s\n", dir_.c_str(), error.message().c_str());
}

void TempFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string TempFolder::Read(const std::string& name) const {
  std::ifstream f(Path(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::vector<std::string> TempFolder::Files(const std::string& sub) const {
  std::vector<std::string> names;
  std::error_code error;  // a folder that is not there has no files
  for (const auto& entry : std::filesystem::directory_iterator(sub.empty() ? dir_ : Path(sub), error))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting gives the tests a fixed list to compare.
  std::sort(names.begin(), names.end());
  return names;
}

// Under job control the tool is a child of pid in a group of its own, so it is killed separately;
// otherwise both numbers name one process. A pid that was already reaped must be cleared first, or
// the wait here throws.
PtyChild::~PtyChild() {
  if (pid > 0) {
    if (tool > 0) kill(tool, SIGKILL);
    kill(pid, SIGKILL);
    ::WaitFor(pid);
  }
  if (master >= 0) close(master);
  if (slave >= 0) close(slave);
}

bool PtyChild::WaitFor(const std::string& text, int timeoutMs, std::size_t from) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (seen.find(text, from) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{master, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the loop, where the time left decides.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return seen.find(text, from) != std::string::npos;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

void PtyChild::Type(const std::string& keys) const {
  Check(write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()), "write to the terminal");
}

// The settings belong to the terminal, not to a descriptor, so the parent's slave end shows what
// the tool has set.
bool PtyChild::EchoOn() const {
  termios t {};
  Check(tcgetattr(slave, &t) == 0, "tcgetattr");
  return (t.c_lflag & ECHO) != 0;
}

// With jobControl a process between the test and the tool plays the shell: child.pid is that
// process and child.tool the tool. Without it both are the same pid.
void SpawnOnPty(PtyChild& child, const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                int in, bool jobControl) {
  Check(openpty(&child.master, &child.slave, nullptr, nullptr, nullptr) == 0, "openpty");
  fcntl(child.master, F_SETFD, FD_CLOEXEC);
  fcntl(child.slave, F_SETFD, FD_CLOEXEC);
  int report[2];
  Check(pipe2(report, O_CLOEXEC) == 0, "pipe");
  child.pid = fork();
  Check(child.pid >= 0, "fork");
  if (child.pid == 0) {
    setsid();
    // Only a session leader without a terminal can take one this way, hence the setsid before it.
    ioctl(child.slave, TIOCSCTTY, 0);
    dup2(in >= 0 ? in : child.slave, 0);
    dup2(child.slave, 1);
    dup2(child.slave, 2);
    for (int s : {SIGTSTP, SIGTTIN, SIGTTOU, SIGQUIT}) signal(s, SIG_DFL);
    pid_t tool = getpid();
    if (jobControl) {
      tool = fork();
      if (tool == 0) {
        // Its own group, made the terminal's foreground group before the tool starts.
        setpgid(0, 0);
        // tcsetpgrp from a background group raises SIGTTOU, which would stop the process here, so
        // it is ignored for that call alone.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDOUT_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        close_range(3, ~0u, 0);
        Exec(args, env, {}, {}, false);
      }
    }
    (void)!write(report[1], &tool, sizeof tool);
    if (jobControl) {
      // Waits as a shell does, through stops, for the end.
      int status = 0;
      while (waitpid(tool, &status, WUNTRACED) >= 0 && !WIFEXITED(status) && !WIFSIGNALED(status)) {
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close_range(3, ~0u, 0);
    Exec(args, env, {}, {}, false);
  }
  // Closed before the read, so that a child that dies without reporting gives end of file and a
  // failed check, not a hang.
  close(report[1]);
  Check(read(report[0], &child.tool, sizeof child.tool) == sizeof child.tool, "read the tool's pid");
  close(report[0]);
}
