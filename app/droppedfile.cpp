#include "app/droppedfile.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include <string_view>

#include "app/platform/secret.h"
#include "crypto/utf8.h"
#include "formats/codepage.h"
#include "formats/otherreading.h"
#include "messages/messageerror.h"

namespace {

// A file's bytes, read to its end: a file of /proc, /sys or some FUSE file systems says
// its size is 0 and still has bytes. The one buffer grows by doubling, and each
// smaller one it leaves is wiped. Raises MessageError for a read that fails or a file
// past the limit (one that grows while it is read included): nothing is loaded then.
std::string ReadToTheEnd(QFile& file, const std::string& name) {
  const std::int64_t told = file.size();
  if (told > kLargestDroppedFile)
    throw MessageError(Msg::DroppedTooLarge, {{"file", name}, {"size", std::to_string(kLargestDroppedFile >> 20)}});
  // Room for the size it tells and one byte more, to see its end in the same buffer.
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(told + 1, 64 * 1024)), '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (static_cast<std::int64_t>(used) > kLargestDroppedFile) {
        Wipe(bytes);
        throw MessageError(Msg::DroppedTooLarge, {{"file", name}, {"size", std::to_string(kLargestDroppedFile >> 20)}});
      }
      std::string larger(std::min<std::size_t>(2 * bytes.size(), kLargestDroppedFile + 1), '\0');
      std::copy(bytes.begin(), bytes.end(), larger.begin());
      Wipe(bytes);
      bytes.swap(larger);
    }
    const qint64 n = file.read(bytes.data() + used, static_cast<qint64>(bytes.size() - used));
    if (n < 0) {
      Wipe(bytes);
      throw MessageError(Msg::DroppedUnreadable, {{"file", name}, {"reason", file.errorString().toStdString()}});
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (static_cast<std::int64_t>(used) > kLargestDroppedFile) {
    Wipe(bytes);
    throw MessageError(Msg::DroppedTooLarge, {{"file", name}, {"size", std::to_string(kLargestDroppedFile >> 20)}});
  }
  SecureWipe(bytes.data() + used, bytes.size() - used);
  bytes.resize(used);
  return bytes;
}

}  // namespace

std::string ReadDroppedFile(const QString& path, const std::string& codePage, TextCheckResult& check,
                            std::string* checkedAs, std::string* readsAs) {
  if (checkedAs) *checkedAs = codePage;
  const QFileInfo info(path);
  const std::string name = info.fileName().toStdString();
  if (info.isDir()) throw MessageError(Msg::DroppedFolder, {{"file", name}});
  // A pipe or a device tells no size and may never end (or even open).
  if (info.exists() && !info.isFile()) throw MessageError(Msg::DroppedNotRegular, {{"file", name}});
  // Unbuffered: no copy of the text stays behind in a buffer of Qt's.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw MessageError(Msg::DroppedUnreadable, {{"file", name}, {"reason", file.errorString().toStdString()}});
  // Read straight into its one buffer: the file may be a plain text the user keeps secret.
  std::string bytes = ReadToTheEnd(file, name);
  // A byte-order mark says UTF-8, whatever the code page: the text is checked as UTF-8
  // and given to the box in the code page, without the mark, which no other holds.
  if (!IsUtf8Name(codePage) && std::string_view(bytes).starts_with(kUtf8ByteOrderMark)) {
    check = CheckText(bytes, "UTF-8");
    if (checkedAs) *checkedAs = "UTF-8";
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
    if (readsAs) {
      const std::string other = OtherCodePage(checkedAs ? *checkedAs : codePage);
      if (CheckText(bytes, other).ok) *readsAs = other;
    }
    Wipe(bytes);
    bytes.clear();
  }
  return bytes;
}
