#include "cli/command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "cli/cleanup.h"
#include "cli/diagnostics.h"
#include "cli/failure.h"
#include "cli/input.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/password.h"
#include "cli/quotedname.h"
#include "cli/progress.h"
#include "cli/reencrypt.h"
#include "cli/run.h"
#include "cli/toolformats.h"
#include "crypto/wipe.h"
#include "formats/codepage.h"

namespace {

// The terminal, the password sources and our files speak UTF-8.
constexpr const char* kTerminalEncoding = "UTF-8";

std::unique_ptr<CodePageConverter> PlainTextConverter(const Options& o) {
  if (o.encoding.empty()) return nullptr;
  try {
    const bool encrypting = o.direction == Direction::Encrypt;
    // An age text holds the input's bytes and a UTF-8 passphrase.
    if (encrypting && o.format->traits.authenticated) throw UsageError(Msg::AgeRefusesEncoding);
    return std::make_unique<CodePageConverter>(encrypting ? kTerminalEncoding : o.encoding,
                                               encrypting ? o.encoding : kTerminalEncoding);
  } catch (const RefusedCodePageName& e) {
    // A name with iconv's suffixes would change or drop characters without a word.
    throw UsageError(Msg::OptionProblem, {{"option", "--encoding"}, {"problem", ErrorText(e, o.language)}});
  } catch (const UnknownCodePage&) {
    throw UsageError(Msg::UnknownEncodingOption, {{"name", o.encoding}});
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
    if (e.kind == CodePageError::Kind::Unrepresentable)
      throw Failure(Msg::PasswordNotRepresentable, {{"codepage", encoding}});
    throw Failure(Msg::PasswordNotUtf8);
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
  if (output.ReplacesAFile() && !o.force) throw Failure(Msg::NoCipherTextFileKept, {{"file", QuotedName(o.out, o.language)}});
  Warn(o.language, Text(o.language, Msg::NoCipherTextWarning));
}

// An encryption that writes an age text: bad usage that shows before anything is read.
void CheckAgeEncryption(const Options& o) {
  if (o.direction == Direction::Decrypt) return;
  if (o.direction == Direction::Encrypt && !o.format->traits.authenticated) return;
  if (o.crlf) throw UsageError(Msg::AgeRefusesCrlf);
  // Binary bytes would garble the terminal and may drive it; age's own tool refuses too.
  if (o.noArmor && o.out == "-" && isatty(STDOUT_FILENO)) throw UsageError(Msg::BinaryToTerminal);
}

// What the text is keyed with, as its format names it. Encrypting, the format is the
// one asked; decrypting, the one whose mark a file's first bytes bear. A pipe or a
// terminal is not read before the prompt: that would wait for the text.
SecretKind SecretOf(const Options& o, Input& input) {
  if (o.direction == Direction::Encrypt || !S_ISREG(input.Status().st_mode)) return o.format->traits.secret;
  const FormatList listed = ToolFormatList();
  return FormatToDecrypt(listed, *o.format, input.PeekFirstLine(RecognitionBytes(listed))).traits.secret;
}

// The old text's password, converted for its code page, and the new text's
// passphrase. --same-password takes the old one as it was typed, in UTF-8.
void ObtainSecrets(const Options& o, Input& input, std::string& password, std::string& passphrase) {
  const bool encrypting = o.direction == Direction::Encrypt;
  password = ObtainPassword(o, encrypting, SecretOf(o, input));
  // Decrypting with an empty password stays silent: texts made so must stay readable.
  if (encrypting && password.empty())
    Warn(o.language, Text(o.language, Msg::EmptyPasswordWarning));
  if (o.direction == Direction::Reencrypt) {
    passphrase = o.samePassword ? password : ObtainNewPassphrase(o);
    if (passphrase.empty()) Warn(o.language, Text(o.language, Msg::EmptyPasswordWarning));
  }
  if (!o.encoding.empty()) ConvertPassword(password, o.encoding);
}

}  // namespace

int RunCommand(const Options& o) {
  InstallSignalCleanup();
  // Bad usage shows before anything is read, asked or written.
  CheckAgeEncryption(o);
  std::unique_ptr<CodePageConverter> plainText = PlainTextConverter(o);
  CheckPasswordFd(o);

  if (o.in == "-" && StandardDescriptorWasClosed(STDIN_FILENO)) throw Failure(Msg::StandardInputClosed);
  Input input(o.in, o.language);
  CheckPasswordFdIsNotInput(o, input);
  CheckOutput(o.out, input, o.language);

  const bool encrypting = o.direction == Direction::Encrypt;
  std::string password, passphrase;
  WipeOnExit wipePassword(password), wipePassphrase(passphrase);
  ObtainSecrets(o, input, password, passphrase);
  // The window's prompt takes at most the format's limit.
  const std::size_t limit = o.format->traits.secretLimit;
  if (limit > 0 && password.size() > limit)
    Warn(o.language, Text(o.language, Msg::LongPassphraseWarning, {{"bytes", password.size()}, {"limit", limit}}));

  // A terminal gives no end of its own: the user is told how to give it.
  if (!encrypting && !o.quiet && isatty(input.Descriptor())) PrintLine(Text(o.language, Msg::EndInputWithCtrlD));

  // A decrypt fault leaves no text behind, on a descriptor as in a file: it shows only
  // where the text is wrong, which may be near its end.
  Output output(o.out, encrypting ? OnFailure::KeepWritten : OnFailure::WriteNothing, o.language);
  EncryptSettings settings;
  settings.workFactor = o.workFactor;
  settings.binary = o.noArmor;
  bool noCipherText = false;
  {
    Progress progress(input, o.quiet, o.language);
    Streams streams{input,      output,    progress, *o.format, ToolFormatList(), plainText.get(),
                    o.language, o.lenient, o.binary, o.crlf,    settings};
    std::uint64_t decrypted = 0;
    if (encrypting) {
      EncryptStream(streams, password);
    } else if (o.direction == Direction::Decrypt) {
      DecryptStream(streams, password);
      decrypted = output.Written();
    } else {
      decrypted = ReencryptStream(streams, password, passphrase, o.keepBytes);
    }
    // An authenticated text of an empty text is one: its header said so.
    noCipherText = !encrypting && decrypted == 0 && !(streams.read && streams.read->traits.authenticated);
  }
  if (noCipherText) ReportNoCipherText(o, output);
  output.Commit();
  return 0;
}
