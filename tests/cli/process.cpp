#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(errno));
}

[[noreturn]] void Exec(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                       const std::vector<std::string>& unsetEnv) {
  setsid();
  // Dispositions as a shell would give them, whatever the test runner ignores.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  for (const std::string& name : unsetEnv) unsetenv(name.c_str());
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(MEMOCRYPT_CLI));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(MEMOCRYPT_CLI, argv.data());
  _exit(127);
}

}  // namespace

int WaitFor(pid_t pid, rusage* usage) {
  int status = 0;
  rusage ignored {};
  while (wait4(pid, &status, 0, usage ? usage : &ignored) < 0)
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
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
  Check(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0, "pipe");
  // Each extra descriptor is a pipe filled before the start (small contents only).
  std::vector<std::pair<int, int>> extra;  // (read end, target number)
  for (const auto& [number, bytes] : launch.fds) {
    int p[2];
    Check(pipe2(p, O_CLOEXEC) == 0, "pipe");
    Check(write(p[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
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
    for (auto [from, to] : extra) moved.push_back(fcntl(from, F_DUPFD, 100));
    for (std::size_t i = 0; i < extra.size(); ++i) dup2(moved[i], extra[i].second);
    Exec(launch.args, launch.env, launch.unsetEnv);
  }
  for (auto [from, to] : extra) close(from);
  close(in[0]);
  close(out[1]);
  close(err[1]);

  // Feed standard input and drain both outputs together, so that no pipe fills up.
  signal(SIGPIPE, SIG_IGN);
  ProcessResult result;
  std::size_t fed = 0;
  int toChild = in[1];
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
      if (n < 0 || fed == launch.input.size()) {
        close(toChild);
        toChild = -1;
      }
    }
  }
  if (toChild >= 0) close(toChild);
  close(out[0]);
  close(err[0]);
  result.status = WaitFor(pid);
  return result;
}
