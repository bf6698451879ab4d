#include <sys/resource.h>

#include "application.h"
#include "memocryptmain.h"

int main(int argc, char** argv) {
  // A core dump would hold the passwords and texts of the boxes.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  TApplication application(argc, argv);
  return MemocryptMain();
}
