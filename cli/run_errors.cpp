#include "formats/codepage.h"
#include "cli/failure.h"
#include "cli/input.h"
#include "cli/run.h"
#include "formats/textcheck.h"

Failure PlainTextFailure(const CodePageError& error, const Streams& s) {
  const CodePageConverter& c = *s.plainText;
  const std::string head = "cannot encrypt " + s.input.Name() + ": line " + std::to_string(error.line);
  if (error.kind == CodePageError::Kind::Unrepresentable)
    return Failure(head + " holds " + CodePointName(error.codePoint) + ", which " + c.To() + " cannot represent");
  return Failure(head + " is not valid " + c.From());
}

std::string DecryptedCodePage(const Streams& s) { return s.plainText ? s.plainText->From() : "UTF-8"; }

Failure NotTextFailure(const TextCheck& check, const Streams& s) {
  const TextCheckResult r = check.Result();
  std::string message = "the decrypted text of " + s.input.Name() + " is not valid " + check.CodePage() + " (line " +
                        std::to_string(r.line) + "): the password may be wrong";
  if (r.validCp949 && !IsCp949Name(check.CodePage()))
    message += "; texts from a legacy Korean system need --encoding CP949";
  return Failure(message);
}
