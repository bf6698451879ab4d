// memocrypt-cli telling damaged, wrapped and wrongly keyed cipher texts from valid
// ones: status, message, and nothing written; --lenient and --binary; the warnings,
// the help, and line mode as a filter.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/cli/expected.h"
#include "formats/lines.h"
#include "crypto/algorithms/mcrijndael.h"
#include "tests/cli/process.h"
#include "formats/textcheck.h"
#include "tests/support/readings.h"
#include "tests/support/testutil.h"
#include "formats/wholetext.h"

namespace {

const std::string kPassword = "correct horse";
const std::string kText = "First line of the note.\r\nSecond line, 두 번째 줄.\r\nThird and last line.\r\n";

std::string WholeText(const std::string& text, const std::string& password = kPassword) {
  TMC_rijndael cipher;
  return EncryptWholeText(cipher, text, password);
}

// The window's decoding: the lenient one-shot command.
std::string WindowDecrypt(const std::string& cipherText) {
  TMC_rijndael cipher;
  return DecryptWholeText(cipher, cipherText, kPassword);
}

std::string CipherLines(const std::vector<std::string>& lines, const std::string& password = kPassword) {
  LineCipher cipher(password);
  std::string out;
  for (const std::string& line : lines) out += cipher.EncryptLine(line) + "\n";
  return out;
}

class CliChecks : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  void Write(const std::string& name, const std::string& bytes) const { folder_.Write(name, bytes); }
  std::string Read(const std::string& name) const { return folder_.Read(name); }

  static ProcessResult Cli(std::vector<std::string> args, const std::string& input,
                           const std::string& password = kPassword) {
    ProcessSpec launch;
    launch.args = std::move(args);
    launch.input = input;
    if (password.empty()) {
      // An empty password is an empty line: a variable that is empty is refused.
      launch.args.insert(launch.args.end(), {"--password-fd", "3"});
      launch.fds[3] = "\n";
    } else {
      launch.args.insert(launch.args.end(), {"--password-env", "MC_PASSWORD"});
      launch.env["MC_PASSWORD"] = password;
    }
    return RunCli(launch);
  }

  TempFolder folder_;
};

TEST_F(CliChecks, WrappedAndIndentedCipherTextsDecryptRight) {
  const std::string c = WholeText(kText);
  const std::string lines = CipherLines({"one", "two"});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input, expected;
  } cases[] = {
      {"76 columns, LF", {"decrypt"}, Wrap(c, 76, "", "\n"), kText},
      {"76 columns, CR LF", {"decrypt"}, Wrap(c, 76, "", "\r\n"), kText},
      {"quoted with spaces and tabs", {"decrypt"}, Wrap(c, 20, " \t", "\n") + "\n\n", kText},
      {"padding lost", {"decrypt"}, c.substr(0, c.find('=')), kText},
      {"lines with spaces and CR at their ends", {"decrypt", "--lines"}, " " + lines.substr(0, 4) + "\t\r\n" + lines.substr(5),
       "one\ntwo\n"},
  };
  for (const Case& k : cases) {
    const ProcessResult r = Cli(k.args, k.input);
    EXPECT_EQ(r.status, 0) << k.name << ": " << r.err;
    EXPECT_EQ(r.out, k.expected) << k.name;
  }
}

// Each fault: status 1, the input and the place named, nothing on standard output, the
// -o file as it was.
TEST_F(CliChecks, DamagedCipherTextsFailAndWriteNothing) {
  const std::string c = WholeText(kText);
  const std::string lines = CipherLines({"one", "two", "three"});
  const std::string line2 = lines.substr(lines.find('\n') + 1);
  struct Case {
    const char* name;
    bool lines;
    std::string input, message;
  } cases[] = {
      {"not base64", false, "not base64!!\n", "cannot decrypt standard input: line 1, column 11: '!' is not"},
      {"URL-safe alphabet", false, c.substr(0, 10) + "-" + c.substr(11), "line 1, column 11: '-' is not a Base64 character"},
      {"wrapped, bad byte on line 2", false, Wrap(c, 40, "", "\n").insert(45, "\xc3\xa9"), "line 2, column 5: byte 0xC3"},
      {"two texts run together", false, WholeText("ab") + WholeText("cd"), "line 1, column 4: \"=\" before the end"},
      {"one character over", false, WholeText("abcdef") + "Q", "one character past a whole group of four"},
      {"bad line", true, lines.substr(0, lines.find('\n') + 1) + "!" + line2, "line 2, column 1: '!' is not"},
      {"line one over", true, CipherLines({"one", "two"}).insert(8, "Q"), "line 2, column 5: the Base64 text ends one character past"},
  };
  for (const Case& k : cases) {
    Write("out", "keep me");
    std::vector<std::string> args{"decrypt", "-o", Path("out")};
    if (k.lines) args.push_back("--lines");
    const ProcessResult r = Cli(args, k.input);
    EXPECT_EQ(r.status, 1) << k.name;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << k.name << ": " << r.err;
    EXPECT_EQ(Read("out"), "keep me") << k.name;

    args.resize(1);
    if (k.lines) args.push_back("--lines");
    const ProcessResult toStdout = Cli(args, k.input);
    EXPECT_EQ(toStdout.status, 1) << k.name;
    // Line mode writes a line out only before it waits for more input, and these
    // inputs come in one piece.
    EXPECT_EQ(toStdout.out, "") << k.name;
  }
}

