#include "cli/arguments.h"

#include <CLI/CLI.hpp>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "cli/failure.h"
#include "cli/quotedname.h"
#include "cli/toolformats.h"
#include "cli/wrap.h"

namespace {

constexpr const char* kName = "memocrypt-cli";
constexpr std::size_t kHelpWidth = 80;
constexpr const char* kPage = "/usr/share/memocrypt/web/memocrypt.html";

// The notes after the options, each paragraph wrapped to the help's width.
std::string Footer(Language language) {
  std::string out;
  for (const Msg note : {Msg::HelpNotePassword, Msg::HelpNoteFormats, Msg::HelpNoteEncoding, Msg::HelpNoteChecks,
                         Msg::HelpNoteNoCipherText, Msg::HelpNoteLanguage})
    out += "\n" + Wrapped(Text(language, note), kHelpWidth) + "\n";
  // The commands stand on lines of their own, as they are typed.
  out += "\n" + Wrapped(Text(language, Msg::HelpNotePage, {{"page", kPage}}), kHelpWidth) + "\n";
  out += std::string("  xdg-open ") + kPage + "\n";
  out += Wrapped(Text(language, Msg::HelpNotePageAddress, {{"address", std::string("file://") + kPage}}), kHelpWidth);
  out += "\n\n" + Text(language, Msg::HelpNoteExitStatus);
  return out;
}

// An empty name would silently mean "no such option" and fall back to the prompt.
CLI::Validator NotEmpty(Language language) {
  return CLI::Validator(
      [language](std::string& value) { return value.empty() ? Text(language, Msg::MustNotBeEmpty) : std::string(); },
      "", "");
}

CLI::Validator Descriptor(Language language) {
  return CLI::Validator(
      [language](std::string& value) {
        return value.find_first_not_of("0123456789") == std::string::npos && !value.empty() && value.size() <= 9
                   ? std::string()
                   : Text(language, Msg::MustBeDescriptor);
      },
      "", "");
}

// The help in 80 columns: each option with its value's name only, padded to one
// column, its description wrapped at spaces beside it (or below it when the option is
// longer than the column), so that no option is broken or runs into its text.
class HelpFormatter : public CLI::Formatter {
 public:
  static constexpr std::size_t kColumn = 26;

  // CLI11's own words in the help, in the language.
  explicit HelpFormatter(Language language) {
    label("Usage", Text(language, Msg::HelpUsage));
    label("OPTIONS", Text(language, Msg::HelpOptionsBadge));
    label("SUBCOMMAND", Text(language, Msg::HelpSubcommandBadge));
  }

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
  static std::string Row(std::string out, const std::string& description) {
    std::size_t used = DisplayWidth(out);
    if (used + 2 > kColumn) {
      out += '\n';
      used = 0;
    }
    out.append(kColumn - used, ' ');
    const std::string indent = "\n" + std::string(kColumn, ' ');
    for (const char c : Wrapped(description, kHelpWidth - kColumn)) {
      if (c == '\n') out += indent;
      else out += c;
    }
    return out + "\n";
  }
};

// Each format but the default has a flag that chooses it; chosen[i] is ToolFormats()[i]'s.
void AddCipherOptions(CLI::App& command, Options& o, std::deque<bool>& chosen) {
  const Language l = o.language;
  std::vector<CLI::Option*> flags;
  for (std::size_t i = 0; i < ToolFormats().size(); ++i) {
    const ToolFormat& row = ToolFormats()[i];
    if (!row.flag) continue;
    CLI::Option* flag = command.add_flag(row.flag, chosen[i], Text(l, row.help));
    for (CLI::Option* other : flags) flag->excludes(other);
    flags.push_back(flag);
  }
  command.add_option("-i,--in", o.in, Text(l, Msg::HelpIn))->type_name("FILE");
  command.add_option("-o,--out", o.out, Text(l, Msg::HelpOut))->type_name("FILE");
  CLI::Option* file = command.add_option("--password-file", o.passwordFile, Text(l, Msg::HelpPasswordFile))
                          ->type_name("FILE")
                          ->check(NotEmpty(l));
  CLI::Option* env = command.add_option("--password-env", o.passwordEnv, Text(l, Msg::HelpPasswordEnv))
                         ->type_name("VAR")
                         ->check(NotEmpty(l));
  CLI::Option* fd = command.add_option("--password-fd", o.passwordFd, Text(l, Msg::HelpPasswordFd))
                        ->type_name("N")
                        ->check(Descriptor(l));
  file->excludes(env)->excludes(fd);
  env->excludes(fd);
  command.add_option("--encoding", o.encoding, Text(l, Msg::HelpEncoding))->type_name("NAME")->check(NotEmpty(l));
  command.add_flag("-q,--quiet", o.quiet, Text(l, Msg::HelpQuiet));
}

// The window joins a whole text's lines with CR LF; a file has the line ends it has.
void AddLineEndOption(CLI::App& command, Options& o, Direction direction) {
  command.add_flag("--crlf", o.crlf,
                   Text(o.language, direction == Direction::Encrypt ? Msg::HelpCrlfEncrypt : Msg::HelpCrlfDecrypt));
}

// Only decrypting reads Base64 and makes bytes that may not be text.
void AddDecryptOptions(CLI::App& command, Options& o) {
  command.add_flag("--lenient", o.lenient, Text(o.language, Msg::HelpLenient));
  command.add_flag("--binary", o.binary, Text(o.language, Msg::HelpBinary));
  command.add_flag("--force", o.force, Text(o.language, Msg::HelpForce));
}

// The option a CLI11 message starts with ("--in: 1 required FILE missing").
std::string OptionOf(const std::string& what) { return what.substr(0, what.find(':')); }

// CLI11's parse errors as the catalogue says them, where it has a message for the
// kind; any other keeps CLI11's English text.
// extras: the arguments left over, in the order they were given (CLI11's text has
// them the other way round).
std::string ParseProblem(const CLI::ParseError& e, const std::vector<std::string>& extras, Language language) {
  const std::string what = e.what();
  if (dynamic_cast<const CLI::RequiredError*>(&e) && what.find("ubcommand") != std::string::npos)
    return Text(language, Msg::SubcommandRequired);
  if (dynamic_cast<const CLI::ExtrasError*>(&e) && !extras.empty()) {
    std::string arguments;
    for (const std::string& word : extras) arguments += (arguments.empty() ? "" : " ") + QuotedName(word, language);
    return Text(language, Msg::NotExpected, {{"arguments", arguments}});
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&e)) {
    const std::size_t at = what.find(" excludes ");
    if (at != std::string::npos)
      return Text(language, Msg::OptionsExclude, {{"option", what.substr(0, at)}, {"other", what.substr(at + 10)}});
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    if (what.ends_with(" missing")) return Text(language, Msg::OptionNeedsValue, {{"option", OptionOf(what)}});
    if (what.find("At Most") != std::string::npos)
      return Text(language, Msg::OptionOnce, {{"option", OptionOf(what)}});
  }
  if (dynamic_cast<const CLI::ConversionError*>(&e)) {
    // "<CLI11's words>: --lines = abc"
    const std::size_t equals = what.find(" = ");
    const std::size_t colon = what.rfind(": ", equals);
    if (equals != std::string::npos && colon != std::string::npos)
      return Text(language, Msg::OptionBadValue,
                  {{"option", what.substr(colon + 2, equals - colon - 2)}, {"value", QuotedName(what.substr(equals + 3), language)}});
  }
  // A validation error is "<option>: " and our validator's text, in the language already.
  return what;
}

}  // namespace

