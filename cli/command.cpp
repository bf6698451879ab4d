#include "cli/command.h"

#include <unistd.h>

#include <iostream>
#include <memory>

#include "cli/cleanup.h"
#include "formats/codepage.h"
#include "cli/failure.h"
#include "cli/input.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/password.h"
#include "cli/progress.h"
#include "cli/run.h"
#include "crypto/wipe.h"

namespace {

// The window's passphrase box takes at most this many bytes.
constexpr std::size_t kWindowPassphraseMax = 255;

// The terminal, the password sources and our files speak UTF-8.
constexpr const char* kTerminalEncoding = "UTF-8";

std::unique_ptr<CodePageConverter> PlainTextConverter(const Options& o) {
  if (o.encoding.empty()) return nullptr;
  try {
    const bool encrypting = o.direction == Direction::Encrypt;
    return std::make_unique<CodePageConverter>(encrypting ? kTerminalEncoding : o.encoding,
                                               encrypting ? o.encoding : kTerminalEncoding);
  } catch (const RefusedCodePageName& e) {
    // A name with iconv's suffixes would change or drop characters without a word.
    throw UsageError(std::string("--encoding: ") + e.what());
  } catch (const UnknownCodePage&) {
    throw UsageError("--encoding " + o.encoding + ": unknown encoding (iconv --list shows the known names)");
  }
}

// The password goes inside the cipher text in the plain text's code page. Its
// characters are not named in the message: they are the secret.
void ConvertPassword(std::string& password, const std::string& encoding) {
  CodePageConverter converter(kTerminalEncoding, encoding);
  std::string converted;
  try {
    converted = SecretToCodePage(converter, password);
  } catch (const CodePageError& e) {
    throw Failure(e.kind == CodePageError::Kind::Unrepresentable
                      ? "the password holds a character that " + encoding + " cannot represent"
                      : "the password is not valid UTF-8");
  }
  Wipe(password);
  password.swap(converted);  // swap, not move: no copy of a short password is left
  Wipe(converted);
}

// An input without cipher text decrypts to nothing. That is the format, but it is
// almost always a step before that failed, so it is said; and an existing -o file is
// not emptied without --force: the run then fails, so that a script sees that the
// file does not hold the input's text.
void ReportNoCipherText(const Options& o, const Output& output) {
  if (output.ReplacesAFile() && !o.force)
    throw Failure("the input holds no cipher text; " + o.out + " is left as it was (--force empties it)");
  std::cerr << "memocrypt-cli: warning: the input holds no cipher text; the output is empty\n";
}

}  // namespace

int RunCommand(const Options& o) {
  InstallSignalCleanup();
  // Bad usage shows before anything is read, asked or written.
  std::unique_ptr<CodePageConverter> plainText = PlainTextConverter(o);
  CheckPasswordFd(o);

  if (o.in == "-" && StandardDescriptorWasClosed(STDIN_FILENO)) throw Failure("standard input is closed; use -i FILE");
  Input input(o.in);
  CheckPasswordFdIsNotInput(o, input);
  CheckOutput(o.out, input);

  const bool encrypting = o.direction == Direction::Encrypt;
  std::string password = ObtainPassword(o, encrypting);
  WipeOnExit wipePassword(password);
  // Decrypting with an empty password stays silent: texts made so must stay readable.
  if (encrypting && password.empty())
    std::cerr << "memocrypt-cli: warning: the password is empty; anyone can decrypt the text\n";
  if (plainText) ConvertPassword(password, o.encoding);
  if (o.lines && password.size() > kWindowPassphraseMax)
    std::cerr << "memocrypt-cli: warning: the passphrase has " + std::to_string(password.size()) +
                     " bytes; texts made in the window use at most " + std::to_string(kWindowPassphraseMax) + "\n";

  // A decrypt fault leaves no text behind, on a descriptor as in a file: it shows only
  // where the text is wrong, which may be near its end.
  Output output(o.out, encrypting ? OnFailure::KeepWritten : OnFailure::WriteNothing);
  {
    Progress progress(input, o.quiet);
    Streams streams{input, output, progress, plainText.get(), o.lenient, o.binary, o.crlf};
    if (o.lines)
      (encrypting ? EncryptLinesStream : DecryptLinesStream)(streams, password);
    else
      (encrypting ? EncryptWholeTextStream : DecryptWholeTextStream)(streams, password);
  }
  if (!encrypting && output.Written() == 0) ReportNoCipherText(o, output);
  output.Commit();
  return 0;
}
