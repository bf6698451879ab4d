#include "output.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cleanup.h"
#include "failure.h"
#include "input.h"

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

bool SameFile(const struct stat& a, const struct stat& b) {
  return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Replacing a symbolic link would cut it; the file it points to is replaced instead.
std::string ResolveLink(const std::string& path) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

mode_t CreationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void CheckOutputIsNotInput(const std::string& path, const Input& input) {
  struct stat out {};
  if (path == "-") {
    if (fstat(STDOUT_FILENO, &out) == 0 && SameFile(out, input.Status()))
      throw Failure("standard output is the input file " + input.Name() + "; refusing to write to it");
    return;
  }
  if (stat(path.c_str(), &out) == 0 && SameFile(out, input.Status()))
    throw Failure("output file " + path + " is the input file; refusing to overwrite it");
}

Output::Output(const std::string& path) : name_(path == "-" ? "standard output" : path) {
  buffer_.reserve(kBufferSize);
  if (path == "-") {
    fd_ = STDOUT_FILENO;
    return;
  }
  ownsFd_ = true;
  struct stat existing {};
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw SystemFailure("cannot write " + name_, EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) {
    fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) throw SystemFailure("cannot open " + name_, errno);
    return;
  }

  target_ = ResolveLink(path);
  std::string pattern = Folder(target_) + "/." + BaseName(target_) + ".XXXXXX";
  {
    SignalBlock block;
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) throw SystemFailure("cannot write " + name_ + ": cannot create a file in " + Folder(target_), errno);
    temporary_ = pattern;
    SetTemporaryFile(temporary_.c_str());
  }
  // mkstemp makes the file private; the result gets the mode of the file it replaces,
  // or that of a new file under the umask.
  const mode_t mode = exists ? (existing.st_mode & 07777) : CreationMode();
  if (fchmod(fd_, mode) != 0) throw SystemFailure("cannot write " + name_, errno);
}

Output::~Output() {
  if (ownsFd_ && fd_ >= 0) close(fd_);
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    SetTemporaryFile(nullptr);
  }
}

void Output::Write(const char* data, std::size_t size) {
  if (buffer_.size() + size > kBufferSize) Flush();
  if (size >= kBufferSize) {
    WriteAll(data, size);
    return;
  }
  buffer_.append(data, size);
}

void Output::Flush() {
  WriteAll(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void Output::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SystemFailure("cannot write " + name_, errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Output::Commit() {
  Flush();
  if (temporary_.empty()) {
    if (ownsFd_) {
      const int fd = fd_;
      fd_ = -1;
      if (close(fd) != 0) throw SystemFailure("cannot write " + name_, errno);
    }
    return;
  }
  // On disk before the rename, so that a crash leaves the old file or the new one.
  if (fsync(fd_) != 0) throw SystemFailure("cannot write " + name_, errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) throw SystemFailure("cannot write " + name_, errno);
  if (rename(temporary_.c_str(), target_.c_str()) != 0) throw SystemFailure("cannot replace " + name_, errno);
  temporary_.clear();
  SetTemporaryFile(nullptr);
}
