// memocrypt-cli as a process: its output against the formats' one-shot
// functions, every password source, code pages, and each failure's status, message
// and effect on the output file.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "formats/lines.h"
#include "crypto/algorithms/mcrijndael.h"
#include "crypto/algorithms/mcsha1.h"
#include "crypto/algorithms/mcsha256.h"
#include "crypto/algorithms/chacha20.h"
#include "crypto/algorithms/poly1305.h"
#include "crypto/kdf/scrypt.h"
#include "tests/cli/expected.h"
#include "tests/cli/process.h"
#include "tests/support/refused_codepage_names.h"
#include "formats/wholetext.h"

namespace fs = std::filesystem;

namespace {

// Each test starts the real tool as a child process and compares what it writes with text made in
// this process by the formats' own functions, so a wrong result cannot hide behind a matching
// mistake in the tool's decrypt. The helpers build the expected bytes, WithPassword and
// CliTest::Cli agree on the variable that carries the password, and the fixture's folder holds the
// files of one test. Most tests are tables: a list of cases, then one loop that runs the tool and
// checks status, message and files. The default password has a letter outside ASCII, so its bytes
// depend on the code page in use.
const std::string kPassword = "s3cr3t-Pa55 wörd";
const std::string kAsciiPassword = "s3cr3t-Pa55";  // the same in every code page

// Gives the expected plain text where it is not simply the original, as for cipher text that was
// cut short: the one-shot function gets exactly the characters that the tool should hand to its
// decoder.
std::string PlainOfWholeText(const std::string& cipherText, const std::string& password = kPassword) {
  TMC_rijndael cipher;
  return DecryptWholeText(cipher, cipherText, password);
}

// The lines of a text, split independently of the tool: at LF, a CR before it
// dropped, a last piece without LF kept when not empty.
std::vector<std::string> SplitLines(const std::string& text) {
  // Traced on "a\r\nb": the LF is at 2 and the byte before it is a CR, so end is 1 and "a" is
  // stored; start becomes 3, no further LF is found, and "b" is stored as the last piece.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string::npos) {
      // The last piece is taken whole, so a CR at its very end stays content: "end\r" keeps its
      // CR. A text that ends in LF never gets here, since start then equals the size and the loop
      // stops without adding an empty line.
      lines.push_back(text.substr(start));
      break;
    }
    // The test lf > start comes first because an LF at offset 0 has no byte before it. For "\r\n"
    // the LF is at 1, end becomes 0 and the line is empty.
    const std::size_t end = (lf > start && text[lf - 1] == '\r') ? lf - 1 : lf;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

// The expected output of encrypt --lines: each line that is not empty becomes one cipher line
// ended by LF, whatever line end it had before. Empty lines leave no trace, so a text of line
// breaks alone gives an empty result.
std::string CipherLines(const std::string& text, const std::string& password = kPassword) {
  LineCipher cipher(password);
  std::string out;
  for (const std::string& line : SplitLines(text))
    if (!line.empty()) out += cipher.EncryptLine(line) + "\n";
  return out;
}

// What a round trip through --lines can give back: empty lines are gone, CR LF has become LF and
// the last line has gained an LF. "a\r\n\nb" comes back as "a\nb\n", while a line of two spaces is
// not empty and stays.
std::string NonEmptyLines(const std::string& text) {
  std::string out;
  for (const std::string& line : SplitLines(text))
    if (!line.empty()) out += line + "\n";
  return out;
}

std::string Repeat(const std::string& unit, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += unit;
  return s;
}

// Names the variable that CliTest::Cli fills; a test that calls RunCli itself must set MC_PASSWORD
// in its own environment map. The option goes at the end, so that args[0] is still the subcommand.
std::vector<std::string> WithPassword(std::vector<std::string> args) {
  args.insert(args.end(), {"--password-env", "MC_PASSWORD"});
  return args;
}

// GoogleTest makes a new fixture object for each test, so each one starts with an empty folder and
// the names it uses cannot clash with those of another test. Comparing Files() with an exact list
// also shows up temporary files that the tool left behind.
class CliTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  void Write(const std::string& name, const std::string& bytes) const { folder_.Write(name, bytes); }
  std::string Read(const std::string& name) const { return folder_.Read(name); }
  std::vector<std::string> Files() const { return folder_.Files(); }

