#include "memocryptmain.h"

#include "application.h"
#include "unit1.h"

int MemocryptMain() {
  try {
    Application->Initialize();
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
