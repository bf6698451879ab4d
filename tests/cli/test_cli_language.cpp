// memocrypt-cli in the user's language: its errors and warnings in Korean under a
// Korean locale or MEMOCRYPT_LANGUAGE=ko, in English under MEMOCRYPT_LANGUAGE=en or
// the C locale, and --help in Korean with every option it has in English.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/expected.h"
#include "tests/cli/process.h"

namespace {

// The environments a user may have, and the language each one must give.
struct Environment {
  const char* name;
  std::map<std::string, std::string> set;
  bool korean;
};

const Environment kEnvironments[] = {
    {"LANG=ko_KR.UTF-8", {{"LANG", "ko_KR.UTF-8"}}, true},
    {"LANGUAGE=ko:en under LANG=en_US.UTF-8", {{"LANGUAGE", "ko:en"}, {"LANG", "en_US.UTF-8"}}, true},
    {"MEMOCRYPT_LANGUAGE=ko under LANG=C", {{"MEMOCRYPT_LANGUAGE", "ko"}, {"LANG", "C"}}, true},
    {"MEMOCRYPT_LANGUAGE=en under LANG=ko_KR.UTF-8", {{"MEMOCRYPT_LANGUAGE", "en"}, {"LANG", "ko_KR.UTF-8"}}, false},
    {"LANG=C", {{"LANG", "C"}}, false},
};

ProcessResult RunIn(const Environment& environment, std::vector<std::string> args, std::string input = {},
                  std::map<std::string, std::string> extra = {}) {
  ProcessSpec launch;
  launch.args = std::move(args);
  launch.input = std::move(input);
  launch.env = std::move(extra);
  // Only what the row sets chooses the language: the tests' English default goes.
  for (const char* name : {"MEMOCRYPT_LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"})
    if (!environment.set.count(name)) launch.unsetEnv.push_back(name);
  for (const auto& [name, value] : environment.set) launch.env[name] = value;
  return RunCli(launch);
}

// Columns on a terminal: a Hangul syllable (UTF-8 lead bytes EA..ED) takes two.
std::size_t Columns(const std::string& line) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<unsigned char>(line[i]);
    if ((b & 0xC0) == 0x80) continue;
    columns += b >= 0xEA && b <= 0xED ? 2 : 1;
  }
  return columns;
}

bool HasHangul(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0xEA && static_cast<unsigned char>(c) <= 0xED) return true;
  return false;
}

// The option names of a help's option lines ("  -i,--in FILE  ...").
std::set<std::string> OptionNames(const std::string& help) {
  std::set<std::string> names;
  static const std::regex kLine("^  (-[^ ]*)");
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, kLine)) continue;
    std::istringstream parts(m[1].str());
    for (std::string name; std::getline(parts, name, ',');) names.insert(name);
  }
  return names;
}

// What the user sees in each language: the start of standard error (a system error's
// own text, which follows the locale where the C library has it, is left out).
struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  int status;
  std::string english, korean;
};

TEST(CliLanguage, ErrorsAndWarningsSpeakTheUsersLanguage) {
  TempFolder folder;
  const std::string missing = folder.Path("missing");
  const std::string emptyLine = folder.Path("empty-line");
  folder.Write("empty-line", "\n");
  const Case cases[] = {
      {"wrong password",
       {"decrypt", "--password-env", "PW"},
       WholeTextOutput("some text", "another password"),
       1,
       "memocrypt-cli: the decrypted text of standard input is not UTF-8 text: line ",
       "memocrypt-cli: 표준 입력의 복호화된 텍스트는 UTF-8 텍스트가 아닙니다: "},
      {"unknown --encoding",
       {"encrypt", "--encoding", "NO-SUCH-CODE", "--password-env", "PW"},
       "text",
       2,
       "memocrypt-cli: --encoding NO-SUCH-CODE: unknown encoding (iconv --list shows the known names)\n",
       "memocrypt-cli: --encoding NO-SUCH-CODE: 알 수 없는 인코딩입니다(iconv --list로 알려진 이름을 볼 수 "
       "있습니다)\n"},
      {"missing input file",
       {"encrypt", "-i", missing, "--password-env", "PW"},
       "",
       1,
       "memocrypt-cli: cannot open '" + missing + "': ",
       "memocrypt-cli: ‘" + missing + "’ 파일을 열 수 없습니다: "},
      {"usage error",
       {"encrypt", "--bogus"},
       "",
       2,
       "memocrypt-cli: not expected: '--bogus' (see memocrypt-cli --help)\n",
       "memocrypt-cli: 필요하지 않은 인수입니다: ‘--bogus’ (memocrypt-cli --help에 설명이 있습니다)\n"},
      {"warning",
       {"encrypt", "--password-file", emptyLine},
       "text",
       0,
       "memocrypt-cli: warning: the password is empty; anyone can decrypt the text\n",
       "memocrypt-cli: 경고: 비밀번호가 비어 있습니다. 누구나 텍스트를 복호화할 수 있습니다\n"},
  };
  for (const Environment& environment : kEnvironments) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(environment.name) + ", " + k.name);
      const ProcessResult r = RunIn(environment, k.args, k.input, {{"PW", "some password"}, {"EMPTY", ""}});
      EXPECT_EQ(r.status, k.status) << r.err;
      const std::string& expected = environment.korean ? k.korean : k.english;
      EXPECT_EQ(r.err.substr(0, expected.size()), expected);
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
  }
}

TEST(CliLanguage, KoreanHelpHoldsKoreanProseAndEveryOption) {
  const Environment& english = kEnvironments[4];
  const Environment& korean = kEnvironments[0];
  for (const char* command : {"", "encrypt", "decrypt", "selftest"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args;
    if (*command) args.push_back(command);
    args.push_back("--help");
    const ProcessResult en = RunIn(english, args), ko = RunIn(korean, args);
    ASSERT_EQ(ko.status, 0) << ko.err;
    EXPECT_FALSE(HasHangul(en.out)) << en.out;
    EXPECT_TRUE(HasHangul(ko.out));
    EXPECT_EQ(OptionNames(ko.out), OptionNames(en.out));
    EXPECT_GE(OptionNames(en.out).size(), 2u);
    for (const char* name : {"MEMOCRYPT_LANGUAGE", "--password-file", "xdg-open", "Base64"})
      EXPECT_NE(ko.out.find(name), std::string::npos) << name;
    // CLI11's labels are translated; the layout holds in 80 columns.
    for (const char* label : {"Usage:", "Options:", "Subcommands:", "OPTIONS", "Print this help"})
      EXPECT_EQ(ko.out.find(label), std::string::npos) << label;
    std::istringstream lines(ko.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(Columns(line), 80u) << line;
  }
}

TEST(CliLanguage, SelfTestSpeaksTheUsersLanguage) {
  const ProcessResult ko = RunIn(kEnvironments[0], {"selftest"}), en = RunIn(kEnvironments[4], {"selftest"});
  EXPECT_EQ(ko.status, 0) << ko.err;
  EXPECT_NE(ko.out.find("Rijndael: 통과 ("), std::string::npos) << ko.out;
  EXPECT_NE(en.out.find("Rijndael: ok ("), std::string::npos) << en.out;
}

}  // namespace