  // Runs the tool to its end with the password in MC_PASSWORD. The variable is set even when args
  // do not name it, so a test without a password option also shows that the tool does not pick it
  // up unasked.
  static ProcessResult Cli(std::vector<std::string> args, std::string input = {},
                           const std::string& password = kPassword) {
    ProcessSpec launch;
    launch.args = std::move(args);
    launch.input = std::move(input);
    launch.env["MC_PASSWORD"] = password;
    return RunCli(launch);
  }

  TempFolder folder_;
};

// ---- the formats, through pipes and through files ----

struct Sample {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores only, as GoogleTest requires.
  const char* name;
  std::string text;
  bool isText = true;  // false: decrypted with --binary
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter; without
// it, it would print a dump of the object's bytes.
void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.name; }

std::vector<Sample> Samples() {
  std::string binary;
  // Starts with a NUL at i = 0. The term i / 7 keeps the pattern from repeating every 256 bytes:
  // offset 256 holds 36, not 0 again. Values wrap to one byte, so i = 7 gives 259 + 1 = 260,
  // stored as 4.
  for (int i = 0; i < 1000; ++i) binary += static_cast<char>((i * 37 + i / 7) & 0xFF);
  // Sizes and line ends sit on boundaries. "one_block" is 16 bytes long; in "crlf_across_reads"
  // the CR is at offset 262143 and the LF at 262144, the first byte after 256 KiB; the longest
  // line is 16 * 3 * 65536 = 3145728 bytes before its LF.
  return {
      {"empty", ""},
      {"one_byte", "a"},
      {"one_block", "exactly16bytes!!"},
      {"crlf_blank_and_last_line_without_lf", "hello\r\nworld\n\n  \nlast"},
      {"only_line_breaks", "\n\r\n\n"},
      {"lone_cr_is_content", "a\rb\nend\r"},
      {"binary_with_nul", binary, false},
      {"line_of_5000", std::string(5000, 'x') + "\nshort\n"},
      // The CR of a CR LF falls at the end of one 256 KiB read, the LF in the next.
      {"crlf_across_reads", std::string(256 * 1024 - 1, 'y') + "\r\nnext\r\n"},
      {"line_of_3_mib", Repeat("0123456789abcdef", 3 * 65536) + "\n"},
  };
}

// Joins the fixture's folder and helpers with a Sample as parameter, so each TEST_P below runs
// once per sample, in a folder of its own.
class FormatTest : public CliTest, public ::testing::WithParamInterface<Sample> {};

// Encryption is checked against the in-process result first, and only then is the tool's own
// output fed back to decrypt. The ASSERT on each status stops the test there, since the output of
// a failed run would only cause misleading failures further on.
TEST_P(FormatTest, PipesMatchTheOneShotCommandsAndRoundTrip) {
  const std::string& text = GetParam().text;

  const ProcessResult whole = Cli(WithPassword({"encrypt"}), text);
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.out, WholeTextOutput(text, kPassword));
  const bool isText = GetParam().isText;
  // The sample with arbitrary bytes needs --binary, because plain decrypt expects the result to be
  // text.
  const ProcessResult plain =
      Cli(WithPassword(isText ? std::vector<std::string>{"decrypt"} : std::vector<std::string>{"decrypt", "--binary"}),
          whole.out);
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Compared inside EXPECT_TRUE so that a mismatch does not print texts of up to 3 MiB, as
  // EXPECT_EQ would.
  EXPECT_TRUE(plain.out == text);

  const ProcessResult lines = Cli(WithPassword({"encrypt", "--lines"}), text);
  ASSERT_EQ(lines.status, 0) << lines.err;
  EXPECT_EQ(lines.out, CipherLines(text));
  const ProcessResult back = Cli(
      WithPassword(isText ? std::vector<std::string>{"decrypt", "--lines"}
                          : std::vector<std::string>{"decrypt", "--lines", "--binary"}),
      lines.out);
  ASSERT_EQ(back.status, 0) << back.err;
  // The expected value is not the sample itself: --lines drops empty lines and normalises line
  // ends, so only the reduced text can come back.
  EXPECT_TRUE(back.out == NonEmptyLines(text));
}

