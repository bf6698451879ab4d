#include "app/memocryptmain.h"

#include "app/platform/application.h"
#include "crypto/selftest.h"
#include "app/unit1.h"

namespace {

// A core that fails its known answers must touch no text: a box names the algorithm,
// and the program ends with status 1.
bool SelfTestsPass() {
  try {
    CheckSelfTests();
    return true;
  } catch (const Exception& e) {
    try {
      Application->ShowException(e);
    } catch (...) {
      // The box could not be shown (out of memory); the status still tells.
    }
    return false;
  }
}

}  // namespace

int MemocryptMain() {
  try {
    Application->Initialize();
    if (!SelfTestsPass()) return 1;
    Application->CreateForm(Form1);
    Application->Run();
  } catch (...) {
    try {
      Application->ShowException(CurrentAsException());
    } catch (...) {
      // Not even the failure could be shown (out of memory); the program still ends normally.
    }
  }
  return 0;
}
