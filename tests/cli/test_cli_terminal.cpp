// The password typed on a terminal, through a pseudo-terminal: echo stays off while
// it is typed, also after a stop and a continue; any signal gives echo back; a
// descriptor that is a terminal is read without echo; a confirmation that differs is
// asked again; a line the terminal may have cut is refused.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "tests/cli/expected.h"
#include "tests/cli/process.h"

namespace {

const std::string kText = "text behind a typed password\n";

// Polls until the terminal's echo is as wanted.
bool EchoBecomes(const PtyChild& child, bool on) {
  for (int i = 0; i < 500; ++i) {
    if (child.EchoOn() == on) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits for the next prompt after the answers so far, then types the answer.
bool Answer(PtyChild& child, std::size_t& from, const std::string& prompt, const std::string& typed) {
  if (!child.WaitFor(prompt, 5000, from)) return false;
  from = child.seen.find(prompt, from) + prompt.size();
  if (!typed.empty()) child.Type(typed);
  return true;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Write("plain", kText); }

  // encrypt -i plain -o out, the password asked on the terminal.
  void Start(PtyChild& child, const std::vector<std::string>& extra = {},
             const std::map<std::string, std::string>& env = {}) {
    std::vector<std::string> args{"encrypt", "-i", folder_.Path("plain"), "-o", folder_.Path("out")};
    args.insert(args.end(), extra.begin(), extra.end());
    SpawnOnPty(child, args, env);
  }

  int Finish(PtyChild& child) {
    child.WaitFor("\x04", 200);  // drains the terminal; nothing waits for this text
    const int status = WaitFor(child.pid);
    child.pid = -1;
    return status;
  }

  TempFolder folder_;
};

// In both languages: the prompts come in the user's language.
TEST_F(TerminalTest, ConfirmationThatDiffersIsAskedAgain) {
  const struct {
    const char* language;
    std::string password, again, retry;
  } prompts[] = {
      {"en", "Password: ", "Password (again): ", "The two passwords do not match; try again."},
      {"ko", "비밀번호: ", "비밀번호(다시): ", "두 비밀번호가 일치하지 않습니다. 다시 입력하세요."},
  };
  for (const auto& p : prompts) {
    SCOPED_TRACE(p.language);
    PtyChild child;
    Start(child, {}, {{"MEMOCRYPT_LANGUAGE", p.language}});
    std::size_t from = 0;
    ASSERT_TRUE(Answer(child, from, p.password, "first\n")) << child.seen;
    ASSERT_TRUE(Answer(child, from, p.again, "other\n")) << child.seen;
    ASSERT_TRUE(Answer(child, from, p.retry, "")) << child.seen;
    ASSERT_TRUE(Answer(child, from, p.password, "second\n")) << child.seen;
    ASSERT_TRUE(Answer(child, from, p.again, "second\n")) << child.seen;
    EXPECT_EQ(Finish(child), 0) << child.seen;
    EXPECT_EQ(child.seen.find("second"), std::string::npos) << "echoed: " << child.seen;
    EXPECT_EQ(folder_.Read("out"), WholeTextOutput(kText, "second"));
  }
}

TEST_F(TerminalTest, ThreeMismatchesFail) {
  PtyChild child;
  Start(child);
  std::size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Answer(child, from, "Password: ", "a\n")) << child.seen;
    ASSERT_TRUE(Answer(child, from, "Password (again): ", "b\n")) << child.seen;
  }
  EXPECT_EQ(Finish(child), 1);
  EXPECT_NE(child.seen.find("memocrypt-cli: the two passwords do not match"), std::string::npos) << child.seen;
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"plain"});
}

// The process's state letter from /proc: 'T' while stopped.
char State(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t close = all.rfind(')');
  return close != std::string::npos && close + 2 < all.size() ? all[close + 2] : '?';
}

