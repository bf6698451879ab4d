#include "codepage.h"
#include "failure.h"
#include "input.h"
#include "run.h"
#include "textcheck.h"

Failure PlainTextFailure(const CodePageError& error, const Streams& s, Command command) {
  const std::string line = "line " + std::to_string(error.line);
  const CodePageConverter& c = *s.plainText;
  if (command == Command::EncryptWholeText || command == Command::EncryptLines) {
    const std::string head = "cannot encrypt " + s.input.Name() + ": " + line;
    if (error.kind == CodePageError::Kind::Unrepresentable)
      return Failure(head + " holds " + CodePointName(error.codePoint) + ", which " + c.To() + " cannot represent");
    return Failure(head + " is not valid " + c.From());
  }
  // Without an integrity check a wrong password shows only here, as bytes that make
  // no text in the code page.
  const std::string what = command == Command::DecryptLines ? line + " does not decrypt to valid " + c.From()
                                 : line + " of the decrypted text is not valid " + c.From();
  return Failure("cannot decrypt " + s.input.Name() + ": " + what + "; the password may be wrong");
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