TEST_F(CliChecks, LenientReadsDamagedTextsExactlyAsTheWindow) {
  const std::string c = WholeText(kText);
  const std::string damaged[] = {
      "not base64!!",
      c.substr(0, 30) + "*" + c.substr(31),
      c.substr(0, 8) + "==" + c.substr(10),
      c + "QQ",
      WholeText("ab") + WholeText("cd"),
      // Wrapped: the window leaves the line breaks out, and so does --lenient.
      Wrap(c, 76, "", "\r\n"),
      Wrap(c.substr(0, 30) + "*" + c.substr(31), 64, "", "\n"),
  };
  for (const std::string& text : damaged) {
    // One LF ends the tool's input, as the encrypt command writes it.
    const ProcessResult r = Cli({"decrypt", "--lenient", "--binary"}, text + "\n");
    EXPECT_EQ(r.status, 0) << text << ": " << r.err;
    EXPECT_TRUE(r.out == WindowDecrypt(text)) << text;
  }
  // Valid input reads the same either way, wrapped or not.
  EXPECT_EQ(Cli({"decrypt", "--lenient"}, c + "\n").out, kText);
  EXPECT_EQ(WindowDecrypt(Wrap(c, 76, "", "\r\n")), kText);
}

// Wrong passwords, both formats, with and without a code page: status 1, the message,
// nothing on standard output, even past the tool's 1 MiB output buffer.
TEST_F(CliChecks, WrongPasswordFailsAndWritesNothing) {
  const std::string big = [] {
    std::string s;
    while (s.size() < (3u << 20)) s += "A long text that fills several reads and buffers.\n";
    return s;
  }();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string cipherText, codePage;
  } cases[] = {
      {"whole", {"decrypt"}, WholeText(kText), "UTF-8"},
      {"whole, 3 MiB", {"decrypt"}, WholeText(big), "UTF-8"},
      {"whole, CP949", {"decrypt", "--encoding", "CP949"}, WholeText(ToCp949(kText)), "CP949"},
      {"lines", {"decrypt", "--lines"}, CipherLines({"first", "second"}), "UTF-8"},
      {"lines, CP949", {"decrypt", "--lines", "--encoding", "CP949"}, CipherLines({ToCp949("첫째"), "b"}), "CP949"},
  };
  for (const Case& k : cases) {
    const ProcessResult right = Cli(k.args, k.cipherText);
    EXPECT_EQ(right.status, 0) << k.name << ": " << right.err;
    for (const char* wrong : {"correct hose", ""}) {
      const ProcessResult r = Cli(k.args, k.cipherText, wrong);
      EXPECT_EQ(r.status, 1) << k.name;
      EXPECT_EQ(r.out.size(), 0u) << k.name;
      EXPECT_EQ(r.err.rfind("memocrypt-cli: the decrypted text of standard input is not " + k.codePage + " text: line ", 0),
                0u)
          << k.name << ": " << r.err;
      EXPECT_NE(r.err.find("; the password may be wrong\n"), std::string::npos) << k.name << ": " << r.err;
    }
  }
}

