// encrypt and decrypt: sets up input, password, code page and output, runs the loop.
#pragma once

struct Options;

// Returns the exit status; failures are thrown as Failure.
int RunCommand(const Options& options);
