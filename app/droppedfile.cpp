#include "app/droppedfile.h"

#include <QFile>
#include <QFileInfo>

#include <string_view>

#include "app/platform/secret.h"
#include "crypto/utf8.h"
#include "formats/codepage.h"
#include "messages/messageerror.h"

std::string ReadDroppedFile(const QString& path, const std::string& codePage, TextCheckResult& check,
                            std::string* readAs) {
  if (readAs) *readAs = codePage;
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
  // A byte-order mark says UTF-8, whatever the code page: the text is checked as UTF-8
  // and given to the box in the code page, without the mark, which no other holds.
  if (!IsUtf8Name(codePage) && std::string_view(bytes).starts_with(kUtf8ByteOrderMark)) {
    check = CheckText(bytes, "UTF-8");
    if (readAs) *readAs = "UTF-8";
    if (check.ok) {
      try {
        CodePageConverter converter("UTF-8", codePage);
        std::string converted = ConvertWhole(converter, std::string_view(bytes).substr(kUtf8ByteOrderMark.size()));
        Wipe(bytes);
        bytes.swap(converted);
      } catch (const CodePageError& e) {
        Wipe(bytes);
        throw MessageError(Msg::FileUtf8NotInCodePage,
                           {{"file", name}, {"character", CodePointName(e.codePoint)}, {"codepage", codePage}});
      }
      return bytes;
    }
  } else {
    check = CheckText(bytes, codePage);
  }
  if (!check.ok) {
    Wipe(bytes);
    bytes.clear();
  }
  return bytes;
}
