#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "crypto/algorithms/mcrijndael.h"
#include "crypto/selftest.h"
#include "tests/support/cpu_paths.h"

namespace {

// The start-up self-tests pass on every path.
MEMOCRYPT_CPU_PATHS(SelfTests, "*");

// Stand-ins for an algorithm that passes and one that fails, around a real one.
const SelfTestAlgorithm kPassing = {[] { return std::string("Good"); }, []() noexcept { return "portable"; },
                                    [] { return true; }};
const SelfTestAlgorithm kFailing = {[] { return std::string("Broken"); }, []() noexcept { return "AES-NI"; },
                                    [] { return false; }};

TEST(SelfTests, EveryAlgorithmPassesOnThePathOfThisRun) {
  std::ostringstream out;
  EXPECT_TRUE(RunSelfTests(out)) << out.str();
  EXPECT_EQ(out.str().rfind(std::string("Rijndael: ok (") + TMC_rijndael::Provider() + ")\n", 0), 0u) << out.str();
  EXPECT_NO_THROW(CheckSelfTests());
}

TEST(SelfTests, AFailureIsReportedWithItsAlgorithmAndPath) {
  const SelfTestAlgorithm table[] = {kPassing, SelfTestAlgorithms()[0], kFailing, kPassing};
  std::ostringstream out;
  EXPECT_FALSE(RunSelfTests(out, table));
  // The report goes on past the failure: every algorithm has its line.
  EXPECT_EQ(out.str(), std::string("Good: ok (portable)\nRijndael: ok (") + TMC_rijndael::Provider() +
                           ")\nBroken: FAILED (AES-NI)\nGood: ok (portable)\n");

  try {
    CheckSelfTests(table);
    ADD_FAILURE() << "no exception";
  } catch (const ESelfTest& e) {
    EXPECT_STREQ(e.what(), "Broken self-test failed (AES-NI)");
  }
}

}  // namespace
