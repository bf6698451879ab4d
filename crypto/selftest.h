// Runs every algorithm's known-answer self-test.
#pragma once

#include <ostream>

// Prints one line per algorithm, "<name> ok" or "<name> FAILED"; true when all pass.
bool RunSelfTests(std::ostream& out);
