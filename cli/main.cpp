// memocrypt-cli: the two cipher text formats for scripts and terminals.
#include <libintl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/diagnostics.h"
#include "cli/failure.h"
#include "cli/output.h"
#include "cli/selftest.h"
#include "crypto/selftest.h"
#include "messages/messageerror.h"

namespace {

const char* Environment(const char* name) { return std::getenv(name); }

// The system's error texts (strerror) follow the locale's messages where the C library
// has them in the language; in UTF-8, as every other text the tool writes. Only the
// message category is taken from the environment: nothing else in the tool may change
// with the locale. For English the C locale's texts are the English ones.
void UseLocaleForSystemErrors(Language language) {
  if (language == Language::English) return;
  if (std::setlocale(LC_MESSAGES, "") != nullptr) bind_textdomain_codeset("libc", "UTF-8");
}

int Fail(const std::string& message, int status) {
  PrintLine(message);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A core dump would hold the password.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);

  // Before any file is opened: none may take the number of a closed standard stream.
  GuardStandardDescriptors();

  // Chosen once; every module gets it through the options it is given.
  const Language language = LanguageFromEnvironment(Environment, "MEMOCRYPT_LANGUAGE");
  UseLocaleForSystemErrors(language);

  // The tool's one boundary: whatever stops it is printed as one line, with its status.
  try {
    // Help and version are gathered and written with one checked write: they count as
    // done only once they are out.
    std::ostringstream answer;
    const Invocation invocation = ParseArguments(argc, argv, language, answer);
    switch (invocation.kind) {
      case Invocation::Kind::Done: {
        const std::string text = answer.str();
        WriteAll(STDOUT_FILENO, text.data(), text.size(), Text(language, Msg::StandardOutputName));
        return invocation.status;
      }
      case Invocation::Kind::SelfTest: {
        const bool passed = PrintSelfTests(std::cout, language);
        if (!std::cout.flush())
          throw Failure(Msg::CannotWriteOut, {{"name", Text(language, Msg::StandardOutputName)}});
        return passed ? 0 : kExitFailure;
      }
      case Invocation::Kind::Cipher:
        CheckSelfTests();  // a core that fails its known answers touches no text
        return RunCommand(invocation.options);
    }
    return kExitFailure;
  } catch (const Failure& f) {
    return Fail(ErrorText(f, language), f.status);
  } catch (const std::bad_alloc&) {
    return Fail(Text(language, Msg::OutOfMemory), kExitFailure);
  } catch (const std::exception& e) {
    return Fail(ErrorText(e, language), kExitFailure);
  } catch (...) {
    return Fail(Text(language, Msg::UnexpectedError), kExitFailure);
  }
}
