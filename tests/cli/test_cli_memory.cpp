// Peak memory of memocrypt-cli over a large input, streamed through encrypt and
// decrypt joined by a pipe: the input is a sparse file of zero bytes, so that gigabytes
// cost no disk. Past 4 GiB no 32-bit count may wrap: the decrypted bytes must come
// back exactly, and the whole-text cipher text must be OpenSSL's. MEMOCRYPT_MEMCHECK_MIB
// sets the size (default: 4 GiB and a bit).
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/cli/process.h"

namespace {

constexpr long kLimitKiB = 16 * 1024;
// Decryption into a pipe holds its first 64 MiB back (a fault then writes nothing)
// before it streams.
constexpr long kHeldKiB = 64 * 1024;

std::uint64_t InputSize() {
  // Past 4 GiB by default, and never a whole number of blocks.
  const char* mib = std::getenv("MEMOCRYPT_MEMCHECK_MIB");
  return (mib ? std::strtoull(mib, nullptr, 10) << 20 : (4ull << 30) + (1u << 20)) + 7;
}

// An open, already unlinked file of size zero bytes that takes no disk; -1 on failure.
int SparseZeros(std::uint64_t size) {
  char path[] = "/tmp/memocrypt-memcheck.XXXXXX";
  const int fd = mkostemp(path, O_CLOEXEC);
  if (fd < 0) return -1;
  unlink(path);
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

class MemoryTest : public ::testing::TestWithParam<bool> {};

TEST_P(MemoryTest, StaysBoundedAndExactPastFourGiB) {
  const bool lines = GetParam();  // with no LF in it, the input is one very long line
  const std::uint64_t size = InputSize();
  const int input = SparseZeros(size);
  ASSERT_GE(input, 0);

  int middle[2], last[2];
  ASSERT_EQ(pipe2(middle, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(last, O_CLOEXEC), 0);
  const std::map<std::string, std::string> env{{"MC_PASSWORD", "memory"}};
  std::vector<std::string> encrypt{"encrypt", "--password-env", "MC_PASSWORD"}, decrypt = encrypt;
  decrypt[0] = "decrypt";
  decrypt.push_back("--binary");  // zero bytes are no text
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
  EXPECT_LT(decryptUse.ru_maxrss, kLimitKiB + kHeldKiB);
  std::printf("%s, %llu bytes: peak RSS encrypt %ld KiB, decrypt %ld KiB\n", lines ? "lines" : "whole text",
              static_cast<unsigned long long>(size), encryptUse.ru_maxrss, decryptUse.ru_maxrss);
}

// The cipher text of the same input, past 4 GiB, against OpenSSL: CBC over the whole
// blocks from IV = AES(zero block), the tail XOR AES(last cipher block), Base64, LF.
// Both sides are hashed as they stream, so nothing large is held.
TEST(LargeInput, WholeTextCipherTextMatchesOpenSslPastFourGiB) {
  const std::uint64_t size = InputSize();
  const int input = SparseZeros(size);
  ASSERT_GE(input, 0);
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const pid_t e = SpawnCli({"encrypt", "--password-env", "MC_PASSWORD"}, {{"MC_PASSWORD", "memory"}}, input, out[1], 2);
  close(input);
  close(out[1]);

  // What the tool must print, made with OpenSSL a megabyte at a time.
  unsigned char key[32];
  unsigned int keyLength = 0;
  ASSERT_EQ(EVP_Digest("memory", 6, key, &keyLength, EVP_sha256(), nullptr), 1);
  unsigned char iv[16] = {};
  int n = 0;
  EVP_CIPHER_CTX* ecb = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ecb, EVP_aes_256_ecb(), nullptr, key, nullptr);
  EVP_CIPHER_CTX_set_padding(ecb, 0);
  EVP_EncryptUpdate(ecb, iv, &n, iv, 16);
  EVP_CIPHER_CTX* cbc = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(cbc, EVP_aes_256_cbc(), nullptr, key, iv);
  EVP_CIPHER_CTX_set_padding(cbc, 0);
  EVP_MD_CTX* expected = EVP_MD_CTX_new();
  EVP_DigestInit_ex(expected, EVP_sha256(), nullptr);
  constexpr std::size_t kChunk = 3 << 20;  // whole blocks and whole Base64 groups
  std::vector<unsigned char> zeros(kChunk), cipher(kChunk), text(kChunk / 3 * 4 + 8);
  unsigned char last[16];
  std::memcpy(last, iv, 16);
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - done));
    const std::size_t whole = piece / 16 * 16;
    EVP_EncryptUpdate(cbc, cipher.data(), &n, zeros.data(), static_cast<int>(whole));
    if (whole > 0) std::memcpy(last, cipher.data() + whole - 16, 16);
    if (whole < piece) {  // only the last piece has a tail
      unsigned char stream[16];
      EVP_EncryptUpdate(ecb, stream, &n, last, 16);
      std::memcpy(cipher.data() + whole, stream, piece - whole);  // zero text XOR key stream
    }
    const int chars = EVP_EncodeBlock(text.data(), cipher.data(), static_cast<int>(piece));
    EVP_DigestUpdate(expected, text.data(), static_cast<std::size_t>(chars));
    done += piece;
  }
  EVP_DigestUpdate(expected, "\n", 1);

  EVP_MD_CTX* got = EVP_MD_CTX_new();
  EVP_DigestInit_ex(got, EVP_sha256(), nullptr);
  std::vector<char> buffer(1 << 20);
  for (ssize_t r; (r = read(out[0], buffer.data(), buffer.size())) > 0;)
    EVP_DigestUpdate(got, buffer.data(), static_cast<std::size_t>(r));
  close(out[0]);
  EXPECT_EQ(WaitFor(e), 0);

  unsigned char a[32], b[32];
  unsigned int length = 0;
  EVP_DigestFinal_ex(expected, a, &length);
  EVP_DigestFinal_ex(got, b, &length);
  EXPECT_EQ(std::memcmp(a, b, 32), 0);
  EVP_MD_CTX_free(expected);
  EVP_MD_CTX_free(got);
  EVP_CIPHER_CTX_free(cbc);
  EVP_CIPHER_CTX_free(ecb);
}

INSTANTIATE_TEST_SUITE_P(Modes, MemoryTest, ::testing::Values(false, true),
                         [](const auto& row) { return row.param ? "Lines" : "WholeText"; });

}  // namespace