// The table of readings (tests/support/readings.h), whole text and line by line: the
// text, or the message that names the option that reads it, or the warning that it may
// be UTF-8.
TEST_F(CliChecks, ReadingsNameTheOptionThatReadsTheText) {
  for (const ReadingCase& k : kReadingCases) {
    const bool cp949Text = std::string(k.textCodePage) == "CP949";
    auto inTextCodePage = [&](const std::string& s) { return cp949Text ? ToCp949(s) : s; };
    const std::string password = inTextCodePage(k.password);
    const std::string line = std::string(k.text).substr(0, std::string(k.text).find('\r'));
    const std::string option = std::string(k.otherReads) == "UTF-8" ? "leave out --encoding"
                                                                    : "add --encoding " + std::string(k.otherReads);
    const std::string readsAs = std::string("it reads as ") + k.otherReads + " text" +
                                (k.otherPassword ? std::string(" with the password taken as ") + k.otherReads : "") +
                                ": " + option + "\n";
    for (const bool lines : {false, true}) {
      const std::string name = std::string(k.name) + (lines ? ", lines" : "");
      std::vector<std::string> args{"decrypt"};
      if (lines) args.push_back("--lines");
      if (std::string(k.readAs) != "UTF-8") args.insert(args.end(), {"--encoding", k.readAs});
      const std::string input =
          lines ? CipherLines({inTextCodePage(line)}, password) : WholeText(inTextCodePage(k.text), password);
      const ProcessResult r = Cli(args, input, k.password);
      if (k.fails) {
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(r.err.rfind(std::string("memocrypt-cli: the decrypted text of standard input is not ") + k.readAs +
                                  " text: line 1 holds ",
                              0),
                  0u)
            << name << ": " << r.err;
        EXPECT_TRUE(r.err.ends_with("; " + readsAs)) << name << ": " << r.err;
      } else if (*k.otherReads != '\0') {
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.err, std::string("memocrypt-cli: warning: the decrypted text of standard input is also valid ") +
                             k.otherReads + " and may be " + k.otherReads + "; " + readsAs)
            << name;
      } else {
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.out, lines ? line + "\n" : std::string(k.text)) << name;
      }
    }
  }
  // Bytes that are text in neither code page name neither.
  const ProcessResult wrong = Cli({"decrypt"}, WholeText(std::string("\x01\x80\x81", 3)));
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "memocrypt-cli: the decrypted text of standard input is not UTF-8 text: line 1 holds a start of "
                       "heading (U+0001); the password may be wrong\n");
}

// Past the first MiB, the other reading is tried on the start alone, and says so.
TEST_F(CliChecks, AHugeInputIsTriedOnItsStart) {
  std::string korean;
  while (korean.size() < (3u << 20)) korean += "회의는 아홉 시에 시작합니다.\r\n";
  Write("in", WholeText(ToCp949(korean), ToCp949(kHangulPassword)));
  const ProcessResult r = Cli({"decrypt", "-i", Path("in")}, "", kHangulPassword);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with("; its start reads as CP949 text with the password taken as CP949: add --encoding CP949 "
                              "(the rest was not tried)\n"))
      << r.err;
}

// A control character texts rarely hold, in a text that is otherwise text: named, with
// --binary, which writes it (under --encoding converted all the same).
TEST_F(CliChecks, ControlCharactersAreNamedWithTheWayToReadThem) {
  const std::string utf8 = std::string("page one\f\npage two\0\n", 19);
  const ProcessResult refused = Cli({"decrypt"}, WholeText(utf8));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "memocrypt-cli: the decrypted text of standard input is not UTF-8 text: line 2 holds a null "
                         "character (U+0000); the password may be wrong, or the text holds it: --binary writes the "
                         "text as it is\n");
  EXPECT_TRUE(Cli({"decrypt", "--binary"}, WholeText(utf8)).out == utf8);
  const std::string korean = std::string("첫 쪽\f둘째 쪽\0\n", 20);
  const std::string koreanLine = korean.substr(0, korean.size() - 1);
  for (const bool lines : {false, true}) {
    std::vector<std::string> args{"decrypt", "--binary", "--encoding", "CP949"};
    if (lines) args.push_back("--lines");
    const std::string cipherText = lines ? CipherLines({ToCp949(koreanLine)}) : WholeText(ToCp949(korean));
    const ProcessResult r = Cli(args, cipherText);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == (lines ? koreanLine + "\n" : korean)) << lines;
    // Bytes that are no CP949 still stop the conversion.
    const ProcessResult bad = Cli(args, lines ? CipherLines({"a\xff"}) : WholeText("a\xff"));
    EXPECT_EQ(bad.status, 1) << lines;
    EXPECT_NE(bad.err.find("is not CP949 text: line 1 holds a byte 0xFF that is not CP949"), std::string::npos) << bad.err;
  }
}

