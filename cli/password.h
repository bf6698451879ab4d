// Where the password comes from: a file, an environment variable, an open descriptor,
// or, with none of these, the terminal. Never the command line, where other users can
// read it. The caller wipes the returned string (WipeOnExit).
#pragma once

#include <string>

struct Options;

// A descriptor that is not open is bad usage; checked before anything else is done.
void CheckPasswordFd(const Options& options);

// When encrypting (confirm), a password typed on the terminal is asked twice.
std::string ObtainPassword(const Options& options, bool confirm);