// Runs the same samples through -i and -o. The second round, with --lines, writes to the "cipher"
// file left by the first, so it also covers replacing an existing output with different content.
TEST_P(FormatTest, FilesMatchThePipes) {
  const std::string& text = GetParam().text;
  Write("plain", text);
  for (const bool lines : {false, true}) {
    std::vector<std::string> mode = lines ? std::vector<std::string>{"--lines"} : std::vector<std::string>{};
    // Builds the arguments for one command with file names inside the test's folder; the mode
    // option follows the paths, and WithPassword adds the password option last.
    auto args = [&](const char* command, const char* in, const char* out) {
      std::vector<std::string> a{command, "-i", Path(in), "-o", Path(out)};
      a.insert(a.end(), mode.begin(), mode.end());
      return WithPassword(a);
    };
    ASSERT_EQ(Cli(args("encrypt", "plain", "cipher")).status, 0);
    EXPECT_EQ(Read("cipher"), lines ? CipherLines(text) : WholeTextOutput(text, kPassword));
    std::vector<std::string> decrypt = args("decrypt", "cipher", "back");
    if (!GetParam().isText) decrypt.push_back("--binary");
    fs::remove(Path("back"));  // an empty text would leave an existing file as it was
    ASSERT_EQ(Cli(decrypt).status, 0);
    EXPECT_TRUE(Read("back") == (lines ? NonEmptyLines(text) : text));
  }
  // After four runs only the three named files may be there; a temporary file left by the tool
  // would make this list longer.
  EXPECT_EQ(Files(), (std::vector<std::string>{"back", "cipher", "plain"}));
}

// The lambda turns the sample's name into the last part of the test's name, so one sample can be
// picked with a filter such as Samples/FormatTest.FilesMatchThePipes/empty.
INSTANTIATE_TEST_SUITE_P(Samples, FormatTest, ::testing::ValuesIn(Samples()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CliTest, WholeTextDecryptDropsOneTrailingLineBreakOnly) {
  const std::string text = "Twenty-one bytes here";
  std::string c = WholeTextOutput(text, kPassword);
  c.pop_back();  // the cipher line without its LF
  const std::string cut = c.substr(0, c.size() - 1);  // 4k+3 characters: a LF would complete a group
  // At most one line end, LF or CR LF, is taken off before decoding. With two LFs after the cut
  // text the second one goes and the first still reaches the decoder, hence the expected value
  // made from cut + "\n".
  struct Case {
    std::string input, expected;
  } cases[] = {
      {c, text},
      {c + "\n", text},
      {c + "\r\n", text},
      {cut + "\n", PlainOfWholeText(cut)},
      {cut + "\r\n", PlainOfWholeText(cut)},
      {cut + "\n\n", PlainOfWholeText(cut + "\n")},
      {"", ""},
      {"\n", ""},
  };
  // Read leniently and unchecked: what a damaged tail decodes to need not be Base64 or text.
  for (const Case& k : cases) {
    const ProcessResult r = Cli(WithPassword({"decrypt", "--lenient", "--binary"}), k.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == k.expected) << "input of " << k.input.size() << " bytes";
  }
}

// Decryption treats empty lines unlike encryption: encrypt --lines drops them, but decrypt --lines
// passes an empty input line on as an empty output line.
TEST_F(CliTest, LineDecryptKeepsEmptyLinesAndTheLinesAfterThem) {
  LineCipher cipher(kPassword);
  const std::string a = cipher.EncryptLine("first"), b = cipher.EncryptLine("second");
  // The input mixes the three ways a line can end: CR LF after the first, a bare LF for the empty
  // one, and no line end at all after the last. Each output line ends in LF nonetheless.
  const ProcessResult r = Cli(WithPassword({"decrypt", "--lines"}), a + "\r\n\n" + b);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "first\n\nsecond\n");
}

// ---- password sources ----