TEST_F(CliChecks, BinaryRoundTripsAnyBytes) {
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7919 + i / 251) & 0xFF);
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{1000}, bytes.size()}) {
    const std::string part = bytes.substr(0, n);
    const ProcessResult r = Cli({"decrypt", "--binary"}, WholeText(part) + "\n");
    EXPECT_EQ(r.status, 0) << n << ": " << r.err;
    EXPECT_TRUE(r.out == part) << n;
  }
  // Line by line too, so that stored lines holding control characters stay readable.
  LineCipher cipher(kPassword);
  const std::string line = std::string("page\fbreak\0", 11);
  const ProcessResult lines = Cli({"decrypt", "--lines", "--binary"}, cipher.EncryptLine(line) + "\n");
  EXPECT_EQ(lines.status, 0) << lines.err;
  EXPECT_TRUE(lines.out == line + "\n");
  EXPECT_EQ(Cli({"encrypt", "--binary"}, "").status, 2);
}

TEST_F(CliChecks, EmptyPasswordWarnsWhenEncryptingOnly) {
  const std::string warning = "memocrypt-cli: warning: the password is empty";
  for (const bool quiet : {false, true}) {
    for (const bool lines : {false, true}) {
      std::vector<std::string> args{"encrypt"};
      if (quiet) args.push_back("-q");
      if (lines) args.push_back("--lines");
      const ProcessResult r = Cli(args, "text\n", "");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err.rfind(warning, 0), 0u) << r.err;
      // Texts made with an empty password decrypt in silence.
      args[0] = "decrypt";
      const ProcessResult back = Cli(args, r.out, "");
      EXPECT_EQ(back.status, 0) << back.err;
      EXPECT_EQ(back.err, "");
      EXPECT_EQ(back.out, "text\n");
    }
  }
  EXPECT_EQ(Cli({"encrypt"}, "text").err, "");
}

// As a filter, encryption gives each line while the input is still open; decryption
// gives nothing until the whole input has passed its checks, so that a fault further
// on leaves nothing written.
TEST_F(CliChecks, LineModeFromAPipeEncryptsEachLineAtOnceAndDecryptsAtTheEnd) {
  const std::string cipherLines = CipherLines({"alpha", "beta"});
  const std::size_t firstEnd = cipherLines.find('\n') + 1;
  struct Case {
    std::vector<std::string> args;
    std::string first, second;
    std::string afterFirst;  // what comes out while the input is open
    std::string all;
  } cases[] = {
      {{"encrypt", "--lines"}, "alpha\n", "beta\n", cipherLines.substr(0, firstEnd), cipherLines},
      {{"decrypt", "--lines"}, cipherLines.substr(0, firstEnd), cipherLines.substr(firstEnd), "", "alpha\nbeta\n"},
  };
  for (const Case& k : cases) {
    int in[2], out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    std::vector<std::string> args = k.args;
    args.insert(args.end(), {"--password-env", "MC_PASSWORD"});
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = SpawnCli(args, {{"MC_PASSWORD", kPassword}}, in[0], out[1], null);
    close(in[0]);
    close(out[1]);
    ASSERT_EQ(write(in[1], k.first.data(), k.first.size()), static_cast<ssize_t>(k.first.size()));
    std::string got;
    char buffer[256];
    // A line, or for decryption a while of nothing: a line would come in milliseconds.
    for (pollfd p{out[0], POLLIN, 0}; got.find('\n') == std::string::npos && poll(&p, 1, k.afterFirst.empty() ? 300 : 10000) == 1;) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, k.afterFirst);
    ASSERT_EQ(write(in[1], k.second.data(), k.second.size()), static_cast<ssize_t>(k.second.size()));
    close(in[1]);
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(got, k.all);
    EXPECT_EQ(WaitFor(pid), 0);
    close(out[0]);
    close(null);
  }
}

