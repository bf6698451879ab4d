#include "app/commandstatus.h"

#include "crypto/mcbase64.h"

qsizetype NonBase64Characters(QStringView text) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const Base64Class kind = c < 0x80 ? kBase64Classes[c] : Base64Class::Other;
    const bool base64 = kind == Base64Class::Alphabet || kind == Base64Class::Pad;
    if (base64 || c == u'\n' || c == u'\r') continue;
    // A character beyond the 16-bit range is one character, not two.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    ++count;
  }
  return count;
}

Said SaidOf(const Phrase& phrase) {
  if (!phrase) return {};
  return [phrase](Language language) { return QString::fromStdString(phrase(language)); };
}

QList<Said> SaidOf(const std::vector<Phrase>& phrases) {
  QList<Said> out;
  for (const Phrase& phrase : phrases) out << SaidOf(phrase);
  return out;
}

CheckedLines::CheckedLines(LineSink& target, const std::string& codePage)
    : target_(target), check_(codePage, TextCheck::Shape::OneLine) {}

void CheckedLines::Add(const std::string& line) {
  check_.CheckLine(added_ + 1, line);
  target_.Add(line);
  ++added_;
}

void KeptDecryption::Clear() {
  other.Clear();
  whole = false;
  from = 0;
}
