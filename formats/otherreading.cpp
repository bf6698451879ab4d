#include "formats/otherreading.h"

#include "crypto/wipe.h"
#include "formats/codepage.h"

namespace {

// The password in the other code page, into out; false when that code page cannot
// hold it (there is then no other reading).
bool ConvertPassword(const std::string& password, const std::string& codePage, std::string& out) {
  try {
    CodePageConverter converter(codePage, OtherCodePage(codePage));
    out = SecretToCodePage(converter, password);
    return true;
  } catch (const CodePageError&) {
    return false;
  }
}

// Starts out: the other code page, and whether there is a password for it.
bool Begin(const std::string& password, const std::string* otherPassword, const std::string& codePage,
           OtherReading& out) {
  out.Clear();
  out.codePage = OtherCodePage(codePage);
  if (!otherPassword) return false;
  out.tried = true;
  out.samePassword = *otherPassword == password;
  return true;
}

// The decrypted lines, each checked as one line of the line format and kept.
class KeptLines : public LineSink {
 public:
  explicit KeptLines(OtherReading& out) : out_(out), check_(out.codePage, TextCheck::Shape::OneLine) {}
  void Add(const std::string& line) override {
    check_.CheckLine(out_.lines.size() + 1, line);
    out_.lines.push_back(line);
  }
  TextCheckResult Result() const { return check_.Result(); }

 private:
  OtherReading& out_;
  TextCheck check_;
};

}  // namespace

std::string OtherCodePage(const std::string& codePage) { return IsUtf8Name(codePage) ? "CP949" : "UTF-8"; }

bool WantsOtherReading(const TextCheckResult& own, const std::string& codePage) {
  return !own.ok || !IsUtf8Name(codePage);
}

bool OffersOtherReading(const TextCheckResult& own, const std::string& codePage, const OtherReading& other) {
  return other.Reads() && (!own.ok || (!IsUtf8Name(codePage) && other.check.nonAscii));
}

void OtherReading::Clear() {
  Wipe(text);
  for (std::string& line : lines) Wipe(line);
  lines.clear();
  tried = samePassword = false;
  check = {};
}

void ReadWholeTextOtherWay(const Format& format, const std::string& cipherText, bool complete,
                           const std::string& password, const std::string& codePage, Base64Reading reading,
                           OtherReading& out) {
  std::string otherPassword;
  WipeOnExit wipe(otherPassword);
  const bool held = ConvertPassword(password, codePage, otherPassword);
  ReadWholeTextOtherWay(format, cipherText, complete, password, held ? &otherPassword : nullptr, codePage, reading,
                        out);
}

void ReadLinesOtherWay(const Format& format, const LineSource& cipherLines, const std::string& passphrase,
                       const std::string& codePage, Base64Reading reading, OtherReading& out) {
  std::string otherPassphrase;
  WipeOnExit wipe(otherPassphrase);
  const bool held = ConvertPassword(passphrase, codePage, otherPassphrase);
  ReadLinesOtherWay(format, cipherLines, passphrase, held ? &otherPassphrase : nullptr, codePage, reading, out);
}

void ReadWholeTextOtherWay(const Format& format, const std::string& cipherText, bool complete,
                           const std::string& password, const std::string* otherPassword, const std::string& codePage,
                           Base64Reading reading, OtherReading& out) {
  if (!Begin(password, otherPassword, codePage, out)) return;
  try {
    const std::unique_ptr<TextStream> decryptor = format.decryptor(*otherPassword, {.reading = reading});
    out.text.reserve(3 * (cipherText.size() / 4) + 16);  // never grown: no freed copy is left
    decryptor->Update(cipherText.data(), cipherText.size(), out.text);
    if (complete) decryptor->Final(out.text);
  } catch (const Base64Error&) {
    out.Clear();  // the reading itself stops, whatever the code page
    return;
  }
  TextCheck check(out.codePage);
  check.Update(out.text.data(), out.text.size());
  if (complete) check.Finish();
  out.check = check.Result();
}

void ReadLinesOtherWay(const Format& format, const LineSource& cipherLines, const std::string& passphrase,
                       const std::string* otherPassphrase, const std::string& codePage, Base64Reading reading,
                       OtherReading& out) {
  if (!Begin(passphrase, otherPassphrase, codePage, out)) return;
  out.lines.reserve(cipherLines.Count());  // never grown: no freed copy of a line is left
  KeptLines kept(out);
  try {
    DecryptLines(format, *otherPassphrase, cipherLines, kept, reading);
  } catch (const Base64Error&) {
    out.Clear();
    return;
  }
  out.check = kept.Result();
}