// A wrong password on a text that trickles in (a byte every 50 ms): the fault is known
// from the first piece, and the message must come then, not when the input ends.
TEST_F(CliChecks, AFaultIsReportedWhileATricklingPipeIsStillOpen) {
  std::string plain;
  for (int i = 0; plain.size() < 3000; ++i) plain += "line " + std::to_string(i) + " of a text\n";
  const std::string wrong = WholeText(plain, "another password");
  const std::string lines = CipherLines({"first line of a text", "second", "third", "fourth", "fifth"},
                                        "another password");
  for (const bool byLines : {false, true}) {
    const std::string& input = byLines ? lines : wrong;
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    std::vector<std::string> args{"decrypt", "--password-env", "MC_PASSWORD"};
    if (byLines) args.push_back("--lines");
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = SpawnCli(args, {{"MC_PASSWORD", kPassword}}, in[0], null, null);
    close(in[0]);
    close(null);
    signal(SIGPIPE, SIG_IGN);
    // The first line whole, then the rest a byte at a time until the tool has gone.
    std::size_t sent = byLines ? input.find('\n') + 1 : 200;
    ASSERT_EQ(write(in[1], input.data(), sent), static_cast<ssize_t>(sent));
    while (sent < input.size() && write(in[1], input.data() + sent, 1) == 1) {
      ++sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close(in[1]);
    EXPECT_EQ(WaitFor(pid), 1) << (byLines ? "lines" : "whole text");
    EXPECT_LT(sent, input.size()) << (byLines ? "lines" : "whole text") << ": the tool read the input to its end";
  }
}

TEST_F(CliChecks, UnknownSubcommandAndHelpLayout) {
  ProcessSpec launch;
  launch.args = {"foo"};
  ProcessResult r = RunCli(launch);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("memocrypt-cli: unknown subcommand 'foo'", 0), 0u) << r.err;

  for (const char* command : {"encrypt", "decrypt"}) {
    launch.args = {command, "--help"};
    r = RunCli(launch);
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << command << ": " << line;
    // Every option stands whole at the start of its line.
    for (const char* option : {"  --password-file FILE ", "  --password-fd N ", "  --encoding NAME ", "  -o,--out FILE "})
      EXPECT_NE(r.out.find(std::string("\n") + option), std::string::npos) << command << ": " << option;
  }
  for (const char* option : {"  --lenient ", "  --binary "}) EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

}  // namespace

namespace {

// A text of many good lines, then a last line of its own.
std::string AfterGoodLines(const std::string& last) {
  std::string text;
  for (int i = 1; i <= 28000; ++i) text += "줄 " + std::to_string(i) + " 기록\n";
  return text + last;
}

}  // namespace

// Evidence decides what is said. A fault after many good lines is in the text, not the
// password; a control character in a text that is otherwise text (a C1 one included)
// gets --binary, not another code page; a short text leaves a wrong password possible.
TEST_F(CliChecks, WhatIsSaidFollowsFromTheEvidence) {
  struct Case {
    const char* name;
    std::string text;
    std::string password;      // the one it was encrypted under, as bytes
    const char* advice;        // the end of the message
  } cases[] = {
      {"CP949 after 28,000 UTF-8 lines", AfterGoodLines(ToCp949("회의는 아홉 시에 시작합니다.\n")), kPassword,
       "; the text before it is UTF-8 text, so the password is right, and from line 28001 on it reads as CP949: the "
       "text joins two code pages; --binary writes the text as it is\n"},
      {"a bad byte after 28,000 lines", AfterGoodLines("bad \xff byte\n"), kPassword,
       "; the text before it is UTF-8 text, so the password is right: the text is damaged there; --binary writes "
       "the text as it is\n"},
      {"a control after 28,000 lines", AfterGoodLines("a \x01 here\n"), kPassword,
       "; the text before it is UTF-8 text, so the password is right: the text holds that character; --binary "
       "writes the text as it is\n"},
      {"a C1 control", "changelog \xc2\x81 entry\n", kPassword,
       "; the password may be wrong, or the text holds it: --binary writes the text as it is\n"},
      {"two CP949 syllables under a Hangul password", ToCp949("안녕"), ToCp949(kHangulPassword),
       "; the password may be wrong, or it is CP949 text with the password taken as CP949: add --encoding CP949\n"},
  };
  for (const Case& k : cases) {
    for (const bool lines : {false, true}) {
      const std::string name = std::string(k.name) + (lines ? ", lines" : "");
      std::vector<std::string> args{"decrypt", "-q"};
      if (lines) args.push_back("--lines");
      std::vector<std::string> textLines;
      for (std::size_t at = 0; at < k.text.size();) {
        const std::size_t end = std::min(k.text.find('\n', at), k.text.size());
        textLines.push_back(k.text.substr(at, end - at));
        at = end + 1;
      }
      const std::string password = k.password == kPassword ? kPassword : std::string(kHangulPassword);
      const ProcessResult r = Cli(args, lines ? CipherLines(textLines, k.password) : WholeText(k.text, k.password), password);
      EXPECT_EQ(r.status, 1) << name;
      EXPECT_TRUE(r.err.ends_with(k.advice)) << name << ": " << r.err;
    }
  }
}

