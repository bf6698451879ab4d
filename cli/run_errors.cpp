/*
 * Turns faults found by the streaming loops into messages that name the input, the line and a
 * likely way out. The loops throw what PlainTextFailure and NotTextFailure return, while
 * ConvertDecrypted throws by itself. WarnOfOtherReading only prints, so its run goes on. Failure
 * messages and the warning share ReadsAs for their advice.
 */
#include <iostream>

#include "cli/failure.h"
#include "cli/input.h"
#include "cli/run.h"
#include "formats/codepage.h"
#include "formats/otherreading.h"
#include "formats/textcheck.h"

namespace {

// "it reads as CP949 text with the password taken as CP949: add --encoding CP949"
std::string ReadsAs(const OtherReading& other, bool whole) {
  std::string said = (whole ? "it reads as " : "its start reads as ") + other.codePage + " text";
  if (!other.samePassword) said += " with the password taken as " + other.codePage;
  // Without a converter the decrypted text is taken as UTF-8, so for that reading the advice is to
  // drop the option.
  said += IsUtf8Name(other.codePage) ? ": leave out --encoding" : ": add --encoding " + other.codePage;
  if (!whole) said += " (the rest was not tried)";
  return said;
}

}  // namespace

Failure PlainTextFailure(const CodePageError& error, const Streams& s) {
  // Reached only after a conversion failed, so plainText must not be null here.
  const CodePageConverter& c = *s.plainText;
  const std::string head = "cannot encrypt " + s.input.Name() + ": line " + std::to_string(error.line);
  // Unrepresentable faults the target code page, so the character is named; any other kind means
  // the input bytes are invalid in the source one.
  if (error.kind == CodePageError::Kind::Unrepresentable)
    return Failure(head + " holds " + CodePointName(error.codePoint) + ", which " + c.To() + " cannot represent");
  return Failure(head + " is not valid " + c.From());
}

std::string DecryptedCodePage(const Streams& s) { return s.plainText ? s.plainText->From() : "UTF-8"; }

Failure NotTextFailure(const TextCheckResult& r, const std::string& codePage, const Streams& s,
                       const OtherReading& other, bool whole) {
  std::string message =
      "the decrypted text of " + s.input.Name() + " is not " + codePage + " text: " + TextCheckFinding(r, codePage);
  // The order matters: a reading that works is the strongest hint. --binary is offered only when a
  // control character is the sole obstacle; otherwise just the password is doubted.
  if (other.Reads())
    message += "; " + ReadsAs(other, whole);
  else if (r.fault == TextCheckResult::Fault::Control && r.otherwiseText)
    message += "; the password may be wrong, or the text holds it: --binary writes the text as it is";
  else
    message += "; the password may be wrong";
  return Failure(message);
}

void ConvertDecrypted(const Streams& s, const std::string& plain, bool last, std::string& utf8) {
  try {
    ConvertPiece(s.plainText, plain.data(), plain.size(), last, utf8);
  } catch (const CodePageError& e) {
    // The converter's error is recast as a check result, so that TextCheckFinding words it as it
    // does a failed check.
    TextCheckResult r;
    r.ok = false, r.fault = TextCheckResult::Fault::NotInCodePage, r.line = e.line, r.byte = e.byte;
    const std::string& codePage = s.plainText->From();
    throw Failure("the decrypted text of " + s.input.Name() + " is not " + codePage + " text: " +
                  TextCheckFinding(r, codePage) + "; the password may be wrong");
  }
}

void WarnOfOtherReading(const TextCheckResult& own, const Streams& s, const OtherReading& other, bool whole) {
  if (!OffersOtherReading(own, DecryptedCodePage(s), other)) return;
  std::cerr << "memocrypt-cli: warning: the decrypted text of " << s.input.Name() << " is also valid "
            << other.codePage << " and may be " << other.codePage << "; " << ReadsAs(other, whole) << "\n";
}
