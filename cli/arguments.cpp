#include "arguments.h"

#include <CLI/CLI.hpp>
#include <string>

#include "failure.h"

namespace {

constexpr const char* kName = "memocrypt-cli";

const char* const kFooter = R"(
The password never goes on the command line, where other users can read a
process's arguments: give it with --password-file, --password-env or
--password-fd, or type it when asked on the terminal (twice when encrypting).

Whole text: the input's bytes become one Base64 line. Line by line (--lines):
every non-empty line becomes its own Base64 line; decrypting keeps every line.
An --encoding name that iconv does not know is bad usage (exit status 2).

Exit status: 0 success, 1 failure, 2 bad usage.)";

// An empty name would silently mean "no such option" and fall back to the prompt.
const CLI::Validator kNotEmpty(
    [](std::string& value) { return value.empty() ? std::string("must not be empty") : std::string(); }, "", "");

const CLI::Validator kDescriptor(
    [](std::string& value) {
      return value.find_first_not_of("0123456789") == std::string::npos && !value.empty() && value.size() <= 9
                 ? std::string()
                 : std::string("must be the number of an open file descriptor (0 or more)");
    },
    "", "");

void AddCipherOptions(CLI::App& command, Options& o) {
  command.add_flag("--lines", o.lines, "line by line instead of the whole text");
  command.add_option("-i,--in", o.in, "input file (default: standard input; - is standard input)")
      ->type_name("FILE");
  command.add_option("-o,--out", o.out,
                     "output file (default: standard output; - is standard output); replaced only on success")
      ->type_name("FILE");
  CLI::Option* file =
      command.add_option("--password-file", o.passwordFile, "the password is the first line of FILE (without LF or CR LF)")
          ->type_name("FILE")
          ->check(kNotEmpty);
  CLI::Option* env =
      command.add_option("--password-env", o.passwordEnv, "the password is the value of environment variable VAR")
          ->type_name("VAR")
          ->check(kNotEmpty);
  CLI::Option* fd = command
                        .add_option("--password-fd", o.passwordFd,
                                    "the password is the first line read from open file descriptor N")
                        ->type_name("N")
                        ->check(kDescriptor);
  file->excludes(env)->excludes(fd);
  env->excludes(fd);
  command.add_option("--encoding", o.encoding,
                     "code page of the plain text and of the password inside the cipher text "
                     "(iconv names: UTF-8, CP949, EUC-KR, CP1252, ...); the terminal side is UTF-8")
      ->type_name("NAME");
  command.add_flag("-q,--quiet", o.quiet, "no progress display");
}

}  // namespace

Invocation ParseArguments(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  Invocation result;
  Options& options = result.options;
  CLI::App app("Encrypts and decrypts text with a password.", kName);
  app.set_version_flag("--version", std::string(kName) + " " MEMOCRYPT_VERSION);
  app.require_subcommand(1);
  app.footer(kFooter);
  CLI::App* encrypt = app.add_subcommand("encrypt", "encrypt the input (whole text, or line by line with --lines)");
  CLI::App* decrypt = app.add_subcommand("decrypt", "decrypt the input (whole text, or line by line with --lines)");
  CLI::App* selftest = app.add_subcommand("selftest", "run every algorithm's self-test; one line each");
  AddCipherOptions(*encrypt, options);
  AddCipherOptions(*decrypt, options);

  try {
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
    options.direction = encrypt->parsed() ? Direction::Encrypt : Direction::Decrypt;
  }
  return result;
}
