#include "app/commandstatus.h"

#include <QLocale>

#include "crypto/mcbase64.h"
#include "crypto/wipe.h"
#include "formats/codepage.h"

QString CountOf(qsizetype n, const char* one, const char* many) {
  return QLocale().toString(n) + u' ' + QString::fromLatin1(n == 1 ? one : many);
}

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

QString NonBase64Warning(qsizetype count) {
  return QStringLiteral("Memo2 held %1 outside Base64, read as \"A\"")
      .arg(CountOf(count, "character", "characters"));
}

QString NotTextWarning(const TextCheckResult& result, const std::string& codePage) {
  if (result.ok) return {};
  QString warning = QStringLiteral("The decrypted text is not valid %1 (line %2): the password may be wrong")
                        .arg(QString::fromStdString(codePage), QLocale().toString(static_cast<qulonglong>(result.line)));
  if (result.validCp949 && !IsCp949Name(codePage))
    warning += QStringLiteral("; texts from a legacy Korean system need the code page CP949");
  return warning;
}

bool OfferCp949(const TextCheckResult& result, const std::string& codePage) {
  return !result.ok && result.validCp949 && IsUtf8Name(codePage);
}

CheckedLines::CheckedLines(LineSink& target, const std::string& codePage)
    : target_(target), check_(codePage, TextCheck::Shape::OneLine), keep_(IsUtf8Name(codePage)) {}

CheckedLines::~CheckedLines() { DropKept(); }

void CheckedLines::Add(const std::string& line) {
  check_.StartLine(added_ + 1);
  check_.Update(line.data(), line.size());
  check_.Finish();
  target_.Add(line);
  ++added_;
  // Once a line is no CP949 text, nothing will be offered: the copies go at once.
  if (keep_ && !check_.Result().validCp949) {
    keep_ = false;
    DropKept();
  }
  if (keep_) kept_.push_back(line);
}

std::vector<std::string> CheckedLines::TakeKept() {
  std::vector<std::string> taken = std::move(kept_);
  kept_.clear();
  return taken;
}

void CheckedLines::DropKept() {
  for (std::string& line : kept_) Wipe(line);
  kept_.clear();
}

void KeptDecryption::Clear() {
  Wipe(text);
  for (std::string& line : lines) Wipe(line);
  lines.clear();
  whole = false;
  from = 0;
}
