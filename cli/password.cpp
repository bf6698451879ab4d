#include "cli/password.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <array>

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

// The old password's descriptor, and reencrypt's new passphrase's.
std::array<int, 2> PasswordFds(const Options& options) { return {options.passwordFd, options.newPasswordFd}; }

// One source of a secret, as the options name it.
struct Source {
  const std::string& file;
  const std::string& env;
  int fd;
};

std::string Obtain(const Source& source, const Options& options, const Prompts& prompts, bool confirm) {
  const Language language = options.language;
  if (!source.file.empty()) return FromFile(source.file, language);
  if (!source.env.empty()) return FromEnvironment(source.env, language);
  if (source.fd >= 0) {
    const std::string what = Text(language, Msg::DescriptorSource, {{"fd", std::to_string(source.fd)}});
    // A terminal is read as the prompt reads it: without echo.
    if (isatty(source.fd)) return ReadFromTerminal(source.fd, what, language, prompts);
    return ReadFirstLine(source.fd, what);
  }
  return AskOnTerminal(confirm, language, prompts);
}

}  // namespace

void CheckPasswordFd(const Options& options) {
  // A standard descriptor that was closed holds /dev/null now (GuardStandardDescriptors).
  for (const int fd : PasswordFds(options))
    if (fd >= 0 && (fcntl(fd, F_GETFD) == -1 || StandardDescriptorWasClosed(fd)))
      throw UsageError(Msg::PasswordFdNotOpen, {{"fd", std::to_string(fd)}});
}

void CheckPasswordFdIsNotInput(const Options& options, const Input& input) {
  for (const int fd : PasswordFds(options)) {
    struct stat password {};
    if (fd < 0 || fstat(fd, &password) != 0) continue;
    const struct stat& text = input.Status();
    if (password.st_dev != text.st_dev || password.st_ino != text.st_ino) continue;
    throw UsageError(options.in == "-" ? Msg::PasswordFdReadsStandardInput : Msg::PasswordFdReadsInput,
                     {{"fd", std::to_string(fd)}, {"name", input.Name()}});
  }
}

std::string ObtainPassword(const Options& options, bool confirm, SecretKind kind) {
  const Prompts prompts = kind == SecretKind::Passphrase ? Prompts{Msg::PromptPassphrase, Msg::PromptPassphraseAgain}
                                                         : Prompts{};
  return Obtain({options.passwordFile, options.passwordEnv, options.passwordFd}, options, prompts, confirm);
}

std::string ObtainNewPassphrase(const Options& options) {
  return Obtain({options.newPasswordFile, options.newPasswordEnv, options.newPasswordFd}, options,
                {Msg::PromptNewPassphrase, Msg::PromptNewPassphraseAgain}, true);
}
