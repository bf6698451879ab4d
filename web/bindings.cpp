// The page's way into the core: the four commands, over bytes.
// Texts arrive as Uint8Array in the chosen code page (the page converts), and results
// leave as Uint8Array or ASCII strings. Every secret passes through a SecretBytes in
// the wasm heap, which the page deletes after each command and which wipes itself then.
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
#include "formats/lines.h"
#include "formats/otherreading.h"
#include "crypto/algorithms/mcrijndael.h"
#include "formats/textcheck.h"
#include "formats/wholetext.h"
#include "crypto/wipe.h"
#include "messages/catalogue.h"
#include "messages/language.h"
#include "messages/messageerror.h"

using emscripten::val;

namespace {

// Copies a Uint8Array straight into the string's own bytes: no buffer of embind's
// (which nothing would wipe) holds them on the way.
std::string FromArray(const val& array) {
  std::string bytes(array["length"].as<std::size_t>(), '\0');
  if (!bytes.empty()) {
    val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<std::uint8_t*>(bytes.data())))
        .call<void>("set", array);
  }
  return bytes;
}

// A new Uint8Array holding a copy of the bytes.
val ToArray(const std::string& bytes) {
  return val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data())))
      .call<val>("slice");
}

// The page's language; English for a tag we do not speak.
Language LanguageOf(const std::string& tag) { return LanguageFromTag(tag).value_or(Language::English); }

val Failure(const std::string& message) {
  val result = val::object();
  result.set("error", message);
  return result;
}

// The page's one boundary: runs a command and turns whatever it raises into
// {error: message in the language}, which the page shows as the window shows an
// exception, with nothing of the command's result. Every error has a message.
template <class Command>
val Guarded(Language language, Command command) {
  try {
    return command();
  } catch (const std::bad_alloc&) {
    return Failure(Text(language, Msg::OutOfMemory));
  } catch (const std::exception& e) {
    return Failure(ErrorText(e, language));
  } catch (...) {
    return Failure(Text(language, Msg::UnexpectedError));
  }
}

}  // namespace

// A password or passphrase in the wasm heap. The page fills it from a Uint8Array that
// it then zeroes, hands it to one command and deletes it; the destructor wipes it.
class SecretBytes {
 public:
  explicit SecretBytes(const val& array) : bytes_(FromArray(array)) {}
  ~SecretBytes() { Wipe(bytes_); }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

namespace {

// The lines of a text whose lines are separated by LF (the page's boxes give LF only):
// the empty rest after a final LF is not a line, as in the window's boxes.
class SplitLines : public LineSource {
 public:
  explicit SplitLines(const std::string& text) : text_(text) {
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      starts_.push_back(start);
      ends_.push_back(end);
      start = end + 1;
    }
  }
  std::size_t Count() const override { return starts_.size(); }
  std::string Get(std::size_t index) const override {
    return text_.substr(starts_[index], ends_[index] - starts_[index]);
  }
  std::size_t Empty() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < starts_.size(); ++i) n += starts_[i] == ends_[i];
    return n;
  }

 private:
  const std::string& text_;
  std::vector<std::size_t> starts_, ends_;
};

// The lines a command appends, kept one after another with the end of each, and
// wiped when they go. With a check, each line is checked as it comes, up to the first
// fault.
class CollectedLines : public LineSink {
 public:
  // firstLine: the number, in the box the lines go to, of the line the first one becomes.
  explicit CollectedLines(TextCheck* check = nullptr, std::uint64_t firstLine = 1)
      : check_(check), firstLine_(firstLine) {}
  ~CollectedLines() override { Wipe(bytes_); }
  CollectedLines(const CollectedLines&) = delete;
  CollectedLines& operator=(const CollectedLines&) = delete;

