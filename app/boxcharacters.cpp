#include "app/boxcharacters.h"

#include <QString>

#include <string_view>

#include "app/platform/secret.h"
#include "app/platform/windowcodepage.h"
#include "crypto/utf8.h"
#include "formats/codepage.h"

qsizetype Characters(const std::string& bytes, const WindowCodePage& codePage) {
  // A byte-order mark at the start is not shown, so it is not counted.
  if (IsUtf8Name(codePage.Name()))
    return static_cast<qsizetype>(
        CountCharacters(std::string_view(bytes).substr(bytes.starts_with(kUtf8ByteOrderMark) ? 3 : 0)));
  // Another code page: the text as the box shows it, counted by the same rule.
  qsizetype count = 0;
  QString text = codePage.FromBytes(bytes);
  WipeOnExit wipe(text);
  for (qsizetype i = 0; i < text.size(); ++i)
    count += !text[i].isLowSurrogate() && !(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n');
  return count;
}

