/*
 * Turns faults that the streaming loops meet in a text into a Failure or a printed warning. While
 * encrypting, a failed conversion ends the run, but bytes that fail the text check only bring a
 * warning. While decrypting, a failed check and a failed --binary conversion share one message
 * with its finding and advice. No state is kept here: name, language and converter come from the
 * streams.
 */
#include "cli/diagnostics.h"
#include "cli/failure.h"
#include "cli/input.h"
#include "cli/run.h"
#include "formats/codepage.h"
#include "formats/otherreading.h"
#include "formats/report.h"
#include "formats/textcheck.h"
#include "messages/catalogue.h"

namespace {

Failure DecryptedNotText(const TextCheckResult& r, const std::string& codePage, const Streams& s,
                         const std::string& advice) {
  return Failure(Msg::DecryptedNotText, {{"name", s.input.Name()},
                                         {"codepage", codePage},
                                         {"finding", TextCheckFinding(r, codePage, s.language)},
                                         {"advice", advice}});
}

}  // namespace

Failure PlainTextFailure(const CodePageError& error, const Streams& s, std::string_view piece, bool first) {
  // The converter must be set: only a conversion raises this error, and without a converter the
  // bytes pass unchanged.
  const CodePageConverter& c = *s.plainText;
  // Not UTF-8, or UTF-8 the code page lacks, where the bytes are text in it already.
  if (first && ReadsAsText(piece, c.To(), false))
    return Failure(Msg::CannotEncryptReadsAs,
                   {{"name", s.input.Name()}, {"line", std::to_string(error.line)}, {"codepage", c.From()}, {"other", c.To()}});
  if (error.kind == CodePageError::Kind::Unrepresentable)
    return Failure(Msg::CannotEncryptUnrepresentable, {{"name", s.input.Name()},
                                                       {"line", std::to_string(error.line)},
                                                       {"character", CodePointName(error.codePoint)},
                                                       {"codepage", c.To()}});
  return Failure(Msg::CannotEncryptInvalid, {{"name", s.input.Name()}, {"line", std::to_string(error.line)}, {"codepage", c.From()}});
}

// From() is the text's code page only while decrypting, when the converter runs towards UTF-8;
// while encrypting, that page is To().
std::string DecryptedCodePage(const Streams& s) { return s.plainText ? s.plainText->From() : "UTF-8"; }

Failure NotTextFailure(const TextCheckResult& r, const std::string& codePage, const Streams& s,
                       const OtherReading& other, bool whole, LaterFault later) {
  return DecryptedNotText(r, codePage, s, NotTextAdvice(r, codePage, other, whole, later, s.language));
}

void ConvertDecrypted(const Streams& s, const std::string& plain, bool last, std::string& utf8) {
  try {
    ConvertPiece(s.plainText, plain.data(), plain.size(), last, utf8);
  } catch (const CodePageError& e) {
    // The converter's fault is recast as a check result with its line and byte, so it reads like a
    // failed text check.
    TextCheckResult r;
    r.ok = false, r.fault = TextCheckResult::Fault::NotInCodePage, r.line = e.line, r.byte = e.byte;
    // No other reading is tried on this path, so an empty one is passed.
    throw DecryptedNotText(r, s.plainText->From(), s,
                           NotTextAdvice(r, s.plainText->From(), OtherReading(), true, LaterFault::None, s.language));
  }
}

void WarnOfPlainText(const TextCheckResult& r, const Streams& s, std::string_view piece, bool asciiBefore,
                     bool last) {
  Warn(s.language, PlainTextWarning(r, s.input.Name(), piece, asciiBefore, last, s.language));
}

void WarnOfOtherReading(const TextCheckResult& own, const Streams& s, const OtherReading& other, bool whole) {
  // An empty text means there is nothing to say, and nothing is printed.
  const std::string warning = AlsoValidWarning(own, DecryptedCodePage(s), other, whole, s.input.Name(), s.language);
  if (!warning.empty()) Warn(s.language, warning);
}
