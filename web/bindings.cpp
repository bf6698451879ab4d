// The page's way into the core: the start-up self-test and the four commands, over bytes,
// each with its report.
// A box's text arrives in a HeapBytes, which the page writes in the chosen code page
// straight into the wasm heap, its lines separated by LF as the box keeps them; results
// leave as Uint8Array, a new text as the box shows it (web/boxbytes.h), which the page
// decodes once. Every secret passes through a SecretBytes or a HeapBytes in the wasm
// heap, which the page deletes after each command and which wipes itself then.
// Each command takes the page's language ("en", "ko"), in which it composes its
// messages and errors.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "crypto/mcbase64.h"
#include "formats/base64input.h"
#include "formats/base64reader.h"
#include "formats/codepage.h"
#include "crypto/utf8.h"
#include "formats/format.h"
#include "formats/lines.h"
#include "formats/otherreading.h"
#include "formats/addedline.h"
#include "formats/report.h"
#include "formats/selftestreport.h"
#include "formats/textcheck.h"
#include "formats/wholetext.h"
#include "crypto/wipe.h"
#include "messages/catalogue.h"
#include "messages/language.h"
#include "messages/messageerror.h"
#include "web/bindings_shared.h"
#include "web/boxbytes.h"

using emscripten::val;

namespace {

// The lines of a text whose lines are separated by LF (the page's boxes give LF only):
// the empty rest after a final LF is not a line, as in the window's boxes.
class SplitLines : public LineSource {
 public:
  explicit SplitLines(std::string_view text) : text_(text) {
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      starts_.push_back(start);
      ends_.push_back(end);
      empty_ += start == end;
      start = end + 1;
    }
  }
  std::size_t Count() const override { return starts_.size(); }
  std::string Get(std::size_t index) const override {
    return std::string(text_.substr(starts_[index], ends_[index] - starts_[index]));
  }
  std::size_t Empty() const { return empty_; }

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_, ends_;
  std::size_t empty_ = 0;
};

// The lines a command appends, kept one after another, each followed by a LF, and
// wiped when they go. With a check, the lines are checked as they come, a batch of
// them at once (TextCheck::CheckLines), up to the first fault; a batch that is not all
// text is checked again line by line, which finds and weighs the fault as one by one.
// CheckRest checks the lines not yet checked.
class CollectedLines : public LineSink {
 public:
  // firstLine: the number, in the box the lines go to, of the line the first one becomes.
  explicit CollectedLines(TextCheck* check = nullptr, std::uint64_t firstLine = 1)
      : check_(check), firstLine_(firstLine) {}
  ~CollectedLines() override { Wipe(bytes_); }
  CollectedLines(const CollectedLines&) = delete;
  CollectedLines& operator=(const CollectedLines&) = delete;

  void Add(const std::string& line) override {
    // Grown by hand: a string that grows itself frees its old bytes unwiped.
    if (bytes_.size() + line.size() + 1 > bytes_.capacity()) {
      std::string grown;
      grown.reserve(std::max(2 * bytes_.capacity(), bytes_.size() + line.size() + 1));
      grown.append(bytes_);
      Wipe(bytes_);
      bytes_.swap(grown);
    }
    bytes_ += line;
    ends_.push_back(bytes_.size());
    bytes_ += '\n';
    if (check_ && bytes_.size() - Start(checked_) >= kBatch) CheckRest();
  }
  void CheckRest() {
    const std::size_t from = checked_;
    checked_ = ends_.size();
    if (!check_ || !check_->Ok() || from == checked_) return;
    const std::size_t start = Start(from);
    batchEnds_.clear();
    for (std::size_t i = from; i < checked_; ++i) batchEnds_.push_back(ends_[i] - start);
    if (check_->CheckLines(firstLine_ + from, bytes_.data() + start, batchEnds_)) return;
    for (std::size_t i = from; i < checked_ && check_->Ok(); ++i) {
      // The offset of a line counts the bytes of the lines before it, not their LFs.
      if (!check_->CheckLine(firstLine_ + i, Line(i)))
        later_ = WeighLaterFault(check_->Result(), check_->CodePage(), Line(i), Start(i) - i, true);
    }
  }
  const std::string& Bytes() const { return bytes_; }
  std::size_t Count() const { return ends_.size(); }
  std::string_view Line(std::size_t i) const {
    return std::string_view(bytes_).substr(Start(i), ends_[i] - Start(i));
  }
  // What the first fault is, after the lines of text before it.
  LaterFault Later() const { return later_; }

