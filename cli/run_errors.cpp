#include "codepage.h"
#include "failure.h"
#include "input.h"
#include "run.h"

Failure PlainTextFailure(const CodePageError& error, const Streams& s, bool encrypting, bool lines) {
  const std::string line = "line " + std::to_string(error.line);
  const CodePageConverter& c = *s.plainText;
  if (encrypting) {
    const std::string head = "cannot encrypt " + s.input.Name() + ": " + line;
    if (error.kind == CodePageError::Kind::Unrepresentable)
      return Failure(head + " holds " + CodePointName(error.codePoint) + ", which " + c.To() + " cannot represent");
    return Failure(head + " is not valid " + c.From());
  }
  // Without an integrity check a wrong password shows only here, as bytes that make
  // no text in the code page.
  const std::string what = lines ? line + " does not decrypt to valid " + c.From()
                                 : line + " of the decrypted text is not valid " + c.From();
  return Failure("cannot decrypt " + s.input.Name() + ": " + what + "; the password may be wrong");
}
