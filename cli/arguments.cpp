/*
 * Turns the argument vector into an Invocation, which either names the work to do with its options
 * or carries an exit status to end with. ParseArguments builds a CLI11 app, and the Add functions
 * bind its options by reference to the fields of one Options object inside the result, so parsing
 * fills that object directly. HelpFormatter replaces the library's layout for options and
 * subcommands and has no part in parsing. Usage errors, whether found by the scan for an unknown
 * subcommand or thrown by CLI11, become one line on err and kExitUsage.
 */
#include "cli/arguments.h"

#include <CLI/CLI.hpp>
#include <sstream>
#include <string>

#include "cli/failure.h"

namespace {

constexpr const char* kName = "memocrypt-cli";

// Row wraps only option and subcommand descriptions, so these lines are broken by hand. The
// literal opens with a line break.
const char* const kFooter = R"(
The password never goes on the command line, where other users can read a
process's arguments: give it with --password-file, --password-env or
--password-fd, or type it when asked on the terminal (twice when encrypting).

Whole text: the input's bytes become one Base64 line. Line by line (--lines):
every non-empty line becomes its own Base64 line; decrypting keeps every line.
The tool keeps the file's bytes, line ends included, while the window's whole
text has CR LF line ends: --crlf gives a file with LF line ends the window's
cipher text, and turns a text decrypted from the window's back into LF.
An --encoding name that iconv does not know is bad usage (exit status 2), and so
is one with anything but letters, digits and - _ . : in it: iconv would read the
rest as suffixes such as //TRANSLIT and //IGNORE, which change or drop
characters without a word.

Decrypting checks that the cipher text is Base64 (spaces and line breaks are
ignored, so a wrapped text reads right, and so is a byte-order mark at its
start) and that the decrypted bytes are text in the code page; a wrong password
shows as the latter. Either fault stops the run with exit status 1 and leaves
none of the text written: an -o file stays as it was, standard output
redirected to a file is cut back to where it stood, and a pipe or a terminal
gets the text only once the whole input has passed both checks (so --lines
from a live pipe shows nothing until its end). For that the text is held in
memory up to 64 MiB; past 64 MiB it goes out as it is decrypted, with a
warning, and a later fault leaves part of it written.
--lenient and --binary turn the checks off for texts that need it. When the
decrypted bytes are not text, the other code page is tried with the password
taken in it (CP949 after UTF-8, UTF-8 after --encoding), and the message names
the option that reads the text.

An input without cipher text (empty, or only spaces and line breaks) decrypts to
nothing, with a warning; an existing -o file is then left as it was and the exit
status is 1, unless --force is given. Encrypting with an empty password warns.
--password-fd must not read the input: with --password-fd 0 give -i FILE.

The same commands run offline in a browser: the package installs the page as
/usr/share/memocrypt/web/memocrypt.html. Open it with
  xdg-open /usr/share/memocrypt/web/memocrypt.html
or type file:///usr/share/memocrypt/web/memocrypt.html in a browser's
address bar.

Exit status: 0 success, 1 failure, 2 bad usage.)";

// An empty name would silently mean "no such option" and fall back to the prompt.
const CLI::Validator kNotEmpty(
    [](std::string& value) { return value.empty() ? std::string("must not be empty") : std::string(); }, "", "");

// Accepts one to nine decimal digits. Nine digits end at 999999999, which fits a 32-bit int, so
// converting the text to a number cannot overflow; a sign, as in -1, is refused as a character
// that is no digit.
const CLI::Validator kDescriptor(
    [](std::string& value) {
      // On an empty string find_first_not_of also gives npos, hence the separate test for empty.
      return value.find_first_not_of("0123456789") == std::string::npos && !value.empty() && value.size() <= 9
                 ? std::string()
                 : std::string("must be the number of an open file descriptor (0 or more)");
    },
    "", "");

// The help in 80 columns: each option with its value's name only, padded to one
// column, its description wrapped at spaces beside it (or below it when the option is
// longer than the column), so that no option is broken or runs into its text.
class HelpFormatter : public CLI::Formatter {
 public:
  static constexpr std::size_t kWidth = 80;
  static constexpr std::size_t kColumn = 26;

