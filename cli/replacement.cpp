#include "cli/replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "cli/cleanup.h"
#include "cli/failure.h"
#include "cli/paths.h"
#include "cli/quotedname.h"

namespace {

constexpr const char kTemporarySuffix[] = ".XXXXXX";
constexpr std::size_t kRandomLength = sizeof kTemporarySuffix - 2;

// A name for a temporary file, ending in XXXXXX, that always fits in a folder entry
// (at most NAME_MAX bytes), however long the target's name.
std::string TemporaryPattern(const std::string& target) {
  const std::string base = BaseName(target);
  const std::size_t extra = 1 + sizeof kTemporarySuffix - 1;
  const std::string stem = base.size() + extra <= NAME_MAX ? base : "memocrypt-cli";
  return Folder(target) + "/." + stem + kTemporarySuffix;
}

// The pattern's XXXXXX as random letters and digits, as mkstemp makes them.
std::string RandomName(const std::string& pattern) {
  static const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomLength] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Only uniqueness matters here: a clash is tried again.
    static unsigned counter = 0;
    const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter * 40503u;
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (4 * i));
  }
  std::string name = pattern;
  for (std::size_t i = 0; i < kRandomLength; ++i)
    name[name.size() - kRandomLength + i] = kCharacters[bytes[i] % (sizeof kCharacters - 1)];
  return name;
}

// The unnamed file's path through /proc: linkat with AT_SYMLINK_FOLLOW gives it a name
// without privileges (AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH).
std::string ProcLink(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target, const std::string& name, Language language)
    : target_(target), name_(name) {
  const std::string folder = Folder(target);
  fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0 && access(ProcLink(fd_).c_str(), F_OK) == 0) return;
  // No O_TMPFILE on this file system (EOPNOTSUPP, EISDIR, EINVAL...), or no /proc to
  // link through: a named file. Any other fault shows again here, with its message.
  if (fd_ >= 0) close(fd_);
  std::string pattern = TemporaryPattern(target);
  SignalBlock block;  // made and recorded for the cleanup as one step
  // mkostemp makes the file 0600: plain text in it stays private until it is in place.
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) throw SystemFailure(Msg::CannotCreateIn, errno, {{"name", name_}, {"folder", QuotedName(folder, language)}});
  temporary_ = pattern;
  SetTemporaryFile(temporary_.c_str());
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    SetTemporaryFile(nullptr);
  }
}

void ReplacementFile::PutInPlace() {
  if (temporary_.empty()) PutUnnamedInPlace();
  else PutNamedInPlace();
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && close(fd) != 0) throw SystemFailure(Msg::CannotWrite, errno, {{"name", name_}});
}

void ReplacementFile::PutUnnamedInPlace() {
  const std::string link = ProcLink(fd_);
  // Signals wait, so that a name given here is renamed or removed before a handler runs.
  SignalBlock block;
  // A target that does not exist takes the file at once, with no name in between.
  if (linkat(AT_FDCWD, link.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
  if (errno != EEXIST) throw SystemFailure(Msg::CannotWrite, errno, {{"name", name_}});
  // linkat never replaces a name: the file gets its own first, then the rename.
  const std::string pattern = TemporaryPattern(target_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = RandomName(pattern);
    if (linkat(AT_FDCWD, link.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      throw SystemFailure(Msg::CannotWrite, errno, {{"name", name_}});
    }
    if (rename(temporary.c_str(), target_.c_str()) == 0) return;
    const int error = errno;
    unlink(temporary.c_str());
    throw SystemFailure(Msg::CannotReplace, error, {{"name", name_}});
  }
  throw SystemFailure(Msg::CannotWrite, EEXIST, {{"name", name_}});
}

void ReplacementFile::PutNamedInPlace() {
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) throw SystemFailure(Msg::CannotWrite, errno, {{"name", name_}});
  if (rename(temporary_.c_str(), target_.c_str()) != 0) throw SystemFailure(Msg::CannotReplace, errno, {{"name", name_}});
  temporary_.clear();
  SetTemporaryFile(nullptr);
}
