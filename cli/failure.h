// What stops the tool: a message from the catalogue (without the program name) and the
// exit status. main catches it and prints "memocrypt-cli: <message>" in the user's
// language. A parameter may itself be a text the thrower composed in that language (a
// file as messages name it, a finding of the text check): the modules that throw know
// the language through the options they were given.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "messages/messageerror.h"

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

class Failure : public MessageError {
 public:
  explicit Failure(Msg message, std::vector<MessageArg> args = {}, int exitStatus = kExitFailure)
      : MessageError(message, std::move(args)), status(exitStatus) {}
  int status;
};

inline Failure UsageError(Msg message, std::vector<MessageArg> args = {}) {
  return Failure(message, std::move(args), kExitUsage);
}

// A message whose {reason} is the system's text for error, in the locale main chose
// for it (see UseLocaleForSystemErrors).
inline Failure SystemFailure(Msg message, int error, std::vector<MessageArg> args = {}) {
  args.emplace_back("reason", std::strerror(error));
  return Failure(message, std::move(args));
}