  // Flags have type size 0 and show no value name.
  std::string make_option_opts(const CLI::Option* opt) const override {
    if (opt->get_type_size() == 0) return {};
    // CLI11 appends a validator's description to the type name after a colon. Without a colon find
    // gives npos, and substr then keeps the whole name.
    const std::string type = opt->get_type_name();
    return " " + type.substr(0, type.find(':'));  // without the validator's name
  }

  std::string make_option(const CLI::Option* opt, bool positional) const override {
    return Row("  " + make_option_name(opt, positional) + make_option_opts(opt), make_option_desc(opt));
  }

  std::string make_subcommand(const CLI::App* sub) const override {
    return Row("  " + sub->get_display_name(), sub->get_description());
  }

 private:
  // Lays out one help entry, with out as the left part and used as the width of the line being
  // filled. A description's own line breaks and repeated spaces vanish, because it is read word by
  // word.
  static std::string Row(std::string out, const std::string& description) {
    std::size_t used = out.size();
    // At least two spaces must separate the columns: a left part of 24 characters shares its line
    // with the description, one of 25 gets a line to itself. This also keeps kColumn - used below
    // from wrapping round, since used is then at most 24.
    if (used + 2 > kColumn) {
      out += '\n';
      used = 0;
    }
    std::istringstream words(description);
    std::string word;
    bool first = true;
    while (words >> word) {
      // The 1 is the space before the word. With used at 74, a word of 5 ends at 80 and stays,
      // while one of 6 moves down. A word too long for the column still goes out whole, because
      // the first word on a line is never wrapped.
      if (!first && used + 1 + word.size() > kWidth) {
        out += '\n';
        used = 0;
        first = true;
      }
      if (first) {
        out.append(kColumn - used, ' ');
        used = kColumn;
      } else {
        out += ' ';
        ++used;
      }
      out += word;
      used += word.size();
      first = false;
    }
    return out + "\n";
  }
};

// Called for encrypt and for decrypt with the same Options, so both write to the same fields. The
// object must outlive the parse.
void AddCipherOptions(CLI::App& command, Options& o) {
  command.add_flag("--lines", o.lines, "line by line instead of the whole text");
  command.add_option("-i,--in", o.in, "input file (default: standard input; - is standard input)")
      ->type_name("FILE");
  command.add_option("-o,--out", o.out,
                     "output file (default: standard output; - is standard output); replaced only on success")
      ->type_name("FILE");
  CLI::Option* file =
      command.add_option("--password-file", o.passwordFile, "the password is the first line of FILE (without LF or CR LF, or a byte-order mark)")
          ->type_name("FILE")
          ->check(kNotEmpty);
  CLI::Option* env =
      command.add_option("--password-env", o.passwordEnv, "the password is the value of environment variable VAR")
          ->type_name("VAR")
          ->check(kNotEmpty);
  CLI::Option* fd = command
                        .add_option("--password-fd", o.passwordFd,
                                    "the password is the first line read from open file descriptor N, as with --password-file")
                        ->type_name("N")
                        ->check(kDescriptor);
  // An exclusion in CLI11 works in both directions, so these two lines cover all three pairs.
  // Giving two password sources is a parse error and ends as bad usage.
  file->excludes(env)->excludes(fd);
  env->excludes(fd);
  command.add_option("--encoding", o.encoding,
                     "code page of the plain text and of the password inside the cipher text "
                     "(iconv names: UTF-8, CP949, EUC-KR, CP1252, ...); the terminal side is UTF-8")
      ->type_name("NAME")
      ->check(kNotEmpty);
  command.add_flag("-q,--quiet", o.quiet, "no progress display");
}

