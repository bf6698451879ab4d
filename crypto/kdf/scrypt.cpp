#include "crypto/kdf/scrypt.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "crypto/cpu.h"
#include "crypto/exception.h"
#include "crypto/kdf/pbkdf2_sha256.h"
#include "crypto/kdf/scrypt_romix.h"
#include "crypto/mcconst.h"
#include "crypto/wipe.h"

namespace scrypt {
namespace {

#define QR(a, b, c, d)              \
  b ^= std::rotl(a + d, 7);         \
  c ^= std::rotl(b + a, 9);         \
  d ^= std::rotl(c + b, 13);        \
  a ^= std::rotl(d + c, 18)

// B = Salsa20/8(B ^ with): four double rounds of columns then rows (RFC 7914 3), and
// the input added back.
void Salsa208Xor(std::uint32_t b[16], const std::uint32_t with[16]) noexcept {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = b[i] ^= with[i];
  for (int round = 0; round < 8; round += 2) {
    QR(x[0], x[4], x[8], x[12]);
    QR(x[5], x[9], x[13], x[1]);
    QR(x[10], x[14], x[2], x[6]);
    QR(x[15], x[3], x[7], x[11]);
    QR(x[0], x[1], x[2], x[3]);
    QR(x[5], x[6], x[7], x[4]);
    QR(x[10], x[11], x[8], x[9]);
    QR(x[15], x[12], x[13], x[14]);
  }
  for (int i = 0; i < 16; ++i) b[i] += x[i];
  SecureWipe(x, sizeof x);
}

#undef QR

// out = BlockMix(in ^ with) (with may be null): the 2r sub-blocks chained through
// Salsa20/8, the even ones to the first half of out, the odd ones to the second.
void BlockMixXor(const std::uint32_t* in, const std::uint32_t* with, std::uint32_t* out, unsigned r) noexcept {
  std::uint32_t t[16];
  const std::uint32_t* last = in + 16 * (2 * r - 1);
  for (int k = 0; k < 16; ++k) t[k] = with ? last[k] ^ with[16 * (2 * r - 1) + k] : last[k];
  std::uint32_t mixed[16];
  for (unsigned i = 0; i < 2 * r; ++i) {
    const std::uint32_t* block = in + 16 * i;
    if (with) {
      for (int k = 0; k < 16; ++k) mixed[k] = block[k] ^ with[16 * i + k];
      Salsa208Xor(t, mixed);
    } else {
      Salsa208Xor(t, block);
    }
    std::memcpy(out + 16 * ((i / 2) + (i & 1) * r), t, sizeof t);
  }
  SecureWipe(t, sizeof t);
  SecureWipe(mixed, sizeof mixed);
}

// The index of the next block to read: the first 64 bits of X's last sub-block, mod N.
std::uint64_t Integerify(const std::uint32_t* x, unsigned r, std::uint64_t n) noexcept {
  const std::uint32_t* last = x + 16 * (2 * r - 1);
  return (std::uint64_t{last[0]} | std::uint64_t{last[1]} << 32) & (n - 1);
}

}  // namespace

void Enter(const RoMix&) noexcept {}
void Leave(const RoMix&) noexcept {}

void Fill(const RoMix& job, std::uint64_t from, std::uint64_t to) noexcept {
  const std::size_t words = 32 * std::size_t{job.r};
  for (std::uint64_t i = from; i < to; ++i) {
    std::memcpy(job.v + i * words, job.x, 4 * words);
    BlockMixXor(job.v + i * words, nullptr, job.x, job.r);
  }
}

void Mix(const RoMix& job, std::uint64_t count) noexcept {
  const std::size_t words = 32 * std::size_t{job.r};
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t j = Integerify(job.x, job.r, job.n);
    BlockMixXor(job.x, job.v + j * words, job.y, job.r);
    std::memcpy(job.x, job.y, 4 * words);
  }
}

}  // namespace scrypt