bool StateBecomes(pid_t pid, char state) {
  for (int i = 0; i < 500; ++i) {
    if (State(pid) == state) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(TerminalTest, StopAndContinueAtThePromptKeepEchoOffWhileTyping) {
  PtyChild child;
  SpawnOnPty(child, {"encrypt", "-i", folder_.Path("plain"), "-o", folder_.Path("out")}, {}, -1, true);
  ASSERT_TRUE(child.WaitFor("Password: "));
  ASSERT_TRUE(EchoBecomes(child, false));
  child.Type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(StateBecomes(child.tool, 'T')) << "not stopped: " << State(child.tool);
  EXPECT_TRUE(child.EchoOn()) << "the shell gets its echo back while the tool is stopped";
  kill(child.tool, SIGCONT);
  EXPECT_TRUE(EchoBecomes(child, false)) << "echo is off again after fg";
  child.Type("zebra\n");
  ASSERT_TRUE(child.WaitFor("(again): "));
  child.Type("zebra\n");
  EXPECT_EQ(Finish(child), 0) << child.seen;
  EXPECT_EQ(child.seen.find("zebra"), std::string::npos) << "echoed: " << child.seen;
  EXPECT_EQ(folder_.Read("out"), WholeTextOutput(kText, "zebra"));
}

TEST_F(TerminalTest, EndingSignalsAtThePromptGiveEchoBack) {
  struct Case {
    const char* name;
    const char* keys;  // typed, or empty to send the signal
    int signal;
  } cases[] = {
      {"Ctrl-\\", "\x1c", SIGQUIT},
      {"Ctrl-C", "\x03", SIGINT},
      {"hang-up", "", SIGHUP},
      {"SIGTERM", "", SIGTERM},
  };
  for (const Case& k : cases) {
    PtyChild child;
    Start(child);
    ASSERT_TRUE(child.WaitFor("Password: ")) << k.name;
    ASSERT_TRUE(EchoBecomes(child, false)) << k.name;
    if (*k.keys) child.Type(k.keys);
    else kill(child.pid, k.signal);
    EXPECT_EQ(Finish(child), 128 + k.signal) << k.name;
    EXPECT_TRUE(child.EchoOn()) << k.name;
    EXPECT_EQ(folder_.Files(), std::vector<std::string>{"plain"}) << k.name;
  }
}

TEST_F(TerminalTest, PasswordFdOnATerminalIsReadWithoutEcho) {
  PtyChild child;
  SpawnOnPty(child, {"encrypt", "--password-fd", "0", "-i", folder_.Path("plain"), "-o", folder_.Path("out")});
  ASSERT_TRUE(EchoBecomes(child, false));
  child.Type("fd secret\n");
  EXPECT_EQ(Finish(child), 0) << child.seen;
  EXPECT_EQ(child.seen.find("fd secret"), std::string::npos) << "echoed: " << child.seen;
  EXPECT_TRUE(child.EchoOn());
  EXPECT_EQ(folder_.Read("out"), WholeTextOutput(kText, "fd secret"));
}

// A terminal in line mode keeps 4,095 characters of a line; longer ones lose the rest.
TEST_F(TerminalTest, APasswordTheTerminalMayHaveCutIsRefused) {
  for (const std::size_t length : {4094u, 4095u, 5000u}) {
    PtyChild child;
    SpawnOnPty(child, {"decrypt", "-i", folder_.Path("plain"), "-o", folder_.Path("out")});
    ASSERT_TRUE(child.WaitFor("Password: "));
    ASSERT_TRUE(EchoBecomes(child, false));
    child.Type(std::string(length, 'x') + "\n");
    const int status = Finish(child);
    if (length < 4095) {
      EXPECT_EQ(child.seen.find("--password-file"), std::string::npos) << length;
      EXPECT_NE(status, 2) << length;
    } else {
      EXPECT_EQ(status, 1) << length;
      EXPECT_NE(child.seen.find("give a longer one with --password-file"), std::string::npos) << length << child.seen;
    }
  }
}

// The progress line (standard error on a terminal, an input past 64 MiB) is cleared
// when a signal ends the run, as it is at the end of a run.
TEST_F(TerminalTest, ProgressLineIsClearedOnCtrlC) {
  const std::string big = folder_.Path("big");
  std::ofstream(big, std::ios::binary).put('x');
  ASSERT_EQ(truncate(big.c_str(), 8ll << 30), 0);  // sparse: costs no disk
  PtyChild child;
  SpawnOnPty(child, {"encrypt", "--password-env", "PW", "-i", big, "-o", "/dev/null"}, {{"PW", "pw"}});
  ASSERT_TRUE(child.WaitFor("MB/s", 10000)) << "no progress line: " << child.seen;
  child.Type("\x03");  // Ctrl-C
  EXPECT_EQ(Finish(child), 128 + SIGINT);
  const std::string blank = "\r                         \r";
  ASSERT_GE(child.seen.size(), blank.size());
  EXPECT_EQ(child.seen.substr(child.seen.size() - blank.size()), blank) << child.seen;
}

// Decrypting a text typed or pasted on the terminal: the tool says how to end it.
TEST_F(TerminalTest, DecryptFromTheTerminalSaysHowToEndTheInput) {
  for (const bool quiet : {false, true}) {
    PtyChild child;
    std::vector<std::string> args{"decrypt", "--password-env", "PW"};
    if (quiet) args.push_back("-q");
    SpawnOnPty(child, args, {{"PW", "pw"}});
    if (!quiet) {
      EXPECT_TRUE(child.WaitFor("press Ctrl-D at the start of a line to end it")) << child.seen;
    }
    child.Type("\x04");
    EXPECT_EQ(Finish(child), 0) << child.seen;
    if (quiet) {
      EXPECT_EQ(child.seen.find("Ctrl-D"), std::string::npos) << child.seen;
    }
  }
}

}  // namespace
