// Where the password comes from: a file, an environment variable, an open descriptor,
// or, with none of these, the terminal. Never the command line, where other users can
// read it. The descriptors' checks cover reencrypt's new passphrase too. The caller wipes the returned string (WipeOnExit).
#pragma once

#include <string>

#include "formats/format.h"

struct Options;

class Input;

// A descriptor that is not open is bad usage; checked before anything else is done.
void CheckPasswordFd(const Options& options);
// A descriptor that reads the input's file or pipe is bad usage too: the password's
// line would be taken from the text. Checked once the input is open, before either is read.
void CheckPasswordFdIsNotInput(const Options& options, const Input& input);

// When encrypting (confirm), a password typed on the terminal is asked twice. The
// prompt names the secret as the format does: a password or a passphrase.
std::string ObtainPassword(const Options& options, bool confirm, SecretKind kind = SecretKind::Password);
// reencrypt: the new passphrase, from its own sources, or asked twice on the terminal.
std::string ObtainNewPassphrase(const Options& options);