// The window joins a whole text's lines with CR LF; a file has the line ends it has.
void AddLineEndOption(CLI::App& command, Options& o, Direction direction) {
  // The direction picks only the help text; both subcommands set the same field.
  command.add_flag("--crlf", o.crlf,
                   direction == Direction::Encrypt
                       ? "LF line ends become CR LF before encrypting (a CR LF stays), as the window joins "
                         "lines: the window's cipher text for the same text (no change with --lines)"
                       : "CR LF line ends of the decrypted text become LF, for a text made in the window");
}

// Only decrypting reads Base64 and makes bytes that may not be text.
void AddDecryptOptions(CLI::App& command, Options& o) {
  // Since these are registered on decrypt alone, encrypt --lenient is an unknown option and so bad
  // usage.
  command.add_flag("--lenient", o.lenient,
                   "read a damaged cipher text as far as it goes, exactly as the window reads it: "
                   "no Base64 error, line breaks and other characters count as A");
  command.add_flag("--binary", o.binary,
                   "write the decrypted bytes as they are, without the check that they are text "
                   "(with --encoding, converted all the same: only bytes that are no character stop it)");
  command.add_flag("--force", o.force,
                   "when the input holds no cipher text, empty an existing -o file anyway "
                   "(without it the file is left as it was and the exit status is 1)");
}

}  // namespace

// Each early return sets status and leaves kind untouched; a successful parse sets kind and leaves
// status untouched.
Invocation ParseArguments(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  Invocation result;
  Options& options = result.options;
  CLI::App app("Encrypts and decrypts text with a password.", kName);
  // Formatter and footer must be set before add_subcommand, because a subcommand copies them from
  // its parent when it is created.
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_version_flag("--version", std::string(kName) + " " MEMOCRYPT_VERSION);
  // Exactly one subcommand must be given; the choice of kind and direction at the end relies on
  // it.
  app.require_subcommand(1);
  app.footer(kFooter);
  CLI::App* encrypt = app.add_subcommand("encrypt", "encrypt the input (whole text, or line by line with --lines)");
  CLI::App* decrypt = app.add_subcommand("decrypt", "decrypt the input (whole text, or line by line with --lines)");
  CLI::App* selftest = app.add_subcommand("selftest", "run every algorithm's self-test; one line each");
  AddCipherOptions(*encrypt, options);
  AddCipherOptions(*decrypt, options);
  AddLineEndOption(*encrypt, options, Direction::Encrypt);
  AddLineEndOption(*decrypt, options, Direction::Decrypt);
  AddDecryptOptions(*decrypt, options);

  // CLI11 would only say that a subcommand is required; name the word it did not know.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // Skipping only the dashed words is enough because the app itself has only flags, none taking
    // a separate value.
    if (word.empty() || word[0] == '-') continue;
    // The first plain word decides, so in "encrypt -i notes.txt" the file name is never looked at.
    // A new subcommand must be added here too, or it is refused before the parse.
    if (word == "encrypt" || word == "decrypt" || word == "selftest") break;
    err << std::string(kName) + ": unknown subcommand '" + word + "' (see " + kName + " --help)\n";
    result.status = kExitUsage;
    return result;
  }
  try {
    // The help and version exceptions derive from ParseError, so their handlers must come before
    // its handler, or a request for help would end as bad usage. For them app.exit prints to out
    // and returns 0.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    result.status = app.exit(e, out, err);
    return result;
  } catch (const CLI::CallForAllHelp& e) {
    result.status = app.exit(e, out, err);
    return result;
  } catch (const CLI::CallForVersion& e) {
    result.status = app.exit(e, out, err);
    return result;
  } catch (const CLI::ParseError& e) {
    // One write, so that the line stays whole beside other processes' output.
    err << std::string(kName) + ": " + e.what() + " (see " + kName + " --help)\n";
    result.status = kExitUsage;
    return result;
  }
  if (selftest->parsed()) {
    result.kind = Invocation::Kind::SelfTest;
  } else {
    result.kind = Invocation::Kind::Cipher;
    // With selftest ruled out and one subcommand required, not encrypt means decrypt.
    options.direction = encrypt->parsed() ? Direction::Encrypt : Direction::Decrypt;
  }
  return result;
}
