// Peak memory of memocrypt-cli over a large input, streamed through encrypt and
// decrypt joined by a pipe: the input is a sparse file of zero bytes, so that gigabytes
// cost no disk. Past 4 GiB no 32-bit count may wrap: the decrypted bytes must come
// back exactly. MEMOCRYPT_MEMCHECK_MIB sets the size (default: 4 GiB and a bit).
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "process.h"

namespace {

constexpr long kLimitKiB = 64 * 1024;

std::uint64_t InputSize() {
  if (const char* mib = std::getenv("MEMOCRYPT_MEMCHECK_MIB")) return std::strtoull(mib, nullptr, 10) << 20;
  return (4ull << 30) + (1u << 20) + 7;  // past 4 GiB, and not a whole number of blocks
}

class MemoryTest : public ::testing::TestWithParam<bool> {};

TEST_P(MemoryTest, StaysBoundedAndExactPastFourGiB) {
  const bool lines = GetParam();  // with no LF in it, the input is one very long line
  const std::uint64_t size = InputSize();
  char path[] = "/tmp/memocrypt-memcheck.XXXXXX";
  const int input = mkostemp(path, O_CLOEXEC);
  ASSERT_GE(input, 0);
  unlink(path);
  ASSERT_EQ(ftruncate(input, static_cast<off_t>(size)), 0);

  int middle[2], last[2];
  ASSERT_EQ(pipe2(middle, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(last, O_CLOEXEC), 0);
  const std::map<std::string, std::string> env{{"MC_PASSWORD", "memory"}};
  std::vector<std::string> encrypt{"encrypt", "--password-env", "MC_PASSWORD"}, decrypt = encrypt;
  decrypt[0] = "decrypt";
  if (lines) encrypt.push_back("--lines"), decrypt.push_back("--lines");
  const pid_t e = SpawnCli(encrypt, env, input, middle[1], 2);
  const pid_t d = SpawnCli(decrypt, env, middle[0], last[1], 2);
  for (int fd : {input, middle[0], middle[1], last[1]}) close(fd);

  std::uint64_t count = 0, nonZero = 0;
  std::vector<char> buffer(1 << 20);
  char lastByte = 0;
  for (;;) {
    const ssize_t n = read(last[0], buffer.data(), buffer.size());
    ASSERT_GE(n, 0);
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) nonZero += buffer[i] != 0;
    lastByte = buffer[n - 1];
    count += static_cast<std::uint64_t>(n);
  }
  close(last[0]);
  rusage encryptUse {}, decryptUse {};
  EXPECT_EQ(WaitFor(e, &encryptUse), 0);
  EXPECT_EQ(WaitFor(d, &decryptUse), 0);

  // Line mode writes the one line back followed by LF.
  EXPECT_EQ(count, size + (lines ? 1 : 0));
  EXPECT_EQ(nonZero, lines ? 1u : 0u);
  if (lines) {
    EXPECT_EQ(lastByte, '\n');
  }
  EXPECT_LT(encryptUse.ru_maxrss, kLimitKiB);
  EXPECT_LT(decryptUse.ru_maxrss, kLimitKiB);
  std::printf("%s, %llu bytes: peak RSS encrypt %ld KiB, decrypt %ld KiB\n", lines ? "lines" : "whole text",
              static_cast<unsigned long long>(size), encryptUse.ru_maxrss, decryptUse.ru_maxrss);
}

INSTANTIATE_TEST_SUITE_P(Modes, MemoryTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Lines" : "WholeText"; });

}  // namespace
