#include "formats/selftestreport.h"

#include "crypto/cpu.h"
#include "messages/catalogue.h"

SelfTestReport ReportSelfTests(Language language, std::span<const SelfTestAlgorithm> algorithms) {
  // Under a setting that was not understood the paths tested are not the ones asked for.
  if (!CpuSettingError().empty()) throw ESelfTest(CpuSettingError());
  SelfTestReport report;
  for (const SelfTestAlgorithm& a : algorithms) {
    const bool ok = a.selfTest();
    const std::vector<MessageArg> args{{"algorithm", a.name()}, {"path", a.provider()}};
    report.lines.push_back(Text(language, ok ? Msg::SelfTestPassed : Msg::SelfTestFailed, args));
    if (!ok && report.failure.empty()) report.failure = Text(language, Msg::SelfTestStopped, args);
  }
  return report;
}
