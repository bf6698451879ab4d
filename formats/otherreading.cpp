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
  // Clear leaves codePage as it was, so it is set here for every run, also when no password
  // follows; KeptLines and TextCheck are built from it later.
  out.codePage = OtherCodePage(codePage);
  if (!otherPassword) return false;
  out.tried = true;
  // Equal bytes do not stop the second decrypt; they only keep the words about the password out of
  // the warning.
  out.samePassword = *otherPassword == password;
  return true;
}

// The decrypted lines, each checked as one line of the line format, weighed and kept.
class KeptLines : public LineSink {
 public:
  explicit KeptLines(OtherReading& out)
      : out_(out), check_(out.codePage, TextCheck::Shape::OneLine), weight_(out.codePage) {}
  void Add(const std::string& line) override {
    check_.CheckLine(out_.lines.size() + 1, line);
    weight_.StartLine();
    weight_.Update(line.data(), line.size());
    out_.lines.push_back(line);
  }
  TextCheckResult Result() const { return check_.Result(); }
  const PlausibleText& Weight() const { return weight_; }

 private:
  OtherReading& out_;
  TextCheck check_;
  PlausibleText weight_;
};

void Weighed(const PlausibleText& weight, OtherReading& out) {
  out.plausible = weight.Plausible();
  out.thin = weight.Thin();
}


// Whether bytes are text in codePage beyond ASCII, and plausible there; strong: with
// evidence that is not thin.
bool ReadsIn(std::string_view bytes, const std::string& codePage, bool last, bool strong) {
  TextCheck check(codePage);
  check.Update(bytes.data(), bytes.size());
  if (last) check.Finish();
  if (!check.Ok() || !check.Result().nonAscii) return false;
  const PlausibleText weight = WeighText(bytes, codePage);
  return weight.Plausible() && !(strong && weight.Thin());
}

}  // namespace

bool OnlyAControl(const TextCheckResult& own) {
  return own.fault == TextCheckResult::Fault::Control && own.otherwiseText;
}

std::string OtherCodePage(const std::string& codePage) { return IsUtf8Name(codePage) ? "CP949" : "UTF-8"; }

bool WantsOtherReading(const TextCheckResult& own, const std::string& codePage) {
  return !own.ok || !IsUtf8Name(codePage);
}

// A text that is otherwise text with a control character in it (a C1 control in UTF-8
// among them) is that text, not another code page's: no other reading is offered.
bool OffersOtherReading(const TextCheckResult& own, const std::string& codePage, const OtherReading& other) {
  if (!own.ok && OnlyAControl(own)) return false;
  return other.Reads() && (!own.ok || (!IsUtf8Name(codePage) && other.check.nonAscii));
}

LaterFault WeighLaterFault(const TextCheckResult& own, const std::string& codePage, std::string_view bytes,
                           std::uint64_t bytesAt, bool last) {
  if (own.ok || own.offset < kTextBeforeLaterFault) return LaterFault::None;
  if (OnlyAControl(own)) return LaterFault::Control;
  if (own.offset < bytesAt || own.offset - bytesAt > bytes.size()) return LaterFault::Damaged;
  // From the start of the fault's line (as far as bytes go back), in the other code page.
  const std::size_t fault = static_cast<std::size_t>(own.offset - bytesAt);
  std::size_t from = 0;
  if (fault > 0) {
    const std::size_t lineFeed = bytes.rfind('\n', fault - 1);
    if (lineFeed != std::string_view::npos) from = lineFeed + 1;
  }
  // Enough of it that the rest reads is no chance.
  return ReadsIn(bytes.substr(from), OtherCodePage(codePage), last, true) ? LaterFault::OtherCodePage
                                                                          : LaterFault::Damaged;
}

bool ReadsAsText(std::string_view bytes, const std::string& codePage, bool last) {
  return ReadsIn(bytes, codePage, last, false);
}

OtherReadingBeside::OtherReadingBeside(const std::string& password, const std::string& codePage,
                                       TextCheck::Shape shape) {
  if (IsUtf8Name(codePage)) return;
  std::string otherPassword;
  WipeOnExit wipe(otherPassword);
  if (!ConvertPassword(password, codePage, otherPassword) || otherPassword != password) return;
  check_ = std::make_unique<TextCheck>(OtherCodePage(codePage), shape);
  weight_ = std::make_unique<PlausibleText>(OtherCodePage(codePage));
}

void OtherReadingBeside::StartLine(std::uint64_t line) {
  if (!check_) return;
  check_->StartLine(line);
  weight_->StartLine();
}

void OtherReadingBeside::Update(const char* data, std::size_t size) {
  if (!check_) return;
  check_->Update(data, size);
  weight_->Update(data, size);
}

void OtherReadingBeside::Finish() {
  if (check_) check_->Finish();
}

void OtherReadingBeside::AddLines(std::uint64_t firstLine, const char* data,
                                  std::span<const std::size_t> lineEnds) {
  if (!check_) return;
  const bool text = check_->CheckLines(firstLine, data, lineEnds);
  // The weight of each line on its own: a line's LF is no character of it.
  std::size_t at = 0;
  for (std::size_t n = 0; n < lineEnds.size(); ++n) {
    const std::size_t length = lineEnds[n] - at;
    if (text) {
      weight_->StartLine();
      weight_->Update(data + at, length);
    } else {
      StartLine(firstLine + n);
      Update(data + at, length);
      Finish();
    }
    at = lineEnds[n] + 1;
  }
}

void OtherReadingBeside::Into(OtherReading& other) const {
  if (!check_ || !other.tried) return;
  other.check = check_->Result();
  Weighed(*weight_, other);
}

void OtherReading::Clear() {
  Wipe(text);
  for (std::string& line : lines) Wipe(line);
  lines.clear();
  tried = samePassword = plausible = false;
  thin = true;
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
  Weighed(WeighText(out.text, out.codePage), out);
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
  Weighed(kept.Weight(), out);
}
