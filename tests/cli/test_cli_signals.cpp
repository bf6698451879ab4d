// Every signal that ends the process, sent while the tool writes -o: the status is
// 128 + the signal, the old file is intact, and the folder holds only what it held
// before, during encrypt and during decrypt (where the new file holds plain text and
// is private until it takes the target's place). SIGKILL, which no cleanup sees,
// leaves nothing either: the new file has no name until the end.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "crypto/algorithms/mcrijndael.h"
#include "tests/cli/process.h"
#include "tests/support/sanitizer.h"
#include "formats/wholetext.h"

namespace {

struct SignalCase {
  int number;
  bool encrypting;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << (c.encrypting ? "encrypt " : "decrypt ") << c.number;
}

// "Encrypt_TERM", "Decrypt_RTMIN": the signal's abbreviation, which real-time signals lack.
std::string CaseName(const testing::TestParamInfo<SignalCase>& info) {
  const int number = info.param.number;
  const char* abbrev = sigabbrev_np(number);
  std::string name = abbrev ? abbrev : "RT" + std::to_string(number);
  if (number == SIGRTMIN) name = "RTMIN";
  if (number == SIGRTMAX) name = "RTMAX";
  return (info.param.encrypting ? "Encrypt_" : "Decrypt_") + name;
}

std::vector<SignalCase> Cases() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                              SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                              SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,  SIGSYS,  SIGKILL};
  signals.push_back(SIGRTMIN);
  signals.push_back(SIGRTMAX);
  std::vector<SignalCase> cases;
  for (const bool encrypting : {true, false})
    for (const int s : signals) cases.push_back({s, encrypting});
  return cases;
}

constexpr const char* kNoUnnamedFiles =
    "the file system of /tmp has no O_TMPFILE, so the tool names its new file, which SIGKILL leaves behind";

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTest, LeavesTheOldFileAndNoTemporaryFile) {
  const SignalCase k = GetParam();
  // AddressSanitizer keeps its own handlers for faults; the tool leaves them in place.
  if (kAddressSanitizer && (k.number == SIGSEGV || k.number == SIGBUS || k.number == SIGFPE))
    GTEST_SKIP() << "AddressSanitizer handles " << strsignal(k.number);
  TempFolder folder;
  folder.Write("out", "keep me");
  int in[2], sink[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(sink), 0);
  // For decrypt the tool gets a first piece of cipher text; the pipe stays open, so it
  // waits for more with its new file made.
  if (!k.encrypting) {
    TMC_rijndael cipher;
    const std::string text = EncryptWholeText(cipher, std::string(1000, 'p'), "pw");
    ASSERT_EQ(write(in[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  const pid_t pid = SpawnCli({k.encrypting ? "encrypt" : "decrypt", "--password-env", "PW", "-o", folder.Path("out")},
                             {{"PW", "pw"}}, in[0], sink[1], sink[1]);
  const std::string file = OpenFileIn(pid, folder.Path(""), folder.Path("out"));
  if (file.empty()) kill(pid, SIGKILL), WaitFor(pid);
  ASSERT_FALSE(file.empty()) << "the tool opened no new file";
  struct stat s {};
  EXPECT_EQ(stat(file.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0600u) << "the new file must be private";
  const bool named = HasName(file);

  kill(pid, k.number);
  EXPECT_EQ(WaitFor(pid), 128 + k.number);
  for (int fd : {in[0], in[1], sink[0], sink[1]}) close(fd);
  if (k.number == SIGKILL && named) GTEST_SKIP() << kNoUnnamedFiles;
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"out"});
  EXPECT_EQ(folder.Read("out"), "keep me");
}

INSTANTIATE_TEST_SUITE_P(EveryEndingSignal, SignalTest, ::testing::ValuesIn(Cases()), CaseName);

// A large input that keeps coming, so that when the signal arrives pieces are being
// read, worked and written at once, and the threads of the two-core pipeline are in
// different stages. Whichever thread the signal lands on, the run ends with the old
// file intact and no temporary file. A socket stands in for the pipe, so that the
// feeder's writes after the end raise no SIGPIPE in the test itself.
class PipelineSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(PipelineSignalTest, MidRunLeavesNothingBehind) {
  const SignalCase k = GetParam();
  TempFolder folder;
  folder.Write("out", "keep me");
  std::string chunk(3 << 20, 'p');
  for (std::size_t i = 0; i < chunk.size(); i += 77) chunk[i] = '\n';
  if (!k.encrypting) {
    TMC_rijndael cipher;
    chunk = EncryptWholeText(cipher, chunk, "pw");  // 4 MiB of whole groups, no "=": copies join up
  }
  int in[2], sink[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in), 0);
  ASSERT_EQ(pipe(sink), 0);
  // Cipher text repeated decrypts to bytes that are not text after its first copy.
  std::vector<std::string> args = {"encrypt", "--password-env", "PW", "-o", folder.Path("out")};
  if (!k.encrypting) args = {"decrypt", "--binary", "--password-env", "PW", "-o", folder.Path("out")};
  const pid_t pid = SpawnCli(args, {{"PW", "pw"}}, in[0], sink[1], sink[1]);
  close(in[0]);
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    for (int round = 0; round < 40 && !done; ++round)
      for (std::size_t at = 0; at < chunk.size() && !done;) {
        const ssize_t n = send(in[1], chunk.data() + at, chunk.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
      }
  });
  // Written output means pieces have passed every stage; the feeder keeps the others full.
  const std::string file = OpenFileIn(pid, folder.Path(""), folder.Path("out"));
  bool grown = false;
  for (int i = 0; i < 1000 && !file.empty() && !grown; ++i) {
    struct stat st {};
    grown = stat(file.c_str(), &st) == 0 && st.st_size > (2 << 20);
    if (!grown) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const bool named = !file.empty() && HasName(file);
  kill(pid, k.number);
  const int status = WaitFor(pid);
  done = true;
  shutdown(in[1], SHUT_RDWR);
  feeder.join();
  for (int fd : {in[1], sink[0], sink[1]}) close(fd);
  ASSERT_TRUE(grown) << "the output never grew";
  EXPECT_EQ(status, 128 + k.number);
  if (k.number == SIGKILL && named) GTEST_SKIP() << kNoUnnamedFiles;
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"out"});
  EXPECT_EQ(folder.Read("out"), "keep me");
}

INSTANTIATE_TEST_SUITE_P(LargeInput, PipelineSignalTest,
                         ::testing::Values(SignalCase{SIGINT, true}, SignalCase{SIGTERM, true},
                                           SignalCase{SIGPIPE, true}, SignalCase{SIGKILL, true},
                                           SignalCase{SIGINT, false}, SignalCase{SIGTERM, false},
                                           SignalCase{SIGPIPE, false}, SignalCase{SIGKILL, false}),
                         CaseName);

}  // namespace
