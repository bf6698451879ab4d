// The start-up self-test as the front ends report it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/algorithms/mcrijndael.h"
#include "formats/selftestreport.h"

namespace {

// Stand-ins for an algorithm that fails, around the real ones.
const SelfTestAlgorithm kFailing = {[] { return std::string("RC4"); }, []() noexcept { return "portable"; },
                                    [] { return false; }};

TEST(SelfTestReport, EveryAlgorithmPassesAndHasItsLine) {
  const SelfTestReport report = ReportSelfTests(Language::English);
  EXPECT_EQ(report.failure, "");
  ASSERT_EQ(report.lines.size(), SelfTestAlgorithms().size());
  EXPECT_EQ(report.lines[0], std::string("Rijndael: ok (") + TMC_rijndael::Provider() + ")");
}

// The first failure stops the front end, said in its language; every algorithm still
// has its line.
TEST(SelfTestReport, TheFirstFailureIsSaidInTheLanguage) {
  const SelfTestAlgorithm table[] = {SelfTestAlgorithms()[0], kFailing, kFailing};
  const SelfTestReport english = ReportSelfTests(Language::English, table);
  EXPECT_EQ(english.lines, (std::vector<std::string>{std::string("Rijndael: ok (") + TMC_rijndael::Provider() + ")",
                                                     "RC4: FAILED (portable)", "RC4: FAILED (portable)"}));
  EXPECT_EQ(english.failure, "The RC4 self-test failed on the portable path; nothing is encrypted or decrypted");
  const SelfTestReport korean = ReportSelfTests(Language::Korean, table);
  EXPECT_EQ(korean.lines[1], "RC4: 실패 (portable)");
  EXPECT_EQ(korean.failure, "RC4 자체 시험이 portable 경로에서 실패했습니다. 아무것도 암호화하거나 복호화하지 않습니다");
}

}  // namespace
