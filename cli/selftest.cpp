#include "cli/selftest.h"

#include "crypto/cpu.h"
#include "crypto/selftest.h"
#include "messages/catalogue.h"

bool PrintSelfTests(std::ostream& out, Language language) {
  // Under a setting that was not understood the paths tested are not the ones asked for.
  if (!CpuSettingError().empty()) throw ESelfTest(CpuSettingError());
  bool all = true;
  for (const SelfTestAlgorithm& a : SelfTestAlgorithms()) {
    const bool ok = a.selfTest();
    out << Text(language, ok ? Msg::SelfTestPassed : Msg::SelfTestFailed,
                {{"algorithm", a.name()}, {"path", a.provider()}})
        << "\n";
    all = all && ok;
  }
  return all;
}
