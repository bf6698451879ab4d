// The root of every error the project raises, and the silent abort.
#pragma once

#include <exception>
#include <string>

// Every failure the project reports is an Exception carrying one message text, so a
// front end that catches Exception always has a message to show.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Ends an operation quietly: top-level handlers show every Exception except this one.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
  using Exception::Exception;
};