TEST_F(CliTest, EveryPasswordSourceGivesTheSameKey) {
  // These files fix what counts as the password: the first line, without its LF or CR LF and
  // without a leading byte-order mark. "\r\n" is a line that happens to be empty and so gives the
  // empty password, unlike a file of 0 bytes, which the next test expects to be refused.
  Write("pw-crlf", "pass word\r\nnot this line\n");
  Write("pw-bare", "pass word");
  Write("pw-empty-line", "\r\n");
  Write("pw-bom", "\xEF\xBB\xBFpass word\r\n");
  Write("text", "the text\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<int, std::string> fds;
    std::map<std::string, std::string> env;
    // input goes to standard input, password is what the source should yield and text is what
    // should be encrypted. They are kept apart for the last case, where standard input carries the
    // password and the text comes from -i.
    std::string input, password, text;
  } cases[] = {
      {"file with CR LF", {"--password-file", Path("pw-crlf")}, {}, {}, "text", "pass word", "text"},
      {"file without LF", {"--password-file", Path("pw-bare")}, {}, {}, "text", "pass word", "text"},
      {"an empty line", {"--password-file", Path("pw-empty-line")}, {}, {}, "text", "", "text"},
      {"environment", {"--password-env", "OTHER"}, {}, {{"OTHER", "pass word"}}, "text", "pass word", "text"},
      {"descriptor 3", {"--password-fd", "3"}, {{3, "pass word\r\nrest"}}, {}, "text", "pass word", "text"},
      // An editor on Windows starts a file with a byte-order mark; it is no part of the password.
      {"file with a byte-order mark", {"--password-file", Path("pw-bom")}, {}, {}, "text", "pass word", "text"},
      {"descriptor with a byte-order mark", {"--password-fd", "3"}, {{3, "\xEF\xBB\xBFpass word\n"}}, {}, "text",
       "pass word", "text"},
      {"byte-order mark alone", {"--password-fd", "3"}, {{3, "\xEF\xBB\xBF"}}, {}, "text", "", "text"},
      {"standard input", {"--password-fd", "0", "-i", Path("text")}, {}, {}, "pass word\n", "pass word", "the text\n"},
  };
  for (const Case& k : cases) {
    ProcessSpec launch;
    launch.args = {"encrypt"};
    launch.args.insert(launch.args.end(), k.args.begin(), k.args.end());
    launch.fds = k.fds;
    launch.env = k.env;
    launch.input = k.input;
    // RunCli is called directly instead of Cli, so that MC_PASSWORD is not added and the
    // environment gains only what the case names.
    const ProcessResult r = RunCli(launch);
    EXPECT_EQ(r.status, 0) << k.name << ": " << r.err;
    // The cipher text depends on the password, so matching the one-shot result for k.password
    // shows that the source gave exactly those bytes, with no line end or mark left on.
    EXPECT_EQ(r.out, WholeTextOutput(k.text, k.password)) << k.name;
  }
}

// A source that gives nothing at all is a step before that failed, not an empty
// password: bad usage, before anything is read or written.
TEST_F(CliTest, EmptyPasswordSourcesAreRefused) {
  Write("pw-empty", "");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<int, std::string> fds;
    std::map<std::string, std::string> env;
    // The start of the message, not all of it: the check below accepts further text after it.
    std::string message;
  } cases[] = {
      {"0-byte file", {"--password-file", Path("pw-empty")}, {}, {}, "memocrypt-cli: password file '" +
       Path("pw-empty") + "' gives nothing, not even an empty line, so no password is taken from it (a command that "
       "failed gives nothing)\n"},
      {"a failed command's pipe", {"--password-fd", "3"}, {{3, ""}}, {}, "memocrypt-cli: descriptor 3 gives nothing"},
      {"empty variable", {"--password-env", "OTHER"}, {}, {{"OTHER", ""}},
       "memocrypt-cli: environment variable 'OTHER' is empty; an empty password is taken only from the terminal"},
  };
  for (const Case& k : cases) {
    for (const char* command : {"encrypt", "decrypt"}) {
      ProcessSpec launch;
      launch.args = {command, "-o", Path("out")};
      launch.args.insert(launch.args.end(), k.args.begin(), k.args.end());
      launch.fds = k.fds;
      launch.env = k.env;
      launch.input = "text";
      const ProcessResult r = RunCli(launch);
      EXPECT_EQ(r.status, 2) << k.name << ": " << r.err;
      // rfind with position 0 can match only at the start, so this tests that the message begins
      // with the expected text; the search does not run on through the rest.
      EXPECT_EQ(r.err.rfind(k.message, 0), 0u) << k.name << ": " << r.err;
      // Refusal must come before the output is opened, so the file named by -o must not even exist
      // as an empty one.
      EXPECT_FALSE(fs::exists(Path("out"))) << k.name;
    }
  }
}

