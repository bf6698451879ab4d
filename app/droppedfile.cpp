#include "app/droppedfile.h"

#include <QFile>
#include <QFileInfo>

#include "app/platform/secret.h"
#include "messages/messageerror.h"

std::string ReadDroppedFile(const QString& path, const std::string& codePage, TextCheckResult& check) {
  const QFileInfo info(path);
  const std::string name = info.fileName().toStdString();
  if (info.isDir()) throw MessageError(Msg::DroppedFolder, {{"file", name}});
  // A pipe or a device tells no size and may never end (or even open).
  if (info.exists() && !info.isFile()) throw MessageError(Msg::DroppedNotRegular, {{"file", name}});
  // Unbuffered: no copy of the text stays behind in a buffer of Qt's.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw MessageError(Msg::DroppedUnreadable, {{"file", name}, {"reason", file.errorString().toStdString()}});
  if (file.size() > kLargestDroppedFile)
    throw MessageError(Msg::DroppedTooLarge, {{"file", name}, {"size", std::to_string(kLargestDroppedFile >> 20)}});
  // Read straight into its one buffer: the file may be a plain text the user keeps secret.
  std::string bytes(static_cast<std::size_t>(file.size()), '\0');
  if (file.read(bytes.data(), file.size()) != file.size()) {
    Wipe(bytes);
    throw MessageError(Msg::DroppedUnreadable, {{"file", name}, {"reason", file.errorString().toStdString()}});
  }
  check = CheckText(bytes, codePage);
  if (!check.ok) {
    Wipe(bytes);
    bytes.clear();
  }
  return bytes;
}
