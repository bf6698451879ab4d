/*
 * Writes a box's bytes to a temporary file and renames it over the target. Until the rename, each
 * failure removes the temporary file and ends in Fail, which raises the system's reason. The order
 * matters: content and mode are synced before the rename, the folder after it.
 */
#include "app/boxfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "messages/messageerror.h"

namespace {

[[noreturn]] void Fail(const std::string& name, int error) {
  throw MessageError(Msg::FileNotSaved, {{"file", name}, {"reason", std::strerror(error)}});
}

}  // namespace

void SaveBoxFile(const QString& path, const std::string& bytes) {
  const QFileInfo asked(path);
  const std::string name = asked.fileName().toStdString();
  // A link is kept: the file it names is the one replaced.
  const QString target = asked.isSymLink() && asked.exists() ? asked.canonicalFilePath() : asked.absoluteFilePath();
  const QByteArray targetName = QFile::encodeName(target);
  struct stat existing {};
  const bool exists = stat(targetName.constData(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) Fail(name, S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);
  // Only the nine permission bits carry over; set-user-ID, set-group-ID and sticky are dropped.
  mode_t mode = existing.st_mode & 0777;
  if (!exists) {
    // umask can be read only by setting it, so it is put back at once; a mask of 022 gives 0666 &
    // ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  QByteArray temporary = QFile::encodeName(QFileInfo(target).absolutePath() + QStringLiteral("/.") +
                                           QFileInfo(target).fileName() + QStringLiteral(".XXXXXX"));
  const int fd = mkstemp(temporary.data());
  if (fd < 0) Fail(name, errno);
  // error arrives by value, so close and unlink can't change the errno being reported.
  auto abandon = [&](int error) {
    close(fd);
    unlink(temporary.constData());
    Fail(name, error);
  };
  // write may take fewer bytes than asked, so done advances by n; empty bytes skip the loop and
  // leave an empty file.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) abandon(errno);
    done += static_cast<std::size_t>(n);
  }
  if (fchmod(fd, mode) != 0 || fsync(fd) != 0) abandon(errno);
  // abandon would close fd a second time, so this failure cleans up by itself.
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temporary.constData());
    Fail(name, error);
  }
  if (rename(temporary.constData(), targetName.constData()) != 0) {
    const int error = errno;
    unlink(temporary.constData());
    Fail(name, error);
  }
  // The new name reaches the disk with the folder.
  const int folder = open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
  // Failure here raises nothing: the new file is already in place.
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}
