#include "crypto/kdf/scrypt.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "crypto/exception.h"
#include "crypto/kdf/faultahead.h"
#include "crypto/kdf/pbkdf2_sha256.h"
#include "crypto/littleendian.h"
#include "crypto/mcconst.h"
#include "crypto/wipe.h"

namespace {

#define QR(a, b, c, d)      \
  b ^= std::rotl(a + d, 7);  \
  c ^= std::rotl(b + a, 9);  \
  d ^= std::rotl(c + b, 13); \
  a ^= std::rotl(d + c, 18)

// t = Salsa20/8(t): four double rounds of columns then rows (RFC 7914 3), and the
// input added back. The sixteen words are locals, so that they live in registers
// and the four quarter-rounds of each half round run side by side.
inline void Salsa208(std::uint32_t t[16]) noexcept {
  std::uint32_t x0 = t[0], x1 = t[1], x2 = t[2], x3 = t[3], x4 = t[4], x5 = t[5], x6 = t[6], x7 = t[7];
  std::uint32_t x8 = t[8], x9 = t[9], x10 = t[10], x11 = t[11], x12 = t[12], x13 = t[13], x14 = t[14], x15 = t[15];
  for (int round = 0; round < 8; round += 2) {
    QR(x0, x4, x8, x12);
    QR(x5, x9, x13, x1);
    QR(x10, x14, x2, x6);
    QR(x15, x3, x7, x11);
    QR(x0, x1, x2, x3);
    QR(x5, x6, x7, x4);
    QR(x10, x11, x8, x9);
    QR(x15, x12, x13, x14);
  }
  t[0] += x0, t[1] += x1, t[2] += x2, t[3] += x3, t[4] += x4, t[5] += x5, t[6] += x6, t[7] += x7;
  t[8] += x8, t[9] += x9, t[10] += x10, t[11] += x11, t[12] += x12, t[13] += x13, t[14] += x14, t[15] += x15;
}

#undef QR

// out = BlockMix(in ^ with), with null for none: the 2r sub-blocks chained through
// Salsa20/8, the even ones to the first half of out, the odd ones to the second.
template <bool kWith>
void BlockMix(const std::uint32_t* in, const std::uint32_t* with, std::uint32_t* out, unsigned r) noexcept {
  std::uint32_t t[16];
  const std::size_t last = 16 * (2 * std::size_t{r} - 1);
  for (int k = 0; k < 16; ++k) t[k] = kWith ? in[last + k] ^ with[last + k] : in[last + k];
  for (unsigned i = 0; i < 2 * r; ++i) {
    const std::uint32_t* block = in + 16 * i;
    if constexpr (kWith) {
      const std::uint32_t* w = with + 16 * i;
      for (int k = 0; k < 16; ++k) t[k] ^= block[k] ^ w[k];
    } else {
      for (int k = 0; k < 16; ++k) t[k] ^= block[k];
    }
    Salsa208(t);
    std::memcpy(out + 16 * ((i / 2) + (i & 1) * r), t, sizeof t);
  }
  SecureWipe(t, sizeof t);
}

// The index of the next block to read: the first 64 bits of X's last sub-block, mod N.
std::uint64_t Integerify(const std::uint32_t* x, unsigned r, std::uint64_t n) noexcept {
  const std::uint32_t* last = x + 16 * (2 * r - 1);
  return (std::uint64_t{last[0]} | std::uint64_t{last[1]} << 32) & (n - 1);
}

// One ROMix: x holds the 32·r words of the block being mixed (and y as many of scratch),
// v the N blocks. Its two loops run in slices, so that the caller can report progress
// between them.
struct RoMix {
  std::uint32_t* x;
  std::uint32_t* y;
  std::uint32_t* v;
  unsigned r;
  std::uint64_t n;
};

// The first loop for i in [from, to), slices in order: V_i = X, X = BlockMix(X).
void Fill(const RoMix& job, std::uint64_t from, std::uint64_t to) noexcept {
  // V_0 = X, V_(i+1) = BlockMix(V_i), and X = BlockMix(V_(N-1)): each block is written
  // once, straight where it belongs.
  const std::size_t words = 32 * std::size_t{job.r};
  if (from == 0) std::memcpy(job.v, job.x, 4 * words);
  for (std::uint64_t i = from; i < to; ++i)
    BlockMix<false>(job.v + i * words, nullptr, i + 1 < job.n ? job.v + (i + 1) * words : job.x, job.r);
}

// The second loop, count times: X = BlockMix(X ^ V_Integerify(X)).
void Mix(const RoMix& job, std::uint64_t count) noexcept {
  const std::size_t words = 32 * std::size_t{job.r};
  std::uint32_t* x = job.x;
  std::uint32_t* y = job.y;
  for (std::uint64_t i = 0; i < count; ++i) {
    // The block named is fetched whole at once: reads at random across V are what
    // this loop waits for, and the processor's own prefetch would take its lines one
    // after another.
    const std::uint32_t* vj = job.v + Integerify(x, job.r, job.n) * words;
#if defined(__GNUC__) || defined(__clang__)
    for (std::size_t line = 0; line < words; line += 16) __builtin_prefetch(vj + line);
#endif
    BlockMix<true>(x, vj, y, job.r);
    std::swap(x, y);
  }
  if (x != job.x) std::memcpy(job.x, x, 4 * words);
}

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
      words[i] = LittleEndian32(words[i]);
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

  const std::size_t blockBytes = 4 * blockWords;
  FaultAhead faults(reinterpret_cast<std::uint8_t*>(v), blockBytes * static_cast<std::size_t>(n));
  auto* bytes = reinterpret_cast<std::uint8_t*>(b);
  Pbkdf2HmacSha256(password, salt, 1, {bytes, 4 * blockWords * p});
  LittleEndianWords(b, blockWords * p);
  for (unsigned i = 0; i < p; ++i) {
    const RoMix job{x, x + blockWords, v, r, n};
    std::memcpy(x, b + blockWords * i, 4 * blockWords);
    for (std::uint64_t at = 0; at < n; at += slice) {
      // This slice writes V up to and including block at + slice.
      faults.WaitFor(blockBytes * static_cast<std::size_t>(std::min(at + slice + 1, n)));
      Fill(job, at, std::min(at + slice, n));
      done += std::min(slice, n - at);
      report();
    }
    for (std::uint64_t at = 0; at < n; at += slice) {
      Mix(job, std::min(slice, n - at));
      done += std::min(slice, n - at);
      report();
    }
    std::memcpy(b + blockWords * i, x, 4 * blockWords);
  }
  LittleEndianWords(b, blockWords * p);
  Pbkdf2HmacSha256(password, {bytes, 4 * blockWords * p}, 1, out);
}

// Salsa20/8 on vectors was measured and left out: with p = 1 scrypt is one chain of
// Salsa20/8 calls, each waiting for the one before, and the scalar code, whose four
// quarter-rounds per half round run side by side, finishes a call sooner than four
// lanes that must be turned between half rounds.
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
