// The command line of memocrypt-cli from arbitrary argument vectors (the input split at
// NUL bytes): parsing never crashes, and whatever it answers itself ends with exit
// status 0 (help, version) or is bad usage (status 2) with a message.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args{"memocrypt-cli"};
  std::string current;
  for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  args.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());

  // Both languages: the Korean help and messages are laid out by code of their own.
  for (const Language language : kLanguages) {
    std::ostringstream out;
    try {
      const Invocation invocation = ParseArguments(static_cast<int>(argv.size()), argv.data(), language, out);
      if (invocation.kind == Invocation::Kind::Done && invocation.status != 0) std::abort();
    } catch (const Failure& f) {
      if (f.status != kExitUsage || ErrorText(f, language).empty()) std::abort();
    }
  }
  return 0;
}
