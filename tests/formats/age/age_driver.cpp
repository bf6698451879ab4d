// A test-only front end over the age format, for the tests against the real peer and
// for timing runs: standard input to standard output.
//   age_driver encrypt [--binary] [--work-factor N]
//   age_driver decrypt
// The passphrase comes from MEMOCRYPT_AGE_PASSPHRASE. Output is written as it comes (a
// decryption that fails may leave authenticated chunks behind; the exit status says
// it failed), and the error goes to standard error in English, exit status 1.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "crypto/wipe.h"
#include "formats/age/age.h"
#include "messages/messageerror.h"

namespace {

constexpr std::size_t kPiece = 1 << 20;

void WriteAll(std::string& out) {
  std::size_t at = 0;
  while (at < out.size()) {
    const ssize_t n = ::write(1, out.data() + at, out.size() - at);
    if (n <= 0) throw Exception("write failed");
    at += static_cast<std::size_t>(n);
  }
  out.clear();
}

template <class Stream>
void Run(Stream& stream) {
  std::string in(kPiece, '\0'), out;
  for (;;) {
    const ssize_t n = ::read(0, in.data(), in.size());
    if (n < 0) throw Exception("read failed");
    if (n == 0) break;
    stream.Update(in.data(), static_cast<std::size_t>(n), out);
    WriteAll(out);
  }
  stream.Final(out);
  WriteAll(out);
}

}  // namespace

int main(int argc, char** argv) {
  const char* variable = std::getenv("MEMOCRYPT_AGE_PASSPHRASE");
  if (argc < 2 || variable == nullptr) {
    std::fprintf(stderr, "usage: MEMOCRYPT_AGE_PASSPHRASE=... %s encrypt [--binary] [--work-factor N] | decrypt\n",
                 argv[0]);
    return 2;
  }
  std::string passphrase = variable;
  WipeOnExit wipe(passphrase);
  try {
    if (std::string_view(argv[1]) == "decrypt") {
      AgeDecryptor decryptor(passphrase);
      Run(decryptor);
      return 0;
    }
    AgeEncryptOptions options;
    for (int i = 2; i < argc; ++i) {
      const std::string_view arg = argv[i];
      if (arg == "--binary") options.armored = false;
      if (arg == "--work-factor" && i + 1 < argc) options.workFactor = static_cast<unsigned>(std::atoi(argv[++i]));
    }
    AgeEncryptor encryptor(passphrase, options);
    Run(encryptor);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "age_driver: %s\n", ErrorText(e, Language::English).c_str());
    return 1;
  }
}
