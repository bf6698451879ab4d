// Age texts through the tool: decrypt knows them by their first bytes and says each
// verdict as "cannot decrypt <name>: <verdict>", writing nothing of a text that fails;
// the options that mean nothing for them are refused; encrypt --age and reencrypt write
// texts that decrypt again, and reencrypt replaces -o only once the old text read well.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "formats/age/age.h"
#include "messages/catalogue.h"
#include "tests/cli/process.h"

namespace {

const std::string kPassphrase = "가나다 correct horse";
const std::string kOldPassword = "old password";

// An age text of plain made by the format itself, at the lowest work factor.
std::string AgeText(const std::string& plain, bool armored, const std::string& passphrase = kPassphrase) {
  AgeEncryptor encryptor(passphrase, {.workFactor = 10, .armored = armored, .progress = {}});
  std::string out;
  encryptor.Update(plain.data(), plain.size(), out);
  encryptor.Final(out);
  return out;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

std::string FileOf(const std::string& name) {
  std::ifstream in(std::string(AGE_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

ProcessResult Tool(std::vector<std::string> args, const std::string& input,
                  const std::map<std::string, std::string>& env = {{"PW", kPassphrase}}) {
  ProcessSpec launch;
  launch.args = std::move(args);
  launch.input = input;
  launch.env = env;
  return RunCli(launch);
}

std::string Error(const std::string& message) { return "memocrypt-cli: " + message + "\n"; }
std::string CannotDecrypt(Msg verdict, std::vector<MessageArg> args = {}) {
  return Error(Text(Language::English, Msg::CannotDecrypt,
                    {{"name", "standard input"}, {"problem", Text(Language::English, verdict, std::move(args))}}));
}

// Three chunks, so that a fault in the last comes after two chunks that read well.
std::string LongText() {
  std::string text;
  while (text.size() < 150 * 1024) text += "한 줄의 메모, a line of a memo\n";
  return text;
}

TEST(AgeDecrypt, ReadsBothFormsWithoutAnOptionAndWritesTheBytesAsTheyAre) {
  // No text check: bytes that are no text come out as they went in.
  const std::string plain = LongText() + std::string("\0\xff\r\n", 4);
  for (const bool armored : {true, false}) {
    const ProcessResult r = Tool({"decrypt", "--password-env", "PW"}, AgeText(plain, armored));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == plain) << armored;
  }
  // An age text of an empty text holds cipher text all the same: an -o file is
  // replaced, without the warning of an input that holds none.
  TempFolder folder;
  folder.Write("out", "old text\n");
  const ProcessResult r = Tool({"decrypt", "--password-env", "PW", "-o", folder.Path("out")}, AgeText("", true));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(folder.Read("out"), "");
}

// Each verdict of the format, through the tool: exit status 1, its own message, and
// nothing of the text on standard output (held back from the pipe).
TEST(AgeDecrypt, EachVerdictIsSaidAndWritesNothing) {
  const std::string plain = LongText();
  const std::string binary = AgeText(plain, false);
  const std::string armored = AgeText(plain, true);
  const std::size_t mac = binary.find("\n--- ") + 5;
  std::string altered = binary;
  altered[mac] = altered[mac] == 'A' ? 'B' : 'A';
  std::string lastChunk = binary;
  lastChunk[lastChunk.size() - 20] ^= 1;
  std::string armorLine = armored;
  armorLine[armored.find('\n', armored.find('\n') + 1) + 5] = '*';  // line 3
  const struct {
    const char* name;
    std::string input;
    std::string err;
    std::vector<std::string> extra = {};
  } cases[] = {
      {"wrong passphrase", binary, CannotDecrypt(Msg::AgeWrongPassphrase), {}},
      {"wrong passphrase, armored", armored, CannotDecrypt(Msg::AgeWrongPassphrase), {}},
      {"header altered", altered, CannotDecrypt(Msg::AgeHeaderAltered)},
      {"header damaged", Replaced(binary, "-> scrypt ", "-> scrypt  "), CannotDecrypt(Msg::AgeHeaderDamaged)},
      {"work factor too high", Replaced(binary, " 10\n", " 23\n"),
       CannotDecrypt(Msg::AgeWorkFactorTooHigh, {{"factor", "23"}, {"memory", "8 GiB"}})},
      {"last chunk damaged", lastChunk, CannotDecrypt(Msg::AgePayloadDamaged, {{"chunk", "3"}})},
      {"cut after a whole chunk", binary.substr(0, binary.size() - (plain.size() - 2 * 65536) - 16 - 16),
       CannotDecrypt(Msg::AgePayloadDamaged, {{"chunk", "2"}})},
      {"armor damaged", armorLine, CannotDecrypt(Msg::AgeArmorDamaged, {{"line", MessageArg::Grouped(3)}})},
      {"encrypted to a key", FileOf("to_a_key.age"), CannotDecrypt(Msg::AgeEncryptedToKey)},
      {"encrypted to a key, armored", FileOf("to_a_key_armored.age"), CannotDecrypt(Msg::AgeEncryptedToKey)},
      {"not an age text, asked as one", "SGVsbG8=\n", CannotDecrypt(Msg::AgeNotAgeText), {"--age"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"decrypt", "--password-env", "PW"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const bool wrong = std::string(c.name).starts_with("wrong");
    const ProcessResult r = Tool(args, c.input, {{"PW", wrong ? kPassphrase + "!" : kPassphrase}});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out.size(), 0u) << c.name;
  }
}

// A fault in the last chunk, after two that read well: an -o file stays as it was and
// a redirected file is cut back to where it stood.
TEST(AgeDecrypt, ALateFaultLeavesFilesAsTheyWere) {
  TempFolder folder;
  std::string text = AgeText(LongText(), false);
  text[text.size() - 20] ^= 1;
  folder.Write("in.age", text);
  folder.Write("out", "kept\n");
  const ProcessResult r = Tool({"decrypt", "--password-env", "PW", "-i", folder.Path("in.age"), "-o",
                               folder.Path("out")}, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(folder.Read("out"), "kept\n");
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"in.age", "out"}));

  const int in = open(folder.Path("in.age").c_str(), O_RDONLY);
  const int out = open(folder.Path("out").c_str(), O_WRONLY | O_APPEND);
  const int null = open("/dev/null", O_WRONLY);
  EXPECT_EQ(WaitFor(SpawnCli({"decrypt", "--password-env", "PW"}, {{"PW", kPassphrase}}, in, out, null)), 1);
  for (const int fd : {in, out, null}) close(fd);
  EXPECT_EQ(folder.Read("out"), "kept\n");
}

// Bad usage (exit status 2), before anything is written; each message says why.
TEST(AgeOptions, ThoseThatMeanNothingForAnAgeTextAreRefused) {
  const std::string armored = AgeText("text\n", true);
  const struct {
    std::vector<std::string> args;
    std::string input;
    Msg message;
  } cases[] = {
      {{"decrypt", "--lenient"}, armored, Msg::AgeRefusesLenient},
      {{"decrypt", "--encoding", "CP949"}, armored, Msg::AgeRefusesEncoding},
      {{"decrypt", "--crlf"}, AgeText("text\n", false), Msg::AgeRefusesCrlf},
      {{"decrypt", "--lines"}, armored, Msg::AgeRefusesLines},
      {{"decrypt", "--lines"}, AgeText("text\n", false), Msg::AgeRefusesLines},
      {{"encrypt", "--age", "--crlf"}, "text\n", Msg::AgeRefusesCrlf},
      {{"encrypt", "--age", "--encoding", "CP949"}, "text\n", Msg::AgeRefusesEncoding},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--password-env", "PW"});
    const ProcessResult r = Tool(args, c.input);
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_EQ(r.err, Error(Text(Language::English, c.message))) << args[1];
    EXPECT_EQ(r.out, "");
  }
  // The age options without --age, and work factors out of range.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--work-factor", "12"},
                                                                {"--no-armor"},
                                                                {"--age", "--work-factor", "9"},
                                                                {"--age", "--work-factor", "23"},
                                                                {"--age", "--work-factor", "018"}}) {
    std::vector<std::string> all{"encrypt", "--password-env", "PW"};
    all.insert(all.end(), args.begin(), args.end());
    const ProcessResult r = Tool(all, "text\n");
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_NE(r.err.find(args.size() == 1 || args[0] != "--age" ? "give --age too" : "must be from 10 to 22"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(AgeEncrypt, KeepsTheInputsBytesInBothForms) {
  const std::string plain = "CR LF\r\nand a lone CR\r" + std::string("\0\x80", 2);
  for (const bool armored : {true, false}) {
    std::vector<std::string> args{"encrypt", "--age", "--work-factor", "10", "--password-env", "PW"};
    if (!armored) args.push_back("--no-armor");
    const ProcessResult made = Tool(args, plain);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(DetectAge(made.out), armored ? AgeForm::Armored : AgeForm::Binary);
    AgeDecryptor decryptor(kPassphrase);
    std::string back;
    decryptor.Update(made.out.data(), made.out.size(), back);
    decryptor.Final(back);
    EXPECT_TRUE(back == plain);
  }
}

// A key derivation past half a second shows its progress on a terminal's standard
// error, and clears the line after; -q shows nothing.
TEST(AgeEncrypt, ASlowKeyDerivationShowsItsProgressOnATerminal) {
  TempFolder folder;
  folder.Write("plain", "text\n");
  for (const bool quiet : {false, true}) {
    std::vector<std::string> args{"encrypt", "--age", "--work-factor", "20", "--password-env", "PW",
                                  "-i", folder.Path("plain"), "-o", folder.Path("out.age")};
    if (quiet) args.push_back("-q");
    PtyChild child;
    SpawnOnPty(child, args, {{"PW", kPassphrase}});
    EXPECT_EQ(WaitFor(child.pid), 0);
    child.pid = -1;
    child.WaitFor("\x04", 200);  // drains the terminal; nothing waits for this text
    const bool shown = child.seen.find("deriving the key") != std::string::npos;
    EXPECT_EQ(shown, !quiet) << child.seen;
    if (shown) {
      EXPECT_TRUE(child.seen.ends_with("\r                         \r")) << child.seen;
    }
  }
}

// The terminal is asked for a passphrase where the format is known before it asks:
// encrypt --age, and a file that bears the mark of an age text, in either form.
TEST(AgeTerminal, ThePromptAsksForAPassphrase) {
  TempFolder folder;
  folder.Write("armored.age", AgeText("memo\n", true));
  folder.Write("binary.age", AgeText("memo\n", false));
  folder.Write("plain", "memo\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> prompts;
  } cases[] = {
      {"armored", {"decrypt", "-i", folder.Path("armored.age"), "-o", folder.Path("out")}, {"Passphrase: "}},
      {"binary", {"decrypt", "-i", folder.Path("binary.age"), "-o", folder.Path("out")}, {"Passphrase: "}},
      {"encrypt --age",
       {"encrypt", "--age", "--work-factor", "10", "-i", folder.Path("plain"), "-o", folder.Path("out")},
       {"Passphrase: ", "Passphrase (again): "}},
  };
  for (const auto& k : cases) {
    PtyChild child;
    SpawnOnPty(child, k.args);
    std::size_t from = 0;
    for (const std::string& prompt : k.prompts) {
      ASSERT_TRUE(child.WaitFor(prompt, 5000, from)) << k.name << ": " << child.seen;
      from = child.seen.find(prompt, from) + prompt.size();
      child.Type(kPassphrase + "\n");
    }
    EXPECT_EQ(WaitFor(child.pid), 0) << k.name << ": " << child.seen;
    child.pid = -1;
    EXPECT_EQ(child.seen.find("Password"), std::string::npos) << k.name << ": " << child.seen;
  }
}

// reencrypt: old texts made by the tool itself, in both old formats.
class Reencrypt : public ::testing::Test {
 protected:
  // The old text of plain, made with encrypt and these options.
  std::string Old(const std::string& plain, std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"encrypt", "--password-env", "OLD"});
    const ProcessResult r = Tool(options, plain, {{"OLD", kOldPassword}});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  // What decrypting the age text of -o gives.
  std::string Opened(const std::string& passphrase = kPassphrase) {
    const ProcessResult r = Tool({"decrypt", "--password-env", "PW", "-i", folder_.Path("new.age")}, "",
                                {{"PW", passphrase}});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  ProcessResult Move(const std::string& old, std::vector<std::string> options,
                     std::map<std::string, std::string> env = {{"OLD", kOldPassword}, {"NEW", kPassphrase}}) {
    folder_.Write("old", old);
    std::vector<std::string> args{"reencrypt", "--work-factor", "10", "--password-env", "OLD",
                                  "-i", folder_.Path("old"), "-o", folder_.Path("new.age")};
    args.insert(args.end(), options.begin(), options.end());
    return Tool(args, "", env);
  }

  TempFolder folder_;
};

TEST_F(Reencrypt, MovesEachKindOfOldTextToUtf8WithLfLineEnds) {
  const std::string utf8 = "첫 줄\r\nsecond line\r\n끝";
  const std::string moved = "첫 줄\nsecond line\n끝";
  const struct {
    const char* name;
    std::vector<std::string> encryptOptions, moveOptions;
    std::string expected;
  } cases[] = {
      {"whole text", {}, {}, moved},
      {"whole text in CP949", {"--encoding", "CP949"}, {"--encoding", "CP949"}, moved},
      {"lines", {"--lines"}, {"--lines"}, "첫 줄\nsecond line\n끝\n"},
      {"bytes kept", {}, {"--keep-bytes"}, utf8},
      {"an age text", {"--age", "--work-factor", "10"}, {}, utf8},
  };
  for (const auto& c : cases) {
    const ProcessResult r = Move(Old(utf8, c.encryptOptions),
                                 [&] {
                                   std::vector<std::string> o = c.moveOptions;
                                   o.insert(o.end(), {"--new-password-env", "NEW"});
                                   return o;
                                 }());
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_TRUE(folder_.Read("new.age").starts_with("-----BEGIN AGE ENCRYPTED FILE-----\n")) << c.name;
    EXPECT_EQ(Opened(), c.expected) << c.name;
  }
}

TEST_F(Reencrypt, TakesTheNewPassphraseFromItsSourcesOrKeepsTheOldOne) {
  const std::string old = Old("memo\n");
  folder_.Write("new-password", kPassphrase + "\n");
  ASSERT_EQ(Move(old, {"--new-password-file", folder_.Path("new-password")}).status, 0);
  EXPECT_EQ(Opened(), "memo\n");
  ASSERT_EQ(Move(old, {"--same-password", "--no-armor"}).status, 0);
  EXPECT_EQ(DetectAge(folder_.Read("new.age")), AgeForm::Binary);
  EXPECT_EQ(Opened(kOldPassword), "memo\n");
}

// A wrong old password fails the text check as decrypt does: nothing is replaced.
TEST_F(Reencrypt, AnOldTextThatDoesNotReadLeavesTheOutputAsItWas) {
  folder_.Write("new.age", "kept\n");
  const ProcessResult r = Move(Old(std::string(200, 'x') + "\n"), {"--new-password-env", "NEW"},
                               {{"OLD", "not the password"}, {"NEW", kPassphrase}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the password may be wrong"), std::string::npos) << r.err;
  EXPECT_EQ(folder_.Read("new.age"), "kept\n");
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"new.age", "old"}));
}

// On a terminal the new passphrase is asked twice, after the old password; two that
// differ three times fail, and nothing is written.
TEST_F(Reencrypt, MismatchedNewPassphrasesOnTheTerminalFail) {
  folder_.Write("old", Old("memo\n"));
  PtyChild child;
  SpawnOnPty(child, {"reencrypt", "--work-factor", "10", "-i", folder_.Path("old"), "-o", folder_.Path("new.age")});
  std::size_t from = 0;
  auto answer = [&](const std::string& prompt, const std::string& typed) {
    if (!child.WaitFor(prompt, 5000, from)) return false;
    from = child.seen.find(prompt, from) + prompt.size();
    child.Type(typed);
    return true;
  };
  ASSERT_TRUE(answer("Password: ", kOldPassword + "\n")) << child.seen;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(answer("New passphrase for the age text: ", "one\n")) << child.seen;
    ASSERT_TRUE(answer("New passphrase (again): ", "two\n")) << child.seen;
  }
  child.WaitFor("\x04", 200);
  EXPECT_EQ(WaitFor(child.pid), 1);
  child.pid = -1;
  EXPECT_NE(child.seen.find("the two passwords do not match"), std::string::npos) << child.seen;
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"old"});
}

}  // namespace
