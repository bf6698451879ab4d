/*
 * Prints the report's lines in order; an empty failure text counts as success.
 */
#include "cli/selftest.h"

#include "formats/selftestreport.h"

bool PrintSelfTests(std::ostream& out, Language language) {
  const SelfTestReport report = ReportSelfTests(language);
  for (const std::string& line : report.lines) out << line << "\n";
  return report.failure.empty();
}