  void Add(const std::string& line) override {
    if (check_ && check_->Ok() && !check_->CheckLine(firstLine_ + ends_.size(), line))
      later_ = WeighLaterFault(check_->Result(), check_->CodePage(), line, bytes_.size(), true);
    bytes_ += line;
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  }
  const std::string& Bytes() const { return bytes_; }
  // What the first fault is, after the lines of text before it.
  LaterFault Later() const { return later_; }
  val Ends() const {
    return val(emscripten::typed_memory_view(ends_.size(), ends_.data())).call<val>("slice");
  }

 private:
  TextCheck* check_;
  std::uint64_t firstLine_;
  LaterFault later_ = LaterFault::None;
  std::string bytes_;
  std::vector<std::uint32_t> ends_;
};

// {bytes, ends}: the appended lines, line i being bytes[ends[i-1] .. ends[i]).
val LinesResult(const CollectedLines& out, std::size_t skipped) {
  val result = val::object();
  result.set("bytes", ToArray(out.Bytes()));
  result.set("ends", out.Ends());
  result.set("skipped", skipped);
  return result;
}

// {ok, warning, other}: whether decrypted bytes are text in the code page; the
// warning the window shows for them (empty when there is none); and, when the status
// line offers it, the other reading: {codePage, bytes} for a whole text, {codePage,
// bytes, ends} for lines.
val CheckResult(const TextCheckResult& r, const std::string& codePage, const OtherReading& other, Language language,
                LaterFault later) {
  val result = val::object();
  result.set("ok", r.ok);
  result.set("warning", DecryptedWarning(r, codePage, other, language, later));
  if (OffersOtherReading(r, codePage, other)) {
    val offered = val::object();
    if (other.lines.empty()) {
      offered.set("bytes", ToArray(other.text));
    } else {
      CollectedLines lines;
      for (const std::string& line : other.lines) lines.Add(line);
      offered = LinesResult(lines, 0);
    }
    offered.set("codePage", other.codePage);
    result.set("other", offered);
  }
  return result;
}

// Whole text: the text's bytes -> {text: one Base64 line}.
val EncryptWhole(const val& text, const SecretBytes& password, const std::string& languageTag) {
  return Guarded(LanguageOf(languageTag), [&] {
    std::string plain = FromArray(text);
    WipeOnExit wipePlain(plain);
    TMC_rijndael cipher;
    val result = val::object();
    result.set("text", EncryptWholeText(cipher, plain, password.bytes()));
    return result;
  });
}

// Whole text: the cipher box's bytes -> {bytes: the decrypted text, all of it (a NUL
// included), check: whether it is text in the code page and the other reading
// (otherPassword is the password in the other code page, which the page makes: this C
// library cannot convert to CP949; otherHeld is false when that code page cannot hold
// it), characters: how many the window counts in a UTF-8 text, base64Fault: where the
// text is not whole Base64 ("line 3, column 17: '!' is not a Base64 character"), when it
// is not}, decoded leniently as the window decodes them.
val DecryptWhole(const val& cipherText, const SecretBytes& password, const SecretBytes& otherPassword, bool otherHeld,
                 const std::string& codePage, const std::string& languageTag) {
  const Language language = LanguageOf(languageTag);
  return Guarded(language, [&] {
    const std::string text = FromArray(cipherText);
    TMC_rijndael cipher;
    std::string plain = DecryptWholeText(cipher, text, password.bytes());
    WipeOnExit wipePlain(plain);
    const TextCheckResult check = CheckText(plain, codePage);
    OtherReading other;
    if (WantsOtherReading(check, codePage))
      ReadWholeTextOtherWay(text, true, password.bytes(), otherHeld ? &otherPassword.bytes() : nullptr, codePage,
                            Base64Reading::Lenient, other);
    val result = val::object();
    result.set("bytes", ToArray(plain));
    result.set("check", CheckResult(check, codePage, other, language, WeighLaterFault(check, codePage, plain, 0, true)));
    if (IsUtf8Name(codePage)) result.set("characters", static_cast<double>(CountCharacters(plain)));
    try {
      // The strict reading of the same shared reader (a byte-order mark skipped alike).
      Base64Input strict;
      strict.Start(Base64Reading::Strict, Base64Input::Breaks::Skip);
      strict.Piece(text.data(), text.size());
      strict.End();
    } catch (const Base64Error& e) {
      result.set("base64Fault", e.Text(language));
    }
    return result;
  });
}