// A password descriptor that reads the input would take the text's first line as the
// password and leave it out of the cipher text. Bad usage, before either is read.
TEST_F(CliTest, PasswordFdThatReadsTheInputIsRefused) {
  Write("text", "pass word\nthe text\n");
  // The child gets this same open file as its standard input, so both processes share one file
  // offset. That lets the check after the loop see from here whether any of the runs read from it.
  const int shared = open(Path("text").c_str(), O_RDONLY);
  ASSERT_GE(shared, 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int inputFd;  // -1: a pipe
  } cases[] = {
      {"standard input", {"encrypt", "--password-fd", "0"}, -1},
      {"the same pipe by name", {"decrypt", "--password-fd", "0", "-i", "/dev/stdin"}, -1},
      {"the same file", {"encrypt", "--lines", "--password-fd", "0", "-i", Path("text")}, shared},
  };
  for (const Case& k : cases) {
    ProcessSpec launch;
    launch.args = k.args;
    launch.inputFd = k.inputFd;
    launch.input = "pass word\nthe text\n";
    const ProcessResult r = RunCli(launch);
    EXPECT_EQ(r.status, 2) << k.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << k.name;
    EXPECT_EQ(r.err.rfind("memocrypt-cli: --password-fd 0 reads the input", 0), 0u) << k.name << ": " << r.err;
    // The message has to name a way out as well, a password source that does not compete with the
    // text for standard input.
    EXPECT_NE(r.err.find("--password-file"), std::string::npos) << k.name << ": " << r.err;
  }
  // lseek by 0 from the current place moves nothing and returns the offset, which would be above 0
  // had a child read even one byte.
  EXPECT_EQ(lseek(shared, 0, SEEK_CUR), 0) << "the input was read before the refusal";
  close(shared);
}

TEST_F(CliTest, WithoutPasswordOptionOrTerminalItFails) {
  // Cli still sets MC_PASSWORD here, so the failure also shows that the variable counts only when
  // --password-env names it.
  const ProcessResult r = Cli({"encrypt"}, "text");  // children run without a controlling terminal
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("memocrypt-cli: no password given and no terminal"), std::string::npos) << r.err;
}

// ---- code pages ----

TEST_F(CliTest, EncodingCp949MatchesTheCp949Bytes) {
  const std::string text = "안녕하세요 memocrypt\n둘째 줄\n";
  const std::string password = "비밀 번호";
  ProcessSpec launch;
  launch.env["PW"] = password;
  launch.input = text;
  for (const bool lines : {false, true}) {
    launch.args = {"encrypt", "--encoding", "CP949", "--password-env", "PW"};
    if (lines) launch.args.push_back("--lines");
    launch.input = text;
    const ProcessResult enc = RunCli(launch);
    ASSERT_EQ(enc.status, 0) << enc.err;
    EXPECT_EQ(enc.out, lines ? CipherLines(ToCp949(text), ToCp949(password))
                             : WholeTextOutput(ToCp949(text), ToCp949(password)));
    // Only the subcommand changes; encoding, password source and --lines stay as they were for
    // encrypting. This relies on the subcommand being the first argument.
    launch.args[0] = "decrypt";
    launch.input = enc.out;
    const ProcessResult dec = RunCli(launch);
    ASSERT_EQ(dec.status, 0) << dec.err;
    EXPECT_EQ(dec.out, text);
  }
}

TEST_F(CliTest, EncodingFailuresNameTheCharacterOrTheLine) {
  // The ASCII password has the same bytes in CP949 as here, so cipher text made in this process
  // without any conversion opens with the key that the tool derives.
  LineCipher lineCipher(kAsciiPassword);
  const std::string okLine = lineCipher.EncryptLine("ok");
  // Made with the cipher directly, because the tool's own encrypt with --encoding accepts only
  // valid UTF-8 as input and could not produce this line.
  const std::string badLine = lineCipher.EncryptLine("\xff\xfe");  // no CP949 text
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> inMessage;
  } cases[] = {
      {"unrepresentable, whole text", {"encrypt"}, "first\nsecond \xF0\x9F\x98\x80\n", {"line 2", "U+1F600", "CP949"}},
      {"unrepresentable, lines", {"encrypt", "--lines"}, "first\n\nthird \xF0\x9F\x98\x80", {"line 3", "U+1F600"}},
      {"cut UTF-8 at the end", {"encrypt"}, "abc\xE3\x81", {"line 1", "not valid UTF-8"}},
      {"invalid bytes, whole text",
       {"decrypt"},
       WholeTextOutput("line 1\nline 2\nline \xff\xfe", kAsciiPassword),
       {"line 3 holds a byte 0xFF that is not CP949", "password may be wrong"}},
      {"invalid bytes, lines",
       {"decrypt", "--lines"},
       okLine + "\n" + badLine + "\n",
       {"line 2 holds a byte 0xFF that is not CP949", "password may be wrong"}},
      {"wrong password",
       {"decrypt"},
       WholeTextOutput(ToCp949(Repeat("가나다라마바사 ", 20)), "another password"),
       {"line", "password may be wrong"}},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args = k.args;
    args.insert(args.end(), {"--encoding", "CP949"});
    const ProcessResult r = Cli(WithPassword(args), k.input, kAsciiPassword);
    EXPECT_EQ(r.status, 1) << k.name;
    EXPECT_EQ(r.err.rfind("memocrypt-cli: ", 0), 0u) << k.name << ": " << r.err;
    for (const std::string& part : k.inMessage) EXPECT_NE(r.err.find(part), std::string::npos) << k.name << ": " << r.err;
  }
}

