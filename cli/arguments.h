// The command line: which command, with which options. Help and version are answered
// while parsing.
#pragma once

#include <ostream>

#include "cli/options.h"
#include "messages/language.h"

struct Invocation {
  enum class Kind { Cipher, SelfTest, Done };
  Kind kind = Kind::Done;
  int status = 0;  // the exit status, for Done
  Options options;  // for Cipher; its language is the one given
};

// Parses argv. Help and version go to out in the language, and give Kind::Done; bad
// usage throws UsageError, "<what> (see memocrypt-cli --help)".
Invocation ParseArguments(int argc, const char* const* argv, Language language, std::ostream& out);