// decrypt --lines checks the lines of each read at once, and names the first fault as
// the check of each line alone does: at the first line, at the last whole line of the
// first read and the first of the second, in the line the reads cut, in a character cut
// at a line's end, in CP949 too.
TEST_F(CliChecks, LineFaultsAreNamedAsLineByLine) {
  // Lines of 47 bytes are cipher lines of 65 with their LF: the first read of 256 KiB
  // ends inside line 4033.
  constexpr std::size_t kLength = 47;
  auto filler = [](std::size_t n) {
    std::string line = "line " + std::to_string(n) + " \xea\xb8\xb0\xeb\xa1\x9d ";
    return line + std::string(kLength - line.size(), '.');
  };
  const struct {
    const char* name;
    std::size_t line;
    std::string bytes;  // the end of the line with the fault
    const char* codePage;
    const char* advice;  // what the message says after the finding
  } cases[] = {
      {"first line", 1, "\xff", "UTF-8", "the password may be wrong"},
      {"last whole line of a read", 4032, "\x01", "UTF-8", "so the password is right"},
      {"line across two reads", 4033, "\xe2\x82", "UTF-8", "so the password is right"},
      {"first line of the second read", 4034, std::string("\0", 1), "UTF-8", "so the password is right"},
      {"character cut at a line's end", 2000, "\xe2\x82", "UTF-8", "so the password is right"},
      {"line feed inside a line", 3000, "a\nb", "UTF-8", "so the password is right"},
      {"CP949 from the last line of a read", 4032, ToCp949("\xed\x9a\x8c\xec\x9d\x98"), "UTF-8", "reads as CP949"},
      {"CP949 pair cut at a line's end", 4032, "\xbe\xc8\xbe", "CP949", "so the password is right"},
      {"CP949 first line", 1, "\x80", "CP949", "the password may be wrong"},
      {"CP949 line across two reads", 4033, "\x01\xbe\xc8", "CP949", "so the password is right"},
  };
  for (const auto& k : cases) {
    std::vector<std::string> lines;
    for (std::size_t n = 1; n <= 6000; ++n) lines.push_back(filler(n));
    lines[k.line - 1] = std::string(kLength - k.bytes.size(), 'a') + k.bytes;
    // What the check of each line alone finds.
    TextCheck alone(k.codePage, TextCheck::Shape::OneLine);
    for (std::size_t n = 0; n < lines.size() && alone.Ok(); ++n) alone.CheckLine(n + 1, lines[n]);
    ASSERT_EQ(alone.Result().line, k.line) << k.name;
    Write("in", CipherLines(lines));
    std::vector<std::string> args{"decrypt", "--lines", "-q", "-i", Path("in")};
    if (std::string(k.codePage) != "UTF-8") args.insert(args.end(), {"--encoding", k.codePage});
    const ProcessResult r = Cli(args, "");
    EXPECT_EQ(r.status, 1) << k.name;
    EXPECT_TRUE(r.out.empty()) << k.name;
    const std::string finding = TextCheckFinding(alone.Result(), k.codePage);
    const std::size_t at = r.err.find(": " + finding + "; ");
    EXPECT_NE(at, std::string::npos) << k.name << ": " << r.err << " (" << finding << ")";
    EXPECT_NE(r.err.find(k.advice, at), std::string::npos) << k.name << ": " << r.err;
  }
}

