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
  std::map<std::string, std::string> env;  // set on top of the test's environment
  std::vector<std::string> unsetEnv;
  std::map<int, std::string> fds;  // descriptor number -> bytes readable from it
};

// Runs the tool to its end. Children run in a new session: no controlling terminal.
ProcessResult RunCli(const ProcessSpec& launch);

// Starts the tool with the given descriptors as standard input, output and error;
// the caller waits for it.
pid_t SpawnCli(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, int in, int out,
               int err);

// Waits for a child; the exit status or 128 + signal, and its resource use.
int WaitFor(pid_t pid, rusage* usage = nullptr);
