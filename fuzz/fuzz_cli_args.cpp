// The command line of memocrypt-cli from arbitrary argument vectors (the input split at
// NUL bytes): parsing never crashes, and whatever it answers itself ends with exit
// status 0 (help, version) or 2 (bad usage).
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/arguments.h"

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

  std::ostringstream out, err;
  const Invocation invocation = ParseArguments(static_cast<int>(argv.size()), argv.data(), out, err);
  if (invocation.kind == Invocation::Kind::Done && invocation.status != 0 && invocation.status != 2) std::abort();
  if (invocation.kind == Invocation::Kind::Done && invocation.status == 2 && err.str().rfind("memocrypt-cli: ", 0) != 0)
    std::abort();
  return 0;
}
