#include "output.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "cleanup.h"
#include "failure.h"
#include "input.h"
#include "wipe.h"

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
// The longest name a folder entry may have on the usual file systems.
constexpr std::size_t kNameMax = NAME_MAX;
constexpr const char kTemporarySuffix[] = ".XXXXXX";

bool g_closed[3] = {false, false, false};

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

// A descriptor number written in decimal, or -1.
int ParseDescriptor(const std::string& digits) {
  if (digits.empty() || digits.size() > 9) return -1;
  int n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The descriptor that a name stands for (/dev/stdout, /dev/fd/N, /proc/self/fd/N and
// our own /proc/PID/fd/N), or -1.
int DescriptorOfName(const std::string& path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
  for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                   std::string("/proc/thread-self/fd/"), own})
    if (path.compare(0, prefix.size(), prefix) == 0) return ParseDescriptor(path.substr(prefix.size()));
  return -1;
}

// Follows symbolic links one at a time, so that a link to a descriptor's name is seen
// as that name (the kernel would follow it to the file behind the descriptor).
// Replacing a link would cut it; the file it points to is replaced instead.
std::string ResolveLink(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40 && DescriptorOfName(current) < 0; ++hops) {
    struct stat link {};
    if (lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t n = readlink(current.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    const std::string next(target, static_cast<std::size_t>(n));
    current = next[0] == '/' ? next : Folder(current) + "/" + next;
  }
  return current;
}

mode_t CreationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string ClosedName(int fd) {
  return fd == 0 ? "standard input" : fd == 1 ? "standard output" : "standard error";
}

// The descriptor "-" or the name stands for, or -1 for a file name.
int OutputDescriptor(const std::string& path, const std::string& resolved) {
  return path == "-" ? STDOUT_FILENO : DescriptorOfName(resolved);
}

// Refuses what a shell's ">" would refuse, and a rename that could not happen, before
// any work: an existing regular file that we may not write, or that belongs to another
// user in a folder with the sticky bit (only the file's or the folder's owner may
// replace it there).
void CheckReplaceable(const std::string& name, const std::string& target, const struct stat& existing) {
  const int probe = open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (probe < 0) throw SystemFailure("cannot write " + name, errno);
  close(probe);
  struct stat folder {};
  if (stat(Folder(target).c_str(), &folder) != 0) throw SystemFailure("cannot write " + name, errno);
  const uid_t me = geteuid();
  if ((folder.st_mode & S_ISVTX) && me != 0 && existing.st_uid != me && folder.st_uid != me)
    throw Failure("cannot replace " + name + ": it belongs to another user in a folder with the sticky bit");
  if (access(Folder(target).c_str(), W_OK | X_OK) != 0)
    throw SystemFailure("cannot write " + name + ": cannot create a file in " + Folder(target), errno);
}

// A name for the temporary file that always fits in a folder entry.
std::string TemporaryPattern(const std::string& target) {
  const std::string base = BaseName(target);
  const std::size_t extra = 1 + sizeof kTemporarySuffix - 1;
  const std::string stem = base.size() + extra <= kNameMax ? base : "memocrypt-cli";
  return Folder(target) + "/." + stem + kTemporarySuffix;
}

}  // namespace

void GuardStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    g_closed[fd] = true;
    // open returns the lowest free number: this one.
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) close(null);
  }
}

bool StandardDescriptorWasClosed(int fd) { return fd >= 0 && fd <= 2 && g_closed[fd]; }

void CheckOutput(const std::string& path, const Input& input) {
  const std::string resolved = path == "-" ? path : ResolveLink(path);
  const int fd = OutputDescriptor(path, resolved);
  struct stat out {};
  if (fd >= 0) {
    if (StandardDescriptorWasClosed(fd)) throw Failure(ClosedName(fd) + " is closed; nothing can be written to it");
    if (fstat(fd, &out) == 0 && SameFile(out, input.Status())) {
      if (path == "-")
        throw Failure("standard output is the input file " + input.Name() + "; refusing to write to it");
      throw Failure("output " + path + " is the input file; refusing to write to it");
    }
    return;
  }
  if (stat(resolved.c_str(), &out) != 0) return;
  if (SameFile(out, input.Status()))
    throw Failure("output file " + path + " is the input file; refusing to overwrite it");
  if (S_ISREG(out.st_mode)) CheckReplaceable(path, resolved, out);
}

Output::Output(const std::string& path) : name_(path == "-" ? "standard output" : path) {
  buffer_.reserve(kBufferSize);
  const std::string resolved = path == "-" ? path : ResolveLink(path);
  const int descriptor = OutputDescriptor(path, resolved);
  if (descriptor >= 0) {
    if (StandardDescriptorWasClosed(descriptor))
      throw Failure(ClosedName(descriptor) + " is closed; nothing can be written to it");
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY) throw SystemFailure("cannot write " + name_, EBADF);
    fd_ = descriptor;
    return;
  }
  ownsFd_ = true;
  struct stat existing {};
  const bool exists = stat(resolved.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw SystemFailure("cannot write " + name_, EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) {
    fd_ = open(resolved.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) throw SystemFailure("cannot open " + name_, errno);
    return;
  }
  if (exists) CheckReplaceable(name_, resolved, existing);

  target_ = resolved;
  std::string pattern = TemporaryPattern(target_);
  {
    SignalBlock block;
    // mkostemp makes the file 0600: plain text in it stays private until Commit.
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) throw SystemFailure("cannot write " + name_ + ": cannot create a file in " + Folder(target_), errno);
    temporary_ = pattern;
    SetTemporaryFile(temporary_.c_str());
  }
  // The permission bits of the file it replaces, never its setuid, setgid or sticky
  // bits; or those of a new file under the umask.
  mode_ = exists ? (existing.st_mode & 0777) : CreationMode();
  keepOwner_ = exists && geteuid() == 0;
  owner_ = existing.st_uid;
  group_ = existing.st_gid;
}

Output::~Output() {
  if (ownsFd_ && fd_ >= 0) close(fd_);
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    SetTemporaryFile(nullptr);
  }
  // Only what was ever written: wiping the untouched rest would fault in its pages.
  SecureWipe(buffer_.data(), bufferUsed_);
  buffer_.clear();
}

void WriteAll(int fd, const char* data, std::size_t size, const std::string& name) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SystemFailure("cannot write " + name, errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Output::Write(const char* data, std::size_t size) {
  if (buffer_.size() + size > kBufferSize) Flush();
  if (size >= kBufferSize) {
    WriteAll(fd_, data, size, name_);
    return;
  }
  buffer_.append(data, size);
  bufferUsed_ = std::max(bufferUsed_, buffer_.size());
}

void Output::Flush() {
  WriteAll(fd_, buffer_.data(), buffer_.size(), name_);
  buffer_.clear();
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
  // The owner first: a change of owner would clear the mode's setuid bits anyway.
  if (keepOwner_ && fchown(fd_, owner_, group_) != 0) throw SystemFailure("cannot write " + name_, errno);
  if (fchmod(fd_, mode_) != 0) throw SystemFailure("cannot write " + name_, errno);
  // On disk before the rename, so that a crash leaves the old file or the new one.
  if (fsync(fd_) != 0) throw SystemFailure("cannot write " + name_, errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) throw SystemFailure("cannot write " + name_, errno);
  if (rename(temporary_.c_str(), target_.c_str()) != 0) throw SystemFailure("cannot replace " + name_, errno);
  temporary_.clear();
  SetTemporaryFile(nullptr);
}
