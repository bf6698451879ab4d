// The page's way into the age format: encrypting a box's text into an age armor, reading
// one back, and turning a binary age file into its armor for the cipher box. Texts go in
// and out as UTF-8 bytes, which an age text holds; the passphrase is a SecretBytes, as
// for the other commands, which the page deletes after each one.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/utf8.h"
#include "crypto/wipe.h"
#include "formats/age/age.h"
#include "formats/agebox.h"
#include "formats/agetext.h"
#include "formats/report.h"
#include "formats/textcheck.h"
#include "messages/messageerror.h"
#include "web/bindings_shared.h"

using emscripten::val;

namespace {

// The key derivation's progress, told to facts.progress(done, total) whenever another
// hundredth is done (the worker posts each one to the page).
TextProgress ProgressTo(const val& facts) {
  const val report = facts["progress"];
  if (report.typeOf().as<std::string>() != "function") return {};
  return [report, last = std::size_t{0}](std::size_t done, std::size_t total) mutable {
    const std::size_t hundredths = total == 0 ? 100 : done * 100 / total;
    if (done != 0 && hundredths == last) return;
    last = hundredths;
    report(static_cast<double>(done), static_cast<double>(total));
  };
}

// The work factor the header's scrypt stanza names, read from the armor's first lines
// before anything is derived; 0 when the header does not say one plainly, and the
// decryptor then says what is wrong with it.
unsigned StatedWorkFactor(std::string_view armor) {
  std::string bytes;
  try {
    // The header of a passphrase text is a few hundred bytes: a few kilobytes of its
    // armor hold it.
    const std::string_view start = armor.substr(0, 8192);
    ArmorReader reader(kAgeArmorLabel);
    reader.Update(start.data(), start.size(), bytes);
    AgeHeaderReader header;
    header.Update(bytes.data(), bytes.size());
    if (!header.Done()) return 0;
    for (const AgeStanza& stanza : header.Stanzas()) {
      if (stanza.arguments.size() != 3 || stanza.arguments[0] != "scrypt") continue;
      const std::string& digits = stanza.arguments[2];
      unsigned factor = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), factor);
      return error == std::errc() && end == digits.data() + digits.size() ? factor : 0;
    }
  } catch (const std::exception&) {
    // A damaged start: the decryptor finds and names the fault.
  }
  return 0;
}

// The box's text (UTF-8, lines ending in LF) -> {bytes: its age armor, status, warnings}.
// facts: {progress, reencrypt: the text is a decrypted one, whose armor
// takes the old cipher text's place}.
val EncryptAge(const HeapBytes& text, const SecretBytes& passphrase, const std::string& languageTag,
               const val& facts) {
  const Language language = LanguageOf(languageTag);
  return Guarded(language, [&] {
    const EncryptSettings settings{.keying = ProgressTo(facts)};
    val result = val::object();
    result.set("bytes", ToArray(EncryptText(kAgeFormat, text.bytes(), passphrase.bytes(), settings)));
    const EncryptedFacts found{.count = CountCharacters(text.bytes()), .emptySecret = passphrase.bytes().empty()};
    const bool reencrypt = facts["reencrypt"].isTrue();
    SetReport(result, reencrypt ? ReencryptedReport(found) : EncryptedReport(kAgeFormat, found), language);
    return result;
  });
}

// The cipher box's text (UTF-8) holding an age armor, maybe inside other text ->
// {bytes, nul, pairs: what it holds as the box shows it (Shown), status, warnings}. A text whose work factor is above highest
// is refused before its key is derived: the page's memory cannot hold what that
// derivation needs. What it holds must be UTF-8 text, which the box shows. facts:
// {highest, progress}.
val DecryptAge(const HeapBytes& cipherText, const SecretBytes& passphrase, const std::string& languageTag,
               const val& facts) {
  const Language language = LanguageOf(languageTag);
  return Guarded(language, [&] {
    const std::string& text = cipherText.bytes();
    const std::optional<ArmorInText> armor = FindAgeArmor(text);
    if (!armor) throw MessageError(Msg::AgeNotAgeText);
    const unsigned highest = facts["highest"].as<unsigned>();
    if (const unsigned factor = StatedWorkFactor(std::string_view(text).substr(armor->begin)); factor > highest)
      throw MessageError(Msg::AgeWorkFactorOverPage, {{"factor", std::to_string(factor)},
                                                       {"highest", std::to_string(highest)}});
    std::string plain = DecryptAgeArmor(text, *armor, passphrase.bytes(), ProgressTo(facts));
    WipeOnExit wipePlain(plain);
    const TextCheckResult check = CheckText(plain, "UTF-8");
    if (!check.ok)
      throw MessageError(Msg::AgeDecryptedNotText, {{"finding", TextCheckFinding(check, "UTF-8", language)}});
    val result = Shown(plain, true);
    SetReport(result,
              DecryptedReport(kAgeFormat, {.count = CountCharacters(plain), .emptySecret = passphrase.bytes().empty(),
                                           .armorInText = armor->surrounded}),
              language);
    return result;
  });
}

// Whether a box's text (UTF-8) holds an age armor, which the whole-text decrypt reads.
bool HoldsAgeArmor(const HeapBytes& text) { return FindAgeArmor(text.bytes()).has_value(); }

// Whether a file's bytes are a binary age text, by its first bytes.
bool IsBinaryAge(const val& bytes) {
  const std::size_t length = bytes["length"].as<std::size_t>();
  const std::string start = FromArray(bytes.call<val>("subarray", 0, std::min<std::size_t>(length, 1024)));
  return DetectAge(start) == AgeForm::Binary;
}

// A binary age text -> {text: the same bytes in the armor}, which a text box can hold
// and every age reader reads as it reads the file.
val ArmorAge(const val& bytes, const std::string& languageTag) {
  return Guarded(LanguageOf(languageTag), [&] {
    const std::string binary = FromArray(bytes);
    std::string armor;
    ArmorWriter writer(kAgeArmorLabel);
    writer.Update(binary.data(), binary.size(), armor);
    writer.Final(armor);
    val result = val::object();
    result.set("text", armor);
    return result;
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(memocrypt_age) {
  emscripten::function("encryptAge", &EncryptAge);
  emscripten::function("decryptAge", &DecryptAge);
  emscripten::function("holdsAgeArmor", &HoldsAgeArmor);
  emscripten::function("isBinaryAge", &IsBinaryAge);
  emscripten::function("armorAge", &ArmorAge);
}
