// The command line: which command, with which options. Help, version and usage
// errors are answered while parsing.
#pragma once

#include <ostream>

#include "cli/options.h"

struct Invocation {
  enum class Kind { Cipher, SelfTest, Done };
  Kind kind = Kind::Done;
  int status = 0;  // the exit status, for Done
  Options options;  // for Cipher
};

// Parses argv. Help and version go to out, a usage error to err as
// "memocrypt-cli: <what> (see memocrypt-cli --help)"; both give Kind::Done.
Invocation ParseArguments(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
