#include "application.h"
#include "memocryptmain.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  return MemocryptMain();
}
