#include "cli/command.h"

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

}  // namespace

int RunCommand(const Options& o) {
  InstallSignalCleanup();
  // Bad usage shows before anything is read, asked or written.
  std::unique_ptr<CodePageConverter> plainText = PlainTextConverter(o);
  CheckPasswordFd(o);

  if (o.in == "-" && StandardDescriptorWasClosed(STDIN_FILENO)) throw Failure(Msg::StandardInputClosed);
  Input input(o.in, o.language);
  CheckPasswordFdIsNotInput(o, input);
  CheckOutput(o.out, input, o.language);

  const bool encrypting = o.direction == Direction::Encrypt;
  std::string password = ObtainPassword(o, encrypting);
  WipeOnExit wipePassword(password);
  // Decrypting with an empty password stays silent: texts made so must stay readable.
  if (encrypting && password.empty())
    Warn(o.language, Text(o.language, Msg::EmptyPasswordWarning));
  if (plainText) ConvertPassword(password, o.encoding);
  // The window's prompt takes at most the format's limit.
  const std::size_t limit = o.format->traits.secretLimit;
  if (limit > 0 && password.size() > limit)
    Warn(o.language, Text(o.language, Msg::LongPassphraseWarning, {{"bytes", password.size()}, {"limit", limit}}));

  // A terminal gives no end of its own: the user is told how to give it.
  if (!encrypting && !o.quiet && isatty(input.Descriptor())) PrintLine(Text(o.language, Msg::EndInputWithCtrlD));

  // A decrypt fault leaves no text behind, on a descriptor as in a file: it shows only
  // where the text is wrong, which may be near its end.
  Output output(o.out, encrypting ? OnFailure::KeepWritten : OnFailure::WriteNothing, o.language);
  {
    Progress progress(input, o.quiet);
    Streams streams{input,       output,     progress, *o.format, ToolFormatList(), plainText.get(),
                    o.language,  o.lenient,  o.binary, o.crlf};
    if (encrypting)
      EncryptStream(streams, password);
    else
      DecryptStream(streams, password);
  }
  if (!encrypting && output.Written() == 0) ReportNoCipherText(o, output);
  output.Commit();
  return 0;
}