// Line by line: every non-empty line of the text -> its cipher line, one RC4 run.
val EncryptLinesOf(const val& text, const SecretBytes& passphrase, const std::string& languageTag) {
  return Guarded(LanguageOf(languageTag), [&] {
    std::string plain = FromArray(text);
    WipeOnExit wipePlain(plain);
    const SplitLines source(plain);
    CollectedLines out;
    EncryptLines(passphrase.bytes(), source, out);
    return LinesResult(out, source.Empty());
  });
}

// Line by line: every line of the cipher box, empty ones too -> its decrypted bytes,
// and whether every line is one line of text in the code page, numbered from firstLine
// as the box they are appended to numbers them.
val DecryptLinesOf(const val& text, const SecretBytes& passphrase, const SecretBytes& otherPassphrase, bool otherHeld,
                   const std::string& codePage, double firstLine, const std::string& languageTag) {
  const Language language = LanguageOf(languageTag);
  return Guarded(language, [&] {
    const std::string cipherText = FromArray(text);
    const SplitLines source(cipherText);
    TextCheck check(codePage, TextCheck::Shape::OneLine);
    CollectedLines out(&check, firstLine >= 1 ? static_cast<std::uint64_t>(firstLine) : 1);
    DecryptLines(passphrase.bytes(), source, out);
    OtherReading other;
    if (WantsOtherReading(check.Result(), codePage))
      ReadLinesOtherWay(source, passphrase.bytes(), otherHeld ? &otherPassphrase.bytes() : nullptr, codePage,
                        Base64Reading::Lenient, other);
    val result = LinesResult(out, 0);
    result.set("check", CheckResult(check.Result(), codePage, other, language, out.Later()));
    return result;
  });
}

// A file opened into a box: {finding: what the text check found where its bytes stop
// being text in the code page ("line 2 holds a null character (U+0000)"), empty when
// they are text}. The page refuses such a file by the same rule as a decrypted text.
val CheckFile(const val& bytes, const std::string& codePage, const std::string& languageTag) {
  const Language language = LanguageOf(languageTag);
  return Guarded(language, [&] {
    std::string text = FromArray(bytes);
    WipeOnExit wipeText(text);
    val result = val::object();
    result.set("finding", TextCheckFinding(CheckText(text, codePage), codePage, language));
    return result;
  });
}

// What each byte is to Base64, indexed by byte: the page counts damage in the cipher box
// by the core's one table instead of an alphabet of its own.
val Base64Classes() {
  return val(emscripten::typed_memory_view(kBase64Classes.size(),
                                           reinterpret_cast<const std::uint8_t*>(kBase64Classes.data())))
      .call<val>("slice");
}

}  // namespace

EMSCRIPTEN_BINDINGS(memocrypt) {
  emscripten::class_<SecretBytes>("SecretBytes").constructor<const val&>();
  emscripten::function("encryptWholeText", &EncryptWhole);
  emscripten::function("decryptWholeText", &DecryptWhole);
  emscripten::function("encryptLines", &EncryptLinesOf);
  emscripten::function("decryptLines", &DecryptLinesOf);
  emscripten::function("checkFile", &CheckFile);
  emscripten::function("base64Classes", &Base64Classes);
  emscripten::constant("BASE64_ALPHABET", static_cast<int>(Base64Class::Alphabet));
  emscripten::constant("BASE64_PAD", static_cast<int>(Base64Class::Pad));
  emscripten::constant("BYTE_ORDER_MARK", static_cast<int>(kByteOrderMark));
}
