// The selftest command: the core's known-answer self-tests, one line per algorithm in
// the user's language.
#pragma once

#include <ostream>

#include "messages/language.h"

// "<name>: ok (<path>)" or "<name>: FAILED (<path>)" for each; true when all pass. A
// MEMOCRYPT_CPU setting that is not understood raises ESelfTest before any line.
bool PrintSelfTests(std::ostream& out, Language language);
