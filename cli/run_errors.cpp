#include "cli/diagnostics.h"
#include "cli/failure.h"
#include "cli/input.h"
#include "cli/run.h"
#include "formats/codepage.h"
#include "formats/otherreading.h"
#include "formats/textcheck.h"
#include "messages/catalogue.h"

namespace {

// "it reads as CP949 text with the password taken as CP949: add --encoding CP949"
std::string ReadsAs(const OtherReading& other, bool whole, Language language) {
  const std::string remedy = IsUtf8Name(other.codePage)
                                 ? Text(language, Msg::RemedyLeaveOutEncoding)
                                 : Text(language, Msg::RemedyAddEncoding, {{"codepage", other.codePage}});
  const Msg said = other.thin ? (other.samePassword ? Msg::MayReadAs : Msg::MayReadAsWithPassword)
                   : whole   ? (other.samePassword ? Msg::ReadsAs : Msg::ReadsAsWithPassword)
                             : (other.samePassword ? Msg::StartReadsAs : Msg::StartReadsAsWithPassword);
  return Text(language, said, {{"codepage", other.codePage}, {"remedy", remedy}});
}

Failure DecryptedNotText(const TextCheckResult& r, const std::string& codePage, const Streams& s,
                         const std::string& advice) {
  return Failure(Msg::DecryptedNotText, {{"name", s.input.Name()},
                                         {"codepage", codePage},
                                         {"finding", TextCheckFinding(r, codePage, s.language)},
                                         {"advice", advice}});
}

}  // namespace

Failure PlainTextFailure(const CodePageError& error, const Streams& s, std::string_view piece, bool first) {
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

std::string DecryptedCodePage(const Streams& s) { return s.plainText ? s.plainText->From() : "UTF-8"; }

Failure NotTextFailure(const TextCheckResult& r, const std::string& codePage, const Streams& s,
                       const OtherReading& other, bool whole, LaterFault later) {
  if (OffersOtherReading(r, codePage, other)) return DecryptedNotText(r, codePage, s, ReadsAs(other, whole, s.language));
  if (later != LaterFault::None)
    return DecryptedNotText(r, codePage, s,
                            Text(s.language, Msg::AdviceLater,
                                 {{"later", LaterFaultText(later, r, codePage, s.language)}}));
  if (r.fault == TextCheckResult::Fault::Control && r.otherwiseText)
    return DecryptedNotText(r, codePage, s, Text(s.language, Msg::AdviceBinary));
  return DecryptedNotText(r, codePage, s, Text(s.language, Msg::AdviceWrongPassword));
}

void ConvertDecrypted(const Streams& s, const std::string& plain, bool last, std::string& utf8) {
  try {
    ConvertPiece(s.plainText, plain.data(), plain.size(), last, utf8);
  } catch (const CodePageError& e) {
    TextCheckResult r;
    r.ok = false, r.fault = TextCheckResult::Fault::NotInCodePage, r.line = e.line, r.byte = e.byte;
    throw DecryptedNotText(r, s.plainText->From(), s, Text(s.language, Msg::AdviceWrongPassword));
  }
}

void WarnOfPlainText(const TextCheckResult& r, const Streams& s, std::string_view piece, bool asciiBefore,
                     bool last) {
  const std::string other = OtherCodePage("UTF-8");
  const bool readsAsOther =
      r.fault != TextCheckResult::Fault::Control && asciiBefore && ReadsAsText(piece, other, last);
  const std::string advice = readsAsOther ? Text(s.language, Msg::AdviceEncryptedAsOther, {{"other", other}})
                                          : Text(s.language, Msg::AdviceEncryptedAsBytes);
  Warn(s.language, Text(s.language, Msg::PlainTextNotText,
                        {{"name", s.input.Name()},
                         {"codepage", "UTF-8"},
                         {"finding", TextCheckFinding(r, "UTF-8", s.language)},
                         {"advice", advice}}));
}

void WarnOfOtherReading(const TextCheckResult& own, const Streams& s, const OtherReading& other, bool whole) {
  if (!OffersOtherReading(own, DecryptedCodePage(s), other)) return;
  Warn(s.language, Text(s.language, Msg::DecryptedAlsoValid,
                        {{"name", s.input.Name()},
                         {"other", other.codePage},
                         {"advice", ReadsAs(other, whole, s.language)}}));
}
