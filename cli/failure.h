// What stops the tool: a message for standard error (without the program name) and
// the exit status. main catches it and prints "memocrypt-cli: <message>".
#pragma once

#include <cstring>
#include <string>

#include "crypto/exception.h"

class Failure : public Exception {
 public:
  explicit Failure(const std::string& what, int exitStatus = 1) : Exception(what), status(exitStatus) {}
  int status;
};

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

inline Failure UsageError(const std::string& what) { return Failure(what, kExitUsage); }

// "<what>: <the system's text for error>"
inline Failure SystemFailure(const std::string& what, int error) {
  return Failure(what + ": " + std::strerror(error));
}