namespace {

// The whole working memory: the p blocks, V, X and Y, wiped before it is freed.
class Memory {
 public:
  explicit Memory(std::size_t words) : words_(words), data_(new (std::nothrow) std::uint32_t[words]) {
    if (!data_) throw Exception(kScryptMemory);
  }
  ~Memory() { SecureWipe(data_.get(), 4 * words_); }
  std::uint32_t* Words() noexcept { return data_.get(); }

 private:
  std::size_t words_;
  std::unique_ptr<std::uint32_t[]> data_;
};

// Words from the little-endian bytes PBKDF2 writes, and back.
void LittleEndianWords(std::uint32_t* words, std::size_t count) noexcept {
  if constexpr (std::endian::native == std::endian::big)
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t w = words[i];
      words[i] = (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
    }
}

// Blocks between two reports: a few milliseconds of work at any r.
std::uint64_t Slice(unsigned r) noexcept { return r >= 256 ? 8 : 2048 / r; }

}  // namespace

void Scrypt(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt, unsigned log2N,
            unsigned r, unsigned p, std::span<std::uint8_t> out, const ScryptProgress& progress) {
  if (r == 0 || p == 0 || log2N == 0 || log2N >= 64 || log2N / 16 >= r ||
      std::uint64_t{r} * p >= (std::uint64_t{1} << 30) || out.empty() || out.size() / 32 >= 0xFFFFFFFFu)
    throw Exception(kScryptParameters);
  const std::uint64_t n = std::uint64_t{1} << log2N;
  const std::size_t blockWords = 32 * std::size_t{r};
  if (n + p + 2 > std::numeric_limits<std::size_t>::max() / (4 * blockWords)) throw Exception(kScryptMemory);
  Memory memory(blockWords * (static_cast<std::size_t>(n) + p + 2));
  std::uint32_t* const b = memory.Words();
  std::uint32_t* const v = b + blockWords * p;
  std::uint32_t* const x = v + blockWords * n;

  const std::uint64_t total = 2 * n * p, slice = Slice(r);
  std::uint64_t done = 0;
  const auto report = [&] {
    if (progress && !progress(done, total)) throw EAbort();
  };
  report();

  auto* bytes = reinterpret_cast<std::uint8_t*>(b);
  Pbkdf2HmacSha256(password, salt, 1, {bytes, 4 * blockWords * p});
  LittleEndianWords(b, blockWords * p);
  for (unsigned i = 0; i < p; ++i) {
    const scrypt::RoMix job{x, x + blockWords, v, r, n};
    std::memcpy(x, b + blockWords * i, 4 * blockWords);
    scrypt::Enter(job);
    for (std::uint64_t at = 0; at < n; at += slice) {
      scrypt::Fill(job, at, std::min(at + slice, n));
      done += std::min(slice, n - at);
      report();
    }
    for (std::uint64_t at = 0; at < n; at += slice) {
      scrypt::Mix(job, std::min(slice, n - at));
      done += std::min(slice, n - at);
      report();
    }
    scrypt::Leave(job);
    std::memcpy(b + blockWords * i, x, 4 * blockWords);
  }
  LittleEndianWords(b, blockWords * p);
  Pbkdf2HmacSha256(password, {bytes, 4 * blockWords * p}, 1, out);
}

const char* ScryptProvider() noexcept { return "portable"; }

bool ScryptSelfTest() {
  // RFC 7914 section 12: scrypt("", "", N = 16, r = 1, p = 1, dkLen = 64), its first 32 bytes.
  static const std::uint8_t kExpected[32] = {
      0x77, 0xD6, 0x57, 0x62, 0x38, 0x65, 0x7B, 0x20, 0x3B, 0x19, 0xCA, 0x42, 0xC1, 0x8A, 0x04, 0x97,
      0xF1, 0x6B, 0x48, 0x44, 0xE3, 0x07, 0x4A, 0xE8, 0xDF, 0xDF, 0xFA, 0x3F, 0xED, 0xE2, 0x14, 0x42,
  };
  std::uint8_t out[32];
  Scrypt({}, {}, 4, 1, 1, out);
  return std::memcmp(out, kExpected, sizeof out) == 0;
}