 private:
  // The lines checked at once: enough that a batch of short lines costs what a text
  // does, few enough that they are checked while still in the cache.
  static constexpr std::size_t kBatch = 64 * 1024;

  std::size_t Start(std::size_t i) const { return i == 0 ? 0 : ends_[i - 1] + 1; }

  TextCheck* check_;
  std::uint64_t firstLine_;
  LaterFault later_ = LaterFault::None;
  std::string bytes_;
  std::vector<std::size_t> ends_;  // where the LF after each line stands
  std::size_t checked_ = 0;        // the lines checked so far
  std::vector<std::size_t> batchEnds_;
};

// The listed formats' order is the page's buttons': the whole-text format behind the top
// ones, the line format behind the bottom ones. A cipher text given to the whole-text
// decrypt is read in the listed format whose mark it bears.
const Format* const kPageFormats[] = {&kWholeTextFormat, &kLinesFormat};

// Where appended lines go: the target box's last line is empty (lastEmpty), and it
// holds lines breaks before it.
struct Target {
  bool lastEmpty = true;
  double breaks = 0;
};

// The box's line, from 0, the first appended line starts on.
std::uint64_t FirstLine(const Target& target) {
  return static_cast<std::uint64_t>(target.breaks) + (target.lastEmpty ? 0 : 1);
}

Target TargetOf(const val& facts) {
  Target target;
  const val box = facts["target"];
  if (box.isUndefined()) return target;
  target.lastEmpty = box["lastEmpty"].as<bool>();
  target.breaks = box["breaks"].as<double>();
  return target;
}

// {bytes, pairs, firstLine}: the appended lines as the box adds them (AddLine), each cut
// at a NUL, with the line breaks between them, as the box shows them (AppendBoxBytes)
// in the code page (utf8 or CP949); pairs counts the characters past U+FFFF in them, and
// firstLine is the box's line the first of them starts on.
val Appended(const CollectedLines& out, const Target& target, bool utf8) {
  std::string bytes;
  WipeOnExit wipe(bytes);
  bytes.reserve(out.Bytes().size() + 2 * out.Count());
  std::uint64_t pairs = 0;
  bool lastEmpty = target.lastEmpty;
  for (std::size_t i = 0; i < out.Count(); ++i) {
    const AddedLine added = AddLine(lastEmpty, out.Line(i));
    if (added.breakBefore) bytes += '\n';
    pairs += AppendBoxBytes(added.text, utf8, bytes);
    if (added.breakAfter) bytes += '\n';
    lastEmpty = added.lastEmpty;
  }
  val result = val::object();
  result.set("bytes", ToArray(bytes));
  result.set("pairs", static_cast<double>(pairs));
  result.set("firstLine", static_cast<double>(FirstLine(target)));
  return result;
}

// {ok, other}: whether decrypted bytes are text in the code page; and, when the status
// line offers it, the other reading in its code page, {codePage, bytes, nul, pairs} for
// a whole text (Shown), {codePage, bytes, pairs, firstLine} for lines (Appended),
// appended as the first reading was.
val CheckResult(const TextCheckResult& r, const std::string& codePage, const OtherReading& other,
                const Target* target) {
  val result = val::object();
  result.set("ok", r.ok);
  if (OffersOtherReading(r, codePage, other)) {
    const bool utf8 = IsUtf8Name(other.codePage);
    val offered = val::object();
    if (!target) {
      offered = Shown(other.text, utf8);
    } else {
      CollectedLines lines;
      for (const std::string& line : other.lines) lines.Add(line);
      offered = Appended(lines, *target, utf8);
    }
    offered.set("codePage", other.codePage);
    result.set("other", offered);
  }
  return result;
}

// Whole text: the plain box's text -> {bytes: one Base64 line, status, warnings}; the
// status counts the box's characters.
val EncryptWhole(const HeapBytes& text, const SecretBytes& password, const std::string& codePage,
                 const std::string& languageTag) {
  const Language language = LanguageOf(languageTag);
  return Guarded(language, [&] {
    const Format& format = kWholeTextFormat;
    std::string plain;
    WipeOnExit wipePlain(plain);
    AppendWindowText(text.bytes(), plain);
    const std::uint64_t characters = CountWellFormed(text.bytes(), IsUtf8Name(codePage));
    val result = val::object();
    result.set("bytes", ToArray(EncryptText(format, plain, password.bytes())));
    SetReport(result, EncryptedReport(format, {.count = characters, .emptySecret = password.bytes().empty()}),
              language);
    return result;
  });
}