// Under --encoding CP949 a text that is UTF-8 past its first MiB is still said to be
// valid UTF-8: the whole text is checked.
TEST_F(CliChecks, AlsoValidUtf8HoldsForTheWholeText) {
  const std::string text = std::string(2 << 20, 'a') + "café\n";
  for (const bool lines : {false, true}) {
    std::vector<std::string> args{"decrypt", "-q", "--encoding", "CP949"};
    if (lines) args.push_back("--lines");
    Write("in", lines ? CipherLines({text.substr(0, 1 << 20), text.substr(1 << 20, text.size() - (1 << 20) - 1)})
                      : WholeText(text));
    args.insert(args.end(), {"-i", Path("in")});
    const ProcessResult r = Cli(args, "");
    EXPECT_EQ(r.status, 0) << lines;
    EXPECT_EQ(r.err, "memocrypt-cli: warning: the decrypted text of '" + Path("in") + "'" +
                         " is also valid UTF-8 and may be UTF-8; it reads as UTF-8 text: leave out --encoding\n")
        << lines;
  }
  // Many short lines, checked as UTF-8 too a read at a time: past an early line with an
  // accent, the last line (in a later read) decides.
  std::vector<std::string> lines(30000, "a line");
  lines[100] = "caf\xc3\xa9";
  for (const bool utf8 : {true, false}) {
    lines.back() = utf8 ? "caf\xc3\xa9" : ToCp949("\xed\x9a\x8c\xec\x9d\x98");
    Write("in", CipherLines(lines));
    const ProcessResult r = Cli({"decrypt", "-q", "--encoding", "CP949", "--lines", "-i", Path("in")}, "");
    EXPECT_EQ(r.status, 0) << utf8;
    EXPECT_EQ(r.err.find("is also valid UTF-8") != std::string::npos, utf8) << r.err;
  }
}

// Encrypting runs the same check, and says before any output what the input is and
// what decrypts it again; a CP949 file given with --encoding CP949 is told to leave it out.
TEST_F(CliChecks, EncryptingSaysWhatTheInputIs) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
    const char* err;
  } cases[] = {
      {"Latin-1", {"encrypt"}, "caf\xe9 cr\xe8me\n", 0,
       "memocrypt-cli: warning: standard input is not UTF-8 text: line 1 holds a byte 0xE9 that is not UTF-8; its "
       "bytes are encrypted as they are, and decrypting them needs --binary\n"},
      {"CP949", {"encrypt"}, ToCp949("회의는 아홉 시에.\n"), 0,
       "memocrypt-cli: warning: standard input is not UTF-8 text: line 1 holds a byte 0xC0 that is not UTF-8; it "
       "reads as CP949 text: its bytes are encrypted as they are, and decrypting them needs --encoding CP949\n"},
      {"CP949, lines", {"encrypt", "--lines"}, "first\n" + ToCp949("회의는 아홉 시에.\n"), 0,
       "memocrypt-cli: warning: standard input is not UTF-8 text: line 2 holds a byte 0xC0 that is not UTF-8; it "
       "reads as CP949 text: its bytes are encrypted as they are, and decrypting them needs --encoding CP949\n"},
      {"a null character", {"encrypt"}, std::string("a\0b\n", 4), 0,
       "memocrypt-cli: warning: standard input is not UTF-8 text: line 1 holds a null character (U+0000); its bytes "
       "are encrypted as they are, and decrypting them needs --binary\n"},
      {"CP949 with --encoding CP949", {"encrypt", "--encoding", "CP949"}, ToCp949("회의는 아홉 시에.\n"), 1,
       "memocrypt-cli: cannot encrypt standard input: line 1 is not valid UTF-8, and the text reads as CP949 "
       "already: leave out --encoding to encrypt its bytes as they are\n"},
  };
  for (const Case& k : cases) {
    const ProcessResult r = Cli(k.args, k.input);
    EXPECT_EQ(r.status, k.status) << k.name;
    EXPECT_EQ(r.err, k.err) << k.name;
    if (k.status != 0) continue;
    // And the option named decrypts it again.
    std::vector<std::string> back{"decrypt"};
    if (k.args.size() > 1) back.push_back("--lines");
    back.push_back(std::string(k.err).find("--encoding CP949") != std::string::npos ? "--encoding" : "--binary");
    if (back.back() == "--encoding") back.push_back("CP949");
    const ProcessResult again = Cli(back, r.out);
    EXPECT_EQ(again.status, 0) << k.name << ": " << again.err;
    const std::string utf8 = k.input.substr(0, k.input.find('\n') + 1) == "first\n" ? "first\n회의는 아홉 시에.\n"
                                                                                   : "회의는 아홉 시에.\n";
    EXPECT_EQ(again.out, back.back() == "CP949" ? utf8 : k.input) << k.name;
  }
}
