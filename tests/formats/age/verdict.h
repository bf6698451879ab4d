// What a call into the age format threw, as the catalogue message and its parameter,
// so that a table of cases can name the verdict it expects.
#pragma once

#include <functional>
#include <string>

#include "messages/messageerror.h"

struct Verdict {
  bool thrown = false;
  Msg message{};
  std::string parameter;  // the values of the message's parameters, joined by ", "

  friend bool operator==(const Verdict&, const Verdict&) = default;
};

inline Verdict VerdictOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const MessageError& e) {
    std::string values;
    for (const MessageArg& arg : e.Args()) values += (values.empty() ? "" : ", ") + arg.Value();
    return {true, e.Id(), values};
  }
  return {};
}

inline Verdict Refused(Msg message, std::string parameter = {}) { return {true, message, std::move(parameter)}; }

inline void PrintTo(const Verdict& v, std::ostream* os) {
  if (!v.thrown) {
    *os << "no error";
    return;
  }
  *os << Entry(v.message).name << "(" << v.parameter << ")";
}