// Whole text: the cipher box's text, its lines joined by CR LF as the window reads it
// (the format decides what its line breaks are) -> {bytes, nul, pairs: the decrypted
// text (Shown), check: whether it is text in the code page and the other reading
// (otherPassword is the password in the other code page, which the page makes: this C
// library cannot convert to CP949; otherHeld is false when that code page cannot hold
// it), status, warnings}, decoded leniently as the window decodes them. facts:
// {characters(bytes)}, which counts the characters of decrypted bytes in a code page
// other than UTF-8 as the box will show them.
val DecryptWhole(const HeapBytes& cipherText, const SecretBytes& password, const SecretBytes& otherPassword,
                 bool otherHeld, const std::string& codePage, const std::string& languageTag, const val& facts) {
  const Language language = LanguageOf(languageTag);
  return Guarded(language, [&] {
    const bool utf8 = IsUtf8Name(codePage);
    // A cipher text is mostly one line: then the box's bytes are the text as they are.
    const std::string& box = cipherText.bytes();
    std::string joined;
    const bool lines = box.find('\n') != std::string::npos;
    if (lines) AppendWindowText(box, joined);
    const std::string& text = lines ? joined : box;
    const bool wrapped = lines || text.find('\r') != std::string::npos;
    const Format& format = FormatToDecrypt(kPageFormats, kWholeTextFormat, text);
    std::string plain = DecryptText(format, text, password.bytes());
    WipeOnExit wipePlain(plain);
    DecryptedFacts found{.emptySecret = password.bytes().empty(), .codePage = codePage};
    OtherReading other;
    if (!format.traits.authenticated) {
      found.check = CheckText(plain, codePage);
      found.later = WeighLaterFault(found.check, codePage, plain, 0, true);
      if (WantsOtherReading(found.check, codePage))
        ReadWholeTextOtherWay(format, text, true, password.bytes(), otherHeld ? &otherPassword.bytes() : nullptr,
                              codePage, Base64Reading::Lenient, other);
      found.other = &other;
    }
    if (format.traits.base64) {
      found.outsideBase64 = OutsideBase64(text, codePage);
      try {
        // The strict reading of the same shared reader (a byte-order mark skipped alike),
        // of the text as one line: its line breaks are a wrapping, which the lenient
        // reading leaves out.
        std::string unwrapped;
        if (wrapped) {
          unwrapped = text;
          std::erase_if(unwrapped, [](char c) { return c == '\r' || c == '\n'; });
        }
        const std::string& line = wrapped ? unwrapped : text;
        Base64Input strict;
        strict.Start(Base64Reading::Strict, Base64Input::Breaks::Skip);
        strict.Piece(line.data(), line.size());
        strict.End();
      } catch (const Base64Error& e) {
        found.base64Fault = e.Text(language);
      }
    }
    val result = Shown(plain, utf8);
    result.set("check", CheckResult(found.check, codePage, other, nullptr));
    if (utf8) {
      // A text the check passed is UTF-8: counted a word at a time.
      const bool wellFormed = !format.traits.authenticated && found.check.ok;
      found.count = wellFormed ? CountWellFormed(plain, true) : CountCharacters(plain);
    } else if (facts["characters"].typeOf().as<std::string>() == "function") {
      val bytes = ToArray(plain);
      found.count = static_cast<std::uint64_t>(facts.call<double>("characters", bytes));
      bytes.call<void>("fill", 0);
    }
    SetReport(result, DecryptedReport(format, found), language);
    return result;
  });
}

// Line by line: every non-empty line of the text -> its cipher line, one RC4 run,
// appended to the target box as the window appends them (Appended), and the report.
// facts: {target: {lastEmpty, breaks}}, the box the lines go to.
val EncryptLinesOf(const HeapBytes& text, const SecretBytes& passphrase, const std::string& languageTag,
                   const val& facts) {
  const Language language = LanguageOf(languageTag);
  return Guarded(language, [&] {
    const Format& format = kLinesFormat;
    const SplitLines source(text.bytes());
    CollectedLines out;
    EncryptLines(format, passphrase.bytes(), source, out);
    val result = Appended(out, TargetOf(facts), true);
    SetReport(result,
              EncryptedReport(format, {.count = out.Count(), .skipped = source.Empty(),
                                       .emptySecret = passphrase.bytes().empty()}),
              language);
    return result;
  });
}