Invocation ParseArguments(int argc, const char* const* argv, Language language, std::ostream& out) {
  Invocation result;
  Options& options = result.options;
  options.language = language;
  CLI::App app(Text(language, Msg::HelpDescription), kName);
  app.formatter(std::make_shared<HelpFormatter>(language));
  // The groups' headings, and the help flag made again under the option group's name.
  app.option_defaults()->group(Text(language, Msg::HelpOptions));
  app.set_help_flag("-h,--help", Text(language, Msg::HelpHelp));
  app.set_version_flag("--version", std::string(kName) + " " MEMOCRYPT_VERSION, Text(language, Msg::HelpVersion));
  app.require_subcommand(1);
  app.footer(Footer(language));
  const std::string subcommands = Text(language, Msg::HelpSubcommands);
  CLI::App* encrypt = app.add_subcommand("encrypt", Text(language, Msg::HelpEncrypt))->group(subcommands);
  CLI::App* decrypt = app.add_subcommand("decrypt", Text(language, Msg::HelpDecrypt))->group(subcommands);
  CLI::App* selftest = app.add_subcommand("selftest", Text(language, Msg::HelpSelfTest))->group(subcommands);
  // A subcommand makes its help flag before it takes the option group's name.
  for (CLI::App* command : {encrypt, decrypt, selftest}) command->get_help_ptr()->group(Text(language, Msg::HelpOptions));
  std::deque<bool> chosen(ToolFormats().size(), false);
  AddCipherOptions(*encrypt, options, chosen);
  AddCipherOptions(*decrypt, options, chosen);
  AddLineEndOption(*encrypt, options, Direction::Encrypt);
  AddLineEndOption(*decrypt, options, Direction::Decrypt);
  AddDecryptOptions(*decrypt, options);

  // CLI11 would only say that a subcommand is required; name the word it did not know.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.empty() || word[0] == '-') continue;
    if (word == "encrypt" || word == "decrypt" || word == "selftest") break;
    throw UsageError(Msg::SeeHelp, {{"problem", Text(language, Msg::UnknownSubcommand, {{"command", QuotedName(word, language)}})}});
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    result.status = app.exit(e, out, out);
    return result;
  } catch (const CLI::CallForAllHelp& e) {
    result.status = app.exit(e, out, out);
    return result;
  } catch (const CLI::CallForVersion& e) {
    result.status = app.exit(e, out, out);
    return result;
  } catch (const CLI::ParseError& e) {
    throw UsageError(Msg::SeeHelp, {{"problem", ParseProblem(e, app.remaining(true), language)}});
  }
  if (selftest->parsed()) {
    result.kind = Invocation::Kind::SelfTest;
  } else {
    result.kind = Invocation::Kind::Cipher;
    options.direction = encrypt->parsed() ? Direction::Encrypt : Direction::Decrypt;
    options.format = ToolFormats().front().format;
    for (std::size_t i = 0; i < chosen.size(); ++i)
      if (chosen[i]) options.format = ToolFormats()[i].format;
  }
  return result;
}
