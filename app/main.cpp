#include <sys/resource.h>

#include <cstdio>

#include "app/platform/application.h"
#include "app/platform/windowlanguage.h"
#include "app/memocryptmain.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  // A core dump would hold the passwords and texts of the boxes.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  // --help and --version answer without a display, --help in the window's language.
  const Language language = StartLanguage();
  if (const auto status = RunOwnOptions(argc, argv, stdout, language)) return *status;
  TApplication application(argc, argv);
  OpenDisplay(application, language);
  return MemocryptMain();
}
