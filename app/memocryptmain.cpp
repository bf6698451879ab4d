#include "app/memocryptmain.h"

#include "app/platform/application.h"
#include "app/platform/windowlanguage.h"
#include "crypto/selftest.h"
#include "app/unit1.h"

int MemocryptMain() {
  int status = 0;
  // What escapes start-up or the message loop is shown by the application's guard,
  // and the program still ends normally.
  TApplication::Guard(nullptr, [&status] {
    Application->Initialize();
    // The error box of a failed start speaks the language the window would.
    Application->SpeakQt(StartLanguage());
    // A core that fails its known answers must touch no text: the box names the
    // algorithm, and the program ends with status 1.
    try {
      CheckSelfTests();
    } catch (const Exception&) {
      status = 1;
      throw;
    }
    Application->CreateForm(Form1);
    Application->Run();
  });
  return status;
}