// Line by line: every line of the cipher box, empty ones too -> its decrypted bytes,
// appended to the target box (Appended), whether every line is one line of text in the
// code page with the other reading, and the report. facts: {target}, as
// EncryptLinesOf's.
val DecryptLinesOf(const HeapBytes& text, const SecretBytes& passphrase, const SecretBytes& otherPassphrase,
                   bool otherHeld, const std::string& codePage, const std::string& languageTag, const val& facts) {
  const Language language = LanguageOf(languageTag);
  return Guarded(language, [&] {
    const Format& format = kLinesFormat;
    const std::string_view cipherText = text.bytes();
    const SplitLines source(cipherText);
    TextCheck check(codePage, TextCheck::Shape::OneLine);
    // The lines are numbered as the box they go to will number them, after its own.
    const Target target = TargetOf(facts);
    CollectedLines out(format.traits.authenticated ? nullptr : &check, FirstLine(target) + 1);
    DecryptLines(format, passphrase.bytes(), source, out);
    out.CheckRest();
    DecryptedFacts found{.count = out.Count(), .emptySecret = passphrase.bytes().empty(), .codePage = codePage};
    OtherReading other;
    if (!format.traits.authenticated) {
      found.check = check.Result();
      found.later = out.Later();
      if (WantsOtherReading(found.check, codePage))
        ReadLinesOtherWay(format, source, passphrase.bytes(), otherHeld ? &otherPassphrase.bytes() : nullptr,
                          codePage, Base64Reading::Lenient, other);
      found.other = &other;
    }
    if (format.traits.base64) found.outsideBase64 = OutsideBase64(cipherText, codePage);
    val result = Appended(out, target, IsUtf8Name(codePage));
    result.set("check", CheckResult(found.check, codePage, other, &target));
    SetReport(result, DecryptedReport(format, found), language);
    return result;
  });
}

// The other reading of the last decrypt, shown in its code page: {status, warnings}.
val ShownOther(const std::string& codePage, const std::string& languageTag) {
  const Language language = LanguageOf(languageTag);
  return Guarded(language, [&] {
    val result = val::object();
    SetReport(result, ShownOtherReport(codePage, TextCheckResult()), language);
    return result;
  });
}

// A file opened into a box: {refusal: why it is refused when its bytes are not text in
// the code page, by the same rule as a decrypted text, naming other when they are text
// there (FileNotTextReport); empty when they are text}.
val CheckFile(const val& bytes, const std::string& name, const std::string& codePage, const std::string& other,
              const std::string& languageTag) {
  const Language language = LanguageOf(languageTag);
  return Guarded(language, [&] {
    std::string text = FromArray(bytes);
    WipeOnExit wipeText(text);
    const TextCheckResult check = CheckText(text, codePage);
    val result = val::object();
    if (check.ok) {
      result.set("refusal", std::string());
    } else {
      const std::string readsAs = !other.empty() && CheckText(text, other).ok ? other : std::string();
      result.set("refusal", FileNotTextReport(name, codePage, check, readsAs)(language));
    }
    return result;
  });
}

// The start-up self-test that the window and the tool run: {lines: one per algorithm,
// failure: what stops the page when one fails, empty when all pass}.
val SelfTest(const std::string& languageTag) {
  const Language language = LanguageOf(languageTag);
  return Guarded(language, [&] {
    const SelfTestReport report = ReportSelfTests(language);
    val lines = val::array();
    for (const std::string& line : report.lines) lines.call<void>("push", line);
    val result = val::object();
    result.set("lines", lines);
    result.set("failure", report.failure);
    return result;
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(memocrypt) {
  emscripten::class_<SecretBytes>("SecretBytes").constructor<const val&>();
  emscripten::class_<HeapBytes>("HeapBytes")
      .constructor<std::size_t>()
      .function("view", &HeapBytes::View)
      .function("resize", &HeapBytes::Resize);
  emscripten::function("encryptWholeText", &EncryptWhole);
  emscripten::function("decryptWholeText", &DecryptWhole);
  emscripten::function("encryptLines", &EncryptLinesOf);
  emscripten::function("decryptLines", &DecryptLinesOf);
  emscripten::function("shownOther", &ShownOther);
  emscripten::function("checkFile", &CheckFile);
  emscripten::function("selfTest", &SelfTest);
}
