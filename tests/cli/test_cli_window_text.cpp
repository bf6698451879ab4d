// What a text from the window has that a file may not: CR LF line ends (--crlf), and a
// byte-order mark that an editor put before the cipher text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/lines.h"
#include "tests/cli/expected.h"
#include "tests/cli/process.h"

namespace {

const std::string kPassword = "pass word";
const std::string kMark = "\xEF\xBB\xBF";

ProcessResult Cli(std::vector<std::string> args, const std::string& input) {
  ProcessSpec launch;
  launch.args = std::move(args);
  launch.args.insert(launch.args.end(), {"--password-env", "MC_PASSWORD", "-q"});
  launch.input = input;
  launch.env["MC_PASSWORD"] = kPassword;
  return RunCli(launch);
}

// The window's whole text for a text with LF line ends: its lines joined by CR LF.
std::string WithCrlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Short lines whose line ends fall at every place of the tool's reads and pieces (a
// period of 4, and of 5 with CR LF, which no power of two divides), after a long run
// that fills the first reads whole, and a last line without a line end.
std::string LongText() {
  std::string text(300 * 1024, 'x');
  for (int i = 0; i < 200000; ++i) text += "abc\n";
  for (int i = 0; i < 2000; ++i) text += std::string(i % 97, 'c') + "\n\n";
  return text + "last";
}

TEST(CliWindowText, EncryptCrlfGivesTheWindowsCipherTextAndDecryptCrlfGivesTheFileBack) {
  const std::string kTexts[] = {"", "one line", "first\nsecond\n", "\n\nx\n", "한글\n줄\n", LongText()};
  for (const std::string& text : kTexts) {
    const std::string window = WholeTextOutput(WithCrlf(text), kPassword);
    const ProcessResult encrypted = Cli({"encrypt", "--crlf"}, text);
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    EXPECT_TRUE(encrypted.out == window) << text.size() << " bytes";
    // A CR LF already there stays one line end.
    EXPECT_TRUE(Cli({"encrypt", "--crlf"}, WithCrlf(text)).out == window) << text.size() << " bytes";
    // Through the code-page conversion too.
    EXPECT_TRUE(Cli({"encrypt", "--crlf", "--encoding", "UTF-8"}, text).out == window) << text.size() << " bytes";

    const ProcessResult decrypted = Cli({"decrypt", "--crlf"}, window);
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_TRUE(decrypted.out == text) << text.size() << " bytes";
    EXPECT_TRUE(Cli({"decrypt"}, window).out == WithCrlf(text)) << "without --crlf the bytes stay";
  }
}

// Lines are read without their line ends, so encrypting changes nothing; decrypting,
// a line that decrypts to text ending in CR ends in LF alone.
TEST(CliWindowText, CrlfWithLinesChangesOnlyTheDecryptedLineEnds) {
  const std::string text = "first\r\nsecond\nthird";
  EXPECT_EQ(Cli({"encrypt", "--lines", "--crlf"}, text).out, Cli({"encrypt", "--lines"}, text).out);

  LineCipher cipher(kPassword);
  const std::string first = cipher.EncryptLine("ends in CR\r");  // in this order: a run's lines depend on it
  const std::string lines = first + "\n" + cipher.EncryptLine("a\rb") + "\n";
  EXPECT_EQ(Cli({"decrypt", "--lines"}, lines).out, "ends in CR\r\na\rb\n");
  EXPECT_EQ(Cli({"decrypt", "--lines", "--crlf"}, lines).out, "ends in CR\na\rb\n");
}

// A cipher text saved by an editor that starts files with a byte-order mark reads as
// the text, strictly and leniently, in both formats; elsewhere the mark is refused.
TEST(CliWindowText, AByteOrderMarkBeforeTheCipherTextIsSkipped) {
  const std::string text = "Grüße\r\n안녕\r\n";
  const std::string whole = kMark + WholeTextOutput(text, kPassword);
  LineCipher cipher(kPassword);
  const std::string first = cipher.EncryptLine("Grüße");
  const std::string lines = kMark + first + "\n" + cipher.EncryptLine("안녕") + "\n";
  for (const bool lenient : {false, true}) {
    std::vector<std::string> args{"decrypt"};
    if (lenient) args.push_back("--lenient");
    const char* reading = lenient ? "lenient" : "strict";
    const ProcessResult r = Cli(args, whole);
    EXPECT_EQ(r.status, 0) << reading << ": " << r.err;
    EXPECT_EQ(r.out, text) << reading;
    args.push_back("--lines");
    const ProcessResult l = Cli(args, lines);
    EXPECT_EQ(l.status, 0) << reading << ": " << l.err;
    EXPECT_EQ(l.out, "Grüße\n안녕\n") << reading;
  }
  const ProcessResult late = Cli({"decrypt"}, "\n" + whole);
  EXPECT_EQ(late.status, 1);
  EXPECT_EQ(late.err, "memocrypt-cli: cannot decrypt standard input: line 2, column 1: byte 0xEF is not a Base64 character\n");
}

}  // namespace
