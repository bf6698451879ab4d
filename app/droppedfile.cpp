#include "app/droppedfile.h"

#include <QFile>
#include <QFileInfo>

#include "app/platform/secret.h"
#include "crypto/exception.h"
#include "formats/textcheck.h"

namespace {

[[noreturn]] void Refuse(const QString& name, const QString& why) {
  throw Exception(QStringLiteral("%1 %2; nothing changed").arg(name, why).toStdString());
}

}  // namespace

std::string ReadDroppedFile(const QString& path, const std::string& codePage) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  if (info.isDir()) Refuse(name, QStringLiteral("is a folder, not a file"));
  // A pipe or a device tells no size and may never end (or even open).
  if (info.exists() && !info.isFile()) Refuse(name, QStringLiteral("is not a regular file"));
  // Unbuffered: no copy of the text stays behind in a buffer of Qt's.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    Refuse(name, QStringLiteral("could not be read: %1").arg(file.errorString()));
  if (file.size() > kLargestDroppedFile)
    Refuse(name, QStringLiteral("is larger than %1 MiB").arg(kLargestDroppedFile >> 20));
  // Read straight into its one buffer: the file may be a plain text the user keeps secret.
  std::string bytes(static_cast<std::size_t>(file.size()), '\0');
  if (file.read(bytes.data(), file.size()) != file.size()) {
    Wipe(bytes);
    Refuse(name, QStringLiteral("could not be read: %1").arg(file.errorString()));
  }
  const TextCheckResult check = CheckText(bytes, codePage);
  if (!check.ok) {
    Wipe(bytes);
    Refuse(name, QStringLiteral("is not text in %1: %2")
                     .arg(QString::fromStdString(codePage), QString::fromStdString(TextCheckFinding(check, codePage))));
  }
  return bytes;
}
