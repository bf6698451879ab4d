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
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) Refuse(name, QStringLiteral("could not be read: %1").arg(file.errorString()));
  // The file may be a plain text the user keeps secret: no copy is left unwiped. It is
  // read up to one byte past the limit, as a device or a pipe tells no size beforehand.
  QByteArray read = file.read(kLargestDroppedFile + 1);
  std::string bytes(read.constData(), static_cast<std::size_t>(read.size()));
  Wipe(read);
  if (bytes.size() > static_cast<std::size_t>(kLargestDroppedFile)) {
    Wipe(bytes);
    Refuse(name, QStringLiteral("is larger than %1 MiB").arg(kLargestDroppedFile >> 20));
  }
  if (file.error() != QFileDevice::NoError) {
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
