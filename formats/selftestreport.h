// The start-up self-test as each front end reports it, in its user's language: the
// tool's selftest command prints the lines, and the page, whose core may not go on
// after a failure, shows the failure.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "crypto/selftest.h"
#include "messages/language.h"

struct SelfTestReport {
  // One per algorithm: "Rijndael: ok (portable)", "RC4: FAILED (portable)".
  std::vector<std::string> lines;
  // For the first algorithm that failed, "The RC4 self-test failed on the portable
  // path; ..."; empty when all pass.
  std::string failure;
};

// Runs every algorithm's self-test on the path this machine takes. A MEMOCRYPT_CPU
// setting that is not understood raises ESelfTest before any test runs.
SelfTestReport ReportSelfTests(Language language,
                               std::span<const SelfTestAlgorithm> algorithms = SelfTestAlgorithms());
