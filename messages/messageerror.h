// An error whose text comes from the catalogue: it keeps the message and its
// parameters, so that each front end shows it in its user's language. Its Message()
// (and what()) is the English text, for whoever shows an Exception as it is.
#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "crypto/exception.h"
#include "messages/catalogue.h"

class MessageError : public Exception {
 public:
  MessageError(Msg message, std::vector<MessageArg> args = {})
      : Exception(::Text(Language::English, message, args)), message_(message), args_(std::move(args)) {}

  Msg Id() const { return message_; }
  const std::vector<MessageArg>& Args() const { return args_; }
  std::string Text(Language language) const { return ::Text(language, message_, args_); }

 private:
  Msg message_;
  std::vector<MessageArg> args_;
};

// What a front end shows for a caught error: a MessageError in the language, any other
// Exception's own text, or the unexpected-error message for one that brings none.
std::string ErrorText(const std::exception& error, Language language);