// For text the message names the character and its line, but for a password that would show part
// of the secret. The message must say that the password is at fault and give neither the code
// point nor the readable part before it.
TEST_F(CliTest, PasswordOutsideTheCodePageIsNotNamed) {
  ProcessSpec launch;
  launch.args = {"encrypt", "--encoding", "CP949", "--password-env", "PW"};
  launch.env["PW"] = "smile \xF0\x9F\x98\x80";
  const ProcessResult r = RunCli(launch);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("password"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("U+1F600"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("smile"), std::string::npos) << r.err;
}

// ---- failures: status, message, and the output file ----

// Bad usage (status 2) and what fails at run time (status 1): one short line that
// names the option or the file, nothing written, the password never shown.
TEST_F(CliTest, FailuresHaveTheirStatusAndMessage) {
  // This file also serves as the second password source in the case of two options that exclude
  // each other.
  Write("plain", "text");
  fs::create_directory(Path("folder"));
  // Status 2 stands for arguments that can be refused as they are, status 1 for what shows only
  // when a file, variable or device is used. /dev/full is a Linux device on which each write fails
  // for lack of space.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string inMessage;
  } cases[] = {
      {{"encrypt", "--bogus"}, 2, "--bogus"},
      {{"encrypt", "-i"}, 2, "-i"},
      {{"encrypt", "--lines=maybe"}, 2, "--lines does not take the value 'maybe'"},
      {{"frobnicate"}, 2, "subcommand"},
      {{}, 2, "subcommand"},
      {{"encrypt", "--password-env", "MC_PASSWORD", "--password-file", Path("plain")}, 2, "excludes"},
      {{"decrypt", "--password-fd", "3", "--password-env", "MC_PASSWORD"}, 2, "excludes"},
      {{"encrypt", "--password-file", ""}, 2, "--password-file: must not be empty"},
      {{"encrypt", "--password-env", ""}, 2, "--password-env: must not be empty"},
      {{"encrypt", "--password-fd", "-1"}, 2, "--password-fd: must be the number of an open file descriptor"},
      {{"encrypt", "--password-fd", "57"}, 2, "--password-fd 57: not an open file descriptor"},
      {WithPassword({"encrypt", "--encoding", "NO-SUCH-CODE"}), 2, "NO-SUCH-CODE"},
      {WithPassword({"encrypt", "--encoding", "CP949//TRANSLIT"}), 2, "//TRANSLIT"},
      {WithPassword({"decrypt", "--encoding", "CP949//IGNORE"}), 2, "//IGNORE"},
      {{"encrypt", "--password-env", "MC_UNSET_VARIABLE"}, 1, "MC_UNSET_VARIABLE"},
      {{"encrypt", "--password-file", Path("nothing")}, 1, "'" + Path("nothing") + "': No such file"},
      {WithPassword({"encrypt", "-i", Path("nothing")}), 1, "'" + Path("nothing") + "': No such file"},
      {WithPassword({"encrypt", "-i", Path("folder")}), 1, "'" + Path("folder") + "': Is a directory"},
      {WithPassword({"encrypt", "-o", Path("folder")}), 1, "'" + Path("folder") + "': Is a directory"},
      {WithPassword({"encrypt", "-o", Path("no/such/out")}), 1, Path("no/such/out")},
      {WithPassword({"encrypt", "-o", "/dev/full"}), 1, "'/dev/full': No space left on device"},
  };
  for (const Case& k : cases) {
    const ProcessResult r = Cli(k.args, "text");
    const std::string shown = ::testing::PrintToString(k.args);
    EXPECT_EQ(r.status, k.status) << shown << ": " << r.err;
    EXPECT_EQ(r.err.rfind("memocrypt-cli: ", 0), 0u) << shown << ": " << r.err;
    EXPECT_NE(r.err.find(k.inMessage), std::string::npos) << shown << ": " << r.err;
    // The bound covers all of standard error, so a usage text or a second message printed after
    // the error would be noticed too.
    EXPECT_LT(r.err.size(), 300u) << shown << ": " << r.err;
    EXPECT_EQ(r.err.find(kPassword), std::string::npos) << shown;
    EXPECT_EQ(r.out, "") << shown;
  }
  // Checked once after all cases: no run may have left an output or a temporary file, not even
  // those that failed while writing.
  EXPECT_EQ(Files(), (std::vector<std::string>{"folder", "plain"}));
}

