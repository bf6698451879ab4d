#include "app/commandstatus.h"

#include "app/platform/windowcodepage.h"
#include "crypto/exception.h"
#include "crypto/mcbase64.h"

NonBase64 NonBase64Characters(QStringView text, const WindowCodePage& codePage) {
  NonBase64 found;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const Base64Class kind = c < 0x80 ? kBase64Classes[c] : Base64Class::Other;
    const bool base64 = kind == Base64Class::Alphabet || kind == Base64Class::Pad;
    if (base64 || c == u'\n' || c == u'\r') continue;
    // A character beyond the 16-bit range is one character, not two.
    const qsizetype size = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    ++found.characters;
    if (c < 0x80) {
      ++found.readAsA;
    } else {
      try {
        found.readAsA += static_cast<qsizetype>(codePage.ToBytes(text.sliced(i, size).toString()).size());
      } catch (const Exception&) {
        ++found.readAsA;  // the command stops at such a character before it reads anything
      }
    }
    i += size - 1;
  }
  return found;
}

Said NonBase64Warning(const NonBase64& found) {
  return [found](Language language) {
    return WindowText(language, Msg::OutsideBase64,
                      {{"n", found.characters},
                       {"box", Text(language, Msg::CipherTextName)},
                       {"read", Count(language, Msg::CountReadAsA, found.readAsA)}});
  };
}

CheckedLines::CheckedLines(LineSink& target, const std::string& codePage, std::uint64_t firstLine)
    : target_(target), check_(codePage, TextCheck::Shape::OneLine), codePage_(codePage), firstLine_(firstLine) {}

void CheckedLines::Add(const std::string& line) {
  const bool wasOk = check_.Ok();
  if (!check_.CheckLine(firstLine_ + added_, line) && wasOk)
    later_ = WeighLaterFault(check_.Result(), codePage_, line, checked_, true);
  checked_ += line.size();
  target_.Add(line);
  ++added_;
}

void KeptDecryption::Clear() {
  other.Clear();
  whole = false;
  from = 0;
}
