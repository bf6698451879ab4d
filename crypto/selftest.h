// The known-answer self-tests of every algorithm, run on the paths this machine takes.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "crypto/exception.h"

struct SelfTestAlgorithm {
  std::string (*name)();
  const char* (*provider)() noexcept;  // the path the test runs on
  bool (*selfTest)();
};

// Every algorithm of the core, in the order they are reported.
std::span<const SelfTestAlgorithm> SelfTestAlgorithms() noexcept;

// Raised when an algorithm fails its self-test, or when MEMOCRYPT_CPU is not understood.
class ESelfTest : public Exception {
  using Exception::Exception;
};

// Prints one line per algorithm, "<name>: ok (<path>)" or "<name>: FAILED (<path>)";
// true when all pass. A MEMOCRYPT_CPU setting that is not understood raises ESelfTest
// before anything is printed.
bool RunSelfTests(std::ostream& out, std::span<const SelfTestAlgorithm> algorithms = SelfTestAlgorithms());

// What the programs run before their first command: raises ESelfTest, "<name> self-test
// failed (<path>)", for the first algorithm that fails, and the MEMOCRYPT_CPU error.
void CheckSelfTests(std::span<const SelfTestAlgorithm> algorithms = SelfTestAlgorithms());