// A code-page name iconv would read as more than a name is bad usage before anything
// is read or written, in both directions, with a message that names it and says why.
TEST_F(CliTest, CodePageNamesIconvReadsAsMoreAreBadUsage) {
  // The literal is split before the 5 because a hex escape takes as many hex digits as follow;
  // "\xac5" would be read as one escape too large for a char.
  Write("plain", "Caf\xc3\xa9 \xe2\x82\xac" "5 ok");
  for (const CodePageNameCase& c : RefusedCodePageNames()) {
    for (const char* command : {"encrypt", "decrypt"}) {
      const ProcessResult r =
          Cli(WithPassword({command, "--encoding", c.name, "-i", Path("plain"), "-o", Path("out")}));
      EXPECT_EQ(r.status, 2) << command << " " << c.name << ": " << r.err;
      EXPECT_EQ(r.err.rfind("memocrypt-cli: --encoding: the code-page name \"", 0), 0u) << r.err;
      EXPECT_NE(r.err.find("cannot hold " + c.cannotHold + ":"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"plain"});
  // The empty name has its own message, so it is checked apart from the table.
  const ProcessResult empty = Cli(WithPassword({"encrypt", "--encoding", ""}), "text");
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.err.find("--encoding: must not be empty"), std::string::npos) << empty.err;
}

// RunCli captures standard output itself, so the full device can be put there only through
// SpawnCli; the test then has to read the messages and wait for the child on its own.
TEST_F(CliTest, FullStandardOutputFails) {
  const int full = open("/dev/full", O_WRONLY);
  const int null = open("/dev/null", O_RDONLY);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = SpawnCli(WithPassword({"encrypt"}), {{"MC_PASSWORD", kPassword}}, null, full, err[1]);
  // The parent's copy of the write end must go before the loop, since read reports the end of the
  // pipe only when no process holds that end open.
  close(err[1]);
  std::string message;
  char buffer[512];
  // Reads to the end of the pipe before waiting for the child. The other order could hang: a child
  // that fills the pipe would block on its write while the parent waits for it to exit.
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(WaitFor(pid), 1);
  EXPECT_NE(message.find("memocrypt-cli: cannot write standard output: No space left"), std::string::npos) << message;
  close(err[0]);
  close(full);
  close(null);
}

TEST_F(CliTest, AFailureLeavesTheOutputFileAsItWas) {
  Write("out", "keep me");
  Write("plain", Repeat("a line of text\n", 200000) + "then \xF0\x9F\x98\x80\n");  // fails past the first reads
  // A second name for the same file: comparing path strings would not show that -o plain-link is
  // the input, so the last case needs the tool to compare the files themselves.
  fs::create_hard_link(Path("plain"), Path("plain-link"));
  const std::string plain = Read("plain");
  struct Case {
    std::vector<std::string> args;
    const char* file;  // must be unchanged
  } cases[] = {
      {WithPassword({"encrypt", "--encoding", "CP949", "-i", Path("plain"), "-o", Path("out")}), "out"},
      {WithPassword({"encrypt", "--lines", "--encoding", "CP949", "-i", Path("plain"), "-o", Path("out")}), "out"},
      {{"encrypt", "--password-env", "MC_UNSET_VARIABLE", "-o", Path("out")}, "out"},
      {WithPassword({"encrypt", "-i", Path("plain"), "-o", Path("plain")}), "plain"},
      {WithPassword({"encrypt", "-i", Path("plain"), "-o", Path("plain-link")}), "plain"},
  };
  for (const Case& k : cases) {
    const ProcessResult r = Cli(k.args, "x");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Read("out"), "keep me");
    // Both files are checked after each case, so damage to the input shows up even where the case
    // is about the output.
    EXPECT_TRUE(Read("plain") == plain);
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"out", "plain", "plain-link"}));
  // And success replaces it, keeping its mode.
  fs::permissions(Path("out"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Cli(WithPassword({"encrypt", "-o", Path("out")}), "new").status, 0);
  EXPECT_EQ(Read("out"), WholeTextOutput("new", kPassword));
  // Mode 0640 was set just before the run. An output put in place as a new file would have its own
  // mode unless the old one is carried over.
  EXPECT_EQ(fs::status(Path("out")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// ---- the rest of the interface ----

TEST_F(CliTest, SelfTestPrintsOneLinePerAlgorithmWithItsPath) {
  // The provider names come from the core in this test process, which runs on the same processor
  // and with the same environment as the tool, so both should choose the same code paths.
  // Constructions built on another algorithm show that one's path: HMAC and HKDF show SHA-256's,
  // and ChaCha20-Poly1305 shows ChaCha20's.
  const ProcessResult r = Cli({"selftest"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("Rijndael: ok (") + TMC_rijndael::Provider() + ")\nRC4: ok (portable)\nSHA1: ok (" +
                       TMC_sha1::Provider() + ")\nSHA256: ok (" + TMC_sha256::Provider() + ")\nChaCha20: ok (" +
                       ChaCha20Provider() + ")\nPoly1305: ok (" + Poly1305::Provider() + ")\nChaCha20-Poly1305: ok (" +
                       ChaCha20Provider() + ")\nHMAC-SHA-256: ok (" + TMC_sha256::Provider() +
                       ")\nHKDF-SHA-256: ok (" + TMC_sha256::Provider() + ")\nscrypt: ok (" + ScryptProvider() +
                       ")\n");

  // Forcing the portable paths makes the output the same on any machine, so here it can be
  // compared with a fixed text.
  ProcessSpec portable;
  portable.args = {"selftest"};
  portable.env["MEMOCRYPT_CPU"] = "portable";
  EXPECT_EQ(RunCli(portable).out,
            "Rijndael: ok (portable)\nRC4: ok (portable)\nSHA1: ok (portable)\nSHA256: ok (portable)\n"
            "ChaCha20: ok (portable)\nPoly1305: ok (portable)\nChaCha20-Poly1305: ok (portable)\n"
            "HMAC-SHA-256: ok (portable)\nHKDF-SHA-256: ok (portable)\nscrypt: ok (portable)\n");
}

// The start-up check stops every command that uses the core, before it reads or
// writes anything; help and version need no crypto and still answer.
TEST_F(CliTest, StartUpCheckFailureStopsTheCommandsButNotHelp) {
  const std::vector<std::string> commands[] = {WithPassword({"encrypt", "-o", Path("out")}), {"selftest"}};
  for (const std::vector<std::string>& args : commands) {
    ProcessSpec launch;
    launch.args = args;
    launch.input = "some text";
    // The first entry is a known feature and the second is not, so the message must name "avx3":
    // the whole list is checked, not just its start.
    launch.env = {{"MC_PASSWORD", kPassword}, {"MEMOCRYPT_CPU", "-vaes,-avx3"}};
    const ProcessResult r = RunCli(launch);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("memocrypt-cli: MEMOCRYPT_CPU: unknown feature \"avx3\"", 0), 0u) << r.err;
  }
  // The encrypt case named an output file, so an empty folder shows that it was stopped before
  // creating it.
  EXPECT_TRUE(Files().empty());
  // These run with the same bad value that stopped the commands above, so a user can still reach
  // the help while the setting is wrong.
  for (const char* quick : {"--help", "--version"}) {
    ProcessSpec launch;
    launch.args = {quick};
    launch.env["MEMOCRYPT_CPU"] = "-vaes,-avx3";
    EXPECT_EQ(RunCli(launch).status, 0) << quick;
  }
}

TEST_F(CliTest, HelpSaysThePasswordIsNeverAnArgument) {
  for (const char* command : {"encrypt", "decrypt"}) {
    const ProcessResult r = Cli({command, "--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--password-file", "--password-env", "--password-fd", "--encoding", "--lines"})
      EXPECT_NE(r.out.find(option), std::string::npos) << option;
    EXPECT_NE(r.out.find("never goes on the command line"), std::string::npos);
  }
  // Only the program's name and the space after it are compared, so the test need not change with
  // each version number.
  EXPECT_EQ(Cli({"--version"}).out.rfind("memocrypt-cli ", 0), 0u);
}

}  // namespace
