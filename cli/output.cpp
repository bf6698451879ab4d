#include "cli/output.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/diagnostics.h"
#include "cli/failure.h"
#include "cli/input.h"
#include "cli/paths.h"
#include "cli/quotedname.h"
#include "cli/replacement.h"
#include "crypto/wipe.h"

namespace {

constexpr std::size_t kBufferSize = OutputBuffer::kBlock;

bool g_closed[3] = {false, false, false};

bool SameFile(const struct stat& a, const struct stat& b) {
  return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

// The status of the target, or false when there is none. What stops a shell's ">"
// (a symbolic link loop, a folder we may not search) stops here too, with its reason.
bool StatusOf(const std::string& target, const std::string& name, struct stat& status) {
  if (stat(target.c_str(), &status) == 0) return true;
  if (errno == ENOENT) return false;
  throw SystemFailure(Msg::CannotOpen, errno, {{"name", name}});
}

// A file of the kernel's (/proc, /sys and the like): no file can be made beside it,
// and writing it is a request to the kernel, so it is written in place as ">" does.
bool OnKernelFileSystem(const std::string& target) {
  struct statfs fs {};
  if (statfs(target.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
      return true;
    default:
      return false;
  }
}

// Whether a new file put in place of the target would lose what the user keeps on it:
// other names (hard links), which would keep the old text, or extended attributes (an
// access list, a security label, a user's tags), which a new file does not have.
bool KeptOnTheFile(const std::string& target, const struct stat& status) {
  if (status.st_nlink > 1) return true;
  const ssize_t names = listxattr(target.c_str(), nullptr, 0);
  return names > 0;
}

mode_t CreationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string ClosedName(int fd, Language language) {
  return Text(language, fd == 0 ? Msg::StandardInputName : fd == 1 ? Msg::StandardOutputName : Msg::StandardErrorName);
}

// The descriptor "-" or the name stands for, or -1 for a file name.
int OutputDescriptor(const std::string& path, const std::string& resolved) {
  return path == "-" ? STDOUT_FILENO : DescriptorOfName(resolved);
}

// Refuses what a shell's ">" would refuse, and a rename that could not happen, before
// any work: an existing regular file that we may not write, or that belongs to another
// user in a folder with the sticky bit (only the file's or the folder's owner may
// replace it there).
void CheckReplaceable(const std::string& name, const std::string& target, const struct stat& existing,
                      Language language) {
  const int probe = open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (probe < 0) throw SystemFailure(Msg::CannotWrite, errno, {{"name", name}});
  close(probe);
  struct stat folder {};
  if (stat(Folder(target).c_str(), &folder) != 0) throw SystemFailure(Msg::CannotWrite, errno, {{"name", name}});
  const uid_t me = geteuid();
  if ((folder.st_mode & S_ISVTX) && me != 0 && existing.st_uid != me && folder.st_uid != me)
    throw Failure(Msg::CannotReplaceSticky, {{"name", name}});
  if (access(Folder(target).c_str(), W_OK | X_OK) != 0)
    throw SystemFailure(Msg::CannotCreateIn, errno, {{"name", name}, {"folder", QuotedName(Folder(target), language)}});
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

void CheckOutput(const std::string& path, const Input& input, Language language) {
  const std::string resolved = path == "-" ? path : ResolveLink(path);
  const int fd = OutputDescriptor(path, resolved);
  struct stat out {};
  if (fd >= 0) {
    if (StandardDescriptorWasClosed(fd)) throw Failure(Msg::StreamClosed, {{"stream", ClosedName(fd, language)}});
    if (fstat(fd, &out) == 0 && SameFile(out, input.Status())) {
      if (path == "-" && input.IsStandardInput())
        throw Failure(Msg::StandardOutputIsStandardInput);
      if (path == "-") throw Failure(Msg::StandardOutputIsInput, {{"name", input.Name()}});
      throw Failure(Msg::OutputIsInput, {{"file", QuotedName(path, language)}});
    }
    return;
  }
  if (!StatusOf(resolved, OutputName(path, language), out)) return;
  if (SameFile(out, input.Status()))
    throw Failure(Msg::OutputFileIsInput, {{"file", QuotedName(path, language)}});
  if (S_ISREG(out.st_mode) && OnKernelFileSystem(resolved)) {
    const int probe = open(resolved.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) throw SystemFailure(Msg::CannotWrite, errno, {{"name", OutputName(path, language)}});
    close(probe);
    return;
  }
  if (S_ISREG(out.st_mode)) CheckReplaceable(OutputName(path, language), resolved, out, language);
}

Output::Output(const std::string& path, OnFailure onFailure, Language language)
    : name_(OutputName(path, language)), language_(language) {
  const std::string resolved = path == "-" ? path : ResolveLink(path);
  const int descriptor = OutputDescriptor(path, resolved);
  if (descriptor >= 0) {
    if (StandardDescriptorWasClosed(descriptor))
      throw Failure(Msg::StreamClosed, {{"stream", ClosedName(descriptor, language)}});
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY) throw SystemFailure(Msg::CannotWrite, EBADF, {{"name", name_}});
    fd_ = descriptor;
    PrepareUndo(onFailure);
    return;
  }
  struct stat existing {};
  const bool exists = StatusOf(resolved, name_, existing);
  if (exists && S_ISDIR(existing.st_mode)) throw SystemFailure(Msg::CannotWrite, EISDIR, {{"name", name_}});
  kernelFile_ = exists && S_ISREG(existing.st_mode) && OnKernelFileSystem(resolved);
  if (exists && (!S_ISREG(existing.st_mode) || kernelFile_)) {
    fd_ = open(resolved.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (kernelFile_ ? O_TRUNC : 0));
    if (fd_ < 0) throw SystemFailure(Msg::CannotOpen, errno, {{"name", name_}});
    ownsFd_ = true;
    PrepareUndo(onFailure);
    return;
  }
  if (exists) CheckReplaceable(name_, resolved, existing, language);

  replacement_ = std::make_unique<ReplacementFile>(resolved, name_, language);
  if (exists && KeptOnTheFile(resolved, existing)) target_ = resolved;
  fd_ = replacement_->Descriptor();
  replacesExisting_ = exists;
  // The permission bits of the file it replaces, never its setuid, setgid or sticky
  // bits; or those of a new file under the umask.
  mode_ = exists ? (existing.st_mode & 0777) : CreationMode();
  keepOwner_ = exists && geteuid() == 0;
  owner_ = existing.st_uid;
  group_ = existing.st_gid;
}

// Written through: a regular file can be cut back to its old end afterwards, unless
// the run would write over bytes already in it (a descriptor opened for reading and
// writing at its start); those, and a pipe or a terminal, which keep what they were
// given, get nothing before Commit. /dev/null keeps nothing: it is written as it comes.
void Output::PrepareUndo(OnFailure onFailure) {
  if (onFailure == OnFailure::KeepWritten) return;
  struct stat s {}, null {};
  if (fstat(fd_, &s) != 0) s.st_mode = 0;
  if (S_ISCHR(s.st_mode) && stat("/dev/null", &null) == 0 && s.st_rdev == null.st_rdev) return;
  const int flags = fcntl(fd_, F_GETFL);
  if (S_ISREG(s.st_mode) && flags != -1 && !kernelFile_) {
    appends_ = (flags & O_APPEND) != 0;
    startSize_ = s.st_size;
    startOffset_ = lseek(fd_, 0, SEEK_CUR);
    cutBack_ = appends_ || startOffset_ >= startSize_;
    if (cutBack_) return;
  }
  holding_ = true;
}

bool Output::WritesARegularFile() const {
  struct stat s {};
  return fstat(fd_, &s) == 0 && S_ISREG(s.st_mode);
}

Output::~Output() {
  if (!committed_ && cutBack_) {
    // An append-only file (chattr +a) refuses; it is said, since the promise fails.
    if (ftruncate(fd_, startSize_) != 0)
      PrintLine(Text(language_, Msg::CannotCutBack, {{"name", name_}, {"reason", std::strerror(errno)}}));
    else if (!appends_)
      lseek(fd_, startOffset_, SEEK_SET);  // so that what a shell writes next follows on
  }
  if (ownsFd_ && fd_ >= 0) close(fd_);
  // The new file, not put in place, goes with its object.
}

void WriteAll(int fd, const char* data, std::size_t size, const std::string& name) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SystemFailure(Msg::CannotWrite, errno, {{"name", name}});
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Output::Write(const char* data, std::size_t size) {
  written_ += size;
  if (holding_ && buffer_.Size() + size > kHoldLimit) StopHolding();
  if (holding_) return buffer_.Append(data, size);
  if (buffer_.Size() + size > kBufferSize) Flush();
  if (size >= kBufferSize) return WriteAll(fd_, data, size, name_);
  buffer_.Append(data, size);
}

// Past the limit the held text goes out and the rest streams: holding more would cost
// memory without bound.
void Output::StopHolding() {
  holding_ = false;
  Warn(language_, Text(language_, Msg::OutputStreamsWarning, {{"limit", kHoldLimit >> 20}, {"name", name_}}));
  Flush();
  buffer_.Shrink();
}

void Output::Flush() {
  if (!holding_) buffer_.WriteTo(fd_, name_);
}

void Output::Commit() {
  holding_ = false;
  Flush();
  committed_ = true;  // all of it is out: nothing to undo
  if (!replacement_) {
    if (ownsFd_) {
      const int fd = fd_;
      fd_ = -1;
      if (close(fd) != 0) throw SystemFailure(Msg::CannotWrite, errno, {{"name", name_}});
    }
    return;
  }
  if (!target_.empty()) return WriteInPlace();
  // The owner first: a change of owner would clear the mode's setuid bits anyway.
  if (keepOwner_ && fchown(fd_, owner_, group_) != 0) throw SystemFailure(Msg::CannotWrite, errno, {{"name", name_}});
  if (fchmod(fd_, mode_) != 0) throw SystemFailure(Msg::CannotWrite, errno, {{"name", name_}});
  // On disk before it takes the target's place, so that a crash leaves the old file or the new one.
  if (fsync(fd_) != 0) throw SystemFailure(Msg::CannotWrite, errno, {{"name", name_}});
  fd_ = -1;
  replacement_->PutInPlace();
  replacement_.reset();
}

// The text, complete in the new file, is written into the target itself, as ">" would
// write it: every name of the file, its attributes and its owner stay. Only a failure
// while this copy runs (a full disk) leaves the target cut short, as it would ">".
void Output::WriteInPlace() {
  const int from = fd_;
  fd_ = -1;
  const int to = open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (to < 0) throw SystemFailure(Msg::CannotWrite, errno, {{"name", name_}});
  const auto fail = [&](int error) {
    close(to);
    return SystemFailure(Msg::CannotWrite, error, {{"name", name_}});
  };
  off_t at = 0;
  // The kernel copies within the file system; where it cannot, the bytes pass through
  // a buffer that is wiped after.
  for (;;) {
    const ssize_t n = copy_file_range(from, &at, to, nullptr, std::size_t{1} << 30, 0);
    if (n > 0) continue;
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) throw fail(errno);
    std::string block(kBufferSize, '\0');
    WipeOnExit wipe(block);
    for (;;) {
      const ssize_t got = pread(from, block.data(), block.size(), at);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw fail(errno);
      if (got == 0) break;
      try {
        WriteAll(to, block.data(), static_cast<std::size_t>(got), name_);
      } catch (...) {
        close(to);
        throw;
      }
      at += got;
    }
    break;
  }
  if (fsync(to) != 0 && errno != EINVAL) throw fail(errno);
  if (close(to) != 0) throw SystemFailure(Msg::CannotWrite, errno, {{"name", name_}});
  replacement_.reset();
}
