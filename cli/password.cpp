#include "cli/password.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/failure.h"
#include "cli/input.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/prompt.h"
#include "cli/quotedname.h"
#include "crypto/utf8.h"
#include "crypto/wipe.h"

namespace {

// Longer than any password; a file past this is surely not a password file.
constexpr std::size_t kMaxPassword = 64 * 1024;

// The first line: up to LF or the end, without its LF or CR LF, and without the
// byte-order mark an editor on Windows may put at the start of a file. Read a byte at
// a time so that nothing past the line is taken from a descriptor the input may share.
std::string ReadFirstLine(int fd, const std::string& what) {
  std::string line;
  bool any = false;  // a byte came, if only a line end
  line.reserve(kMaxPassword + 1);  // never reallocated: no copy of it is left behind
  for (;;) {
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      Wipe(line);
      throw SystemFailure(Msg::CannotReadPassword, error, {{"source", what}});
    }
    if (n == 0) {
      if (!any) throw UsageError(Msg::PasswordSourceEmpty, {{"source", what}});
      break;
    }
    any = true;
    if (c == '\n') break;
    if (line.size() == kMaxPassword) {
      Wipe(line);
      throw Failure(Msg::PasswordTooLong, {{"source", what}, {"limit", kMaxPassword}});
    }
    line.push_back(c);
    c = 0;
  }
  if (!line.empty() && line.back() == '\r') {
    line.back() = 0;
    line.pop_back();
  }
  // Moved within the buffer; the bytes left past the end go with the caller's wipe.
  if (line.starts_with(kUtf8ByteOrderMark)) line.erase(0, kUtf8ByteOrderMark.size());
  return line;
}

std::string FromFile(const std::string& path, Language language) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SystemFailure(Msg::CannotOpenPasswordFile, errno, {{"file", QuotedName(path, language)}});
  try {
    std::string password = ReadFirstLine(fd, Text(language, Msg::PasswordFileSource, {{"file", QuotedName(path, language)}}));
    close(fd);
    return password;
  } catch (...) {
    close(fd);
    throw;
  }
}

// The value is taken and then wiped where it stood, so that neither the process's
// memory nor its environment shown in /proc keeps it.
std::string FromEnvironment(const std::string& name, Language language) {
  char* value = std::getenv(name.c_str());
  if (value == nullptr) throw Failure(Msg::PasswordVariableUnset, {{"variable", QuotedName(name, language)}});
  const std::size_t size = std::strlen(value);
  if (size == 0) throw UsageError(Msg::PasswordVariableEmpty, {{"variable", QuotedName(name, language)}});
  std::string password;
  password.reserve(size + 1);  // on the heap however short: no copy in the string itself
  password.assign(value, size);
  SecureWipe(value, size);
  unsetenv(name.c_str());
  return password;
}

}  // namespace

void CheckPasswordFd(const Options& options) {
  // A standard descriptor that was closed holds /dev/null now (GuardStandardDescriptors).
  if (options.passwordFd >= 0 &&
      (fcntl(options.passwordFd, F_GETFD) == -1 || StandardDescriptorWasClosed(options.passwordFd)))
    throw UsageError(Msg::PasswordFdNotOpen, {{"fd", std::to_string(options.passwordFd)}});
}

void CheckPasswordFdIsNotInput(const Options& options, const Input& input) {
  struct stat password {};
  if (options.passwordFd < 0 || fstat(options.passwordFd, &password) != 0) return;
  const struct stat& text = input.Status();
  if (password.st_dev != text.st_dev || password.st_ino != text.st_ino) return;
  throw UsageError(options.in == "-" ? Msg::PasswordFdReadsStandardInput : Msg::PasswordFdReadsInput,
                   {{"fd", std::to_string(options.passwordFd)}, {"name", input.Name()}});
}

std::string ObtainPassword(const Options& options, bool confirm) {
  const Language language = options.language;
  if (!options.passwordFile.empty()) return FromFile(options.passwordFile, language);
  if (!options.passwordEnv.empty()) return FromEnvironment(options.passwordEnv, language);
  if (options.passwordFd >= 0) {
    const std::string what = Text(language, Msg::DescriptorSource, {{"fd", std::to_string(options.passwordFd)}});
    // A terminal is read as the prompt reads it: without echo.
    if (isatty(options.passwordFd)) return ReadFromTerminal(options.passwordFd, what, language);
    return ReadFirstLine(options.passwordFd, what);
  }
  return AskOnTerminal(confirm, language);
}
