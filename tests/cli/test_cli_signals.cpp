// Every catchable signal whose default action ends the process, sent while the tool
// writes -o: the status is 128 + the signal, the old file is intact, and no temporary
// file is left, during encrypt and during decrypt (where it holds plain text and is
// private until the rename).
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "mcrijndael.h"
#include "process.h"
#include "wholetext.h"

namespace {

struct SignalCase {
  int number;
  bool encrypting;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << (c.encrypting ? "encrypt " : "decrypt ") << c.number;
}

std::vector<SignalCase> Cases() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                              SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                              SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,  SIGSYS};
  signals.push_back(SIGRTMIN);
  signals.push_back(SIGRTMAX);
  std::vector<SignalCase> cases;
  for (const bool encrypting : {true, false})
    for (const int s : signals) cases.push_back({s, encrypting});
  return cases;
}

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTest, LeavesTheOldFileAndNoTemporaryFile) {
  const SignalCase k = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps its own handlers for faults; the tool leaves them in place.
  if (k.number == SIGSEGV || k.number == SIGBUS || k.number == SIGFPE)
    GTEST_SKIP() << "AddressSanitizer handles " << strsignal(k.number);
#endif
  TempFolder folder;
  folder.Write("out", "keep me");
  int in[2], sink[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(sink), 0);
  // For decrypt the tool gets a first piece of cipher text; the pipe stays open, so it
  // waits for more with its temporary file made.
  if (!k.encrypting) {
    TMC_rijndael cipher;
    const std::string text = EncryptWholeText(cipher, std::string(1000, 'p'), "pw");
    ASSERT_EQ(write(in[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  const pid_t pid = SpawnCli({k.encrypting ? "encrypt" : "decrypt", "--password-env", "PW", "-o", folder.Path("out")},
                             {{"PW", "pw"}}, in[0], sink[1], sink[1]);
  std::vector<std::string> files;
  for (int i = 0; i < 500 && (files = folder.Files()).size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(files.size(), 2u) << "no temporary file appeared";
  const std::string temporary = files[0] == "out" ? files[1] : files[0];
  struct stat s {};
  ASSERT_EQ(stat(folder.Path(temporary).c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0600u) << "the temporary file must be private";

  kill(pid, k.number);
  EXPECT_EQ(WaitFor(pid), 128 + k.number);
  for (int fd : {in[0], in[1], sink[0], sink[1]}) close(fd);
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"out"});
  EXPECT_EQ(folder.Read("out"), "keep me");
}

INSTANTIATE_TEST_SUITE_P(EveryEndingSignal, SignalTest, ::testing::ValuesIn(Cases()), [](const auto& row) {
  const char* abbrev = sigabbrev_np(row.param.number);
  std::string name = abbrev ? abbrev : "RT" + std::to_string(row.param.number);
  if (row.param.number == SIGRTMIN) name = "RTMIN";
  if (row.param.number == SIGRTMAX) name = "RTMAX";
  return std::string(row.param.encrypting ? "Encrypt_" : "Decrypt_") + name;
});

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
  std::string temporary;
  for (int i = 0; i < 1000 && temporary.empty(); ++i) {
    for (const std::string& name : folder.Files()) {
      struct stat st {};
      if (name != "out" && stat(folder.Path(name).c_str(), &st) == 0 && st.st_size > (2 << 20)) temporary = name;
    }
    if (temporary.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, k.number);
  const int status = WaitFor(pid);
  done = true;
  shutdown(in[1], SHUT_RDWR);
  feeder.join();
  for (int fd : {in[1], sink[0], sink[1]}) close(fd);
  ASSERT_FALSE(temporary.empty()) << "the output never grew";
  EXPECT_EQ(status, 128 + k.number);
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"out"});
  EXPECT_EQ(folder.Read("out"), "keep me");
}

INSTANTIATE_TEST_SUITE_P(LargeInput, PipelineSignalTest,
                         ::testing::Values(SignalCase{SIGINT, true}, SignalCase{SIGTERM, true},
                                           SignalCase{SIGPIPE, true}, SignalCase{SIGINT, false},
                                           SignalCase{SIGTERM, false}, SignalCase{SIGPIPE, false}),
                         [](const auto& row) {
                           return std::string(row.param.encrypting ? "Encrypt_" : "Decrypt_") +
                                  sigabbrev_np(row.param.number);
                         });

}  // namespace
