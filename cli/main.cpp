// memocrypt-cli: the two cipher text formats for scripts and terminals.
#include <sys/resource.h>
#include <unistd.h>

#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/failure.h"
#include "cli/output.h"
#include "crypto/selftest.h"

namespace {

int Fail(const std::string& message, int status) {
  // One write, so that the line stays whole beside other processes' output.
  std::cerr << "memocrypt-cli: " + message + "\n";
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A core dump would hold the password.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);

  // Before any file is opened: none may take the number of a closed standard stream.
  GuardStandardDescriptors();

  // The tool's one boundary: whatever stops it is printed as one line, with its status.
  try {
    // Help and version are gathered and written with one checked write: they count as
    // done only once they are out.
    std::ostringstream answer;
    const Invocation invocation = ParseArguments(argc, argv, answer, std::cerr);
    switch (invocation.kind) {
      case Invocation::Kind::Done: {
        const std::string text = answer.str();
        WriteAll(STDOUT_FILENO, text.data(), text.size(), "standard output");
        return invocation.status;
      }
      case Invocation::Kind::SelfTest: {
        const bool passed = RunSelfTests(std::cout);
        if (!std::cout.flush()) throw Failure("cannot write standard output");
        return passed ? 0 : kExitFailure;
      }
      case Invocation::Kind::Cipher:
        CheckSelfTests();  // a core that fails its known answers touches no text
        return RunCommand(invocation.options);
    }
    return kExitFailure;
  } catch (const Failure& f) {
    return Fail(f.what(), f.status);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory", kExitFailure);
  } catch (const std::exception& e) {
    return Fail(e.what(), kExitFailure);
  } catch (...) {
    return Fail("unexpected error", kExitFailure);
  }
}
