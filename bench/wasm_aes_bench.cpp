// AES-256 CBC in the page's core (wasm, run by Node.js): the live path (wasm SIMD's
// vector permutes) beside the lookup-table AES the page ran before, in the same run,
// on the same key schedule. Prints MB/s and the ratios; scripts/web-bench.sh runs it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "crypto/algorithms/mcrijndael.h"
#include "crypto/algorithms/mcrijndael_ttables.h"

namespace {

class Aes : public TMC_rijndael {
 public:
  using TMC_rijndael::ChainVector;
  using TMC_rijndael::DecRoundKeys;
  using TMC_rijndael::EncRoundKeys;
  using TMC_rijndael::RoundCount;
};

// The block-by-block CBC loop of the mode code, over the lookup-table blocks.
void TableCbc(Aes& aes, std::uint8_t* data, std::size_t n, bool encrypt) {
  std::uint8_t* chain = aes.ChainVector;
  for (std::size_t k = 0; k < n; k += 16) {
    std::uint8_t x[16], c[16];
    if (encrypt) {
      for (int i = 0; i < 16; ++i) x[i] = data[k + i] ^ chain[i];
      ttables::EncryptBlock(aes.EncRoundKeys, aes.RoundCount, x, chain);
      for (int i = 0; i < 16; ++i) data[k + i] = chain[i];
    } else {
      for (int i = 0; i < 16; ++i) c[i] = data[k + i];
      ttables::DecryptBlock(aes.DecRoundKeys, aes.RoundCount, c, x);
      for (int i = 0; i < 16; ++i) data[k + i] = x[i] ^ chain[i], chain[i] = c[i];
    }
  }
}

template <class F>
double MegabytesPerSecond(std::size_t n, F run) {
  using Clock = std::chrono::steady_clock;
  run();  // warm up
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return n / best / 1e6;
}

}  // namespace

int main() {
  const std::size_t n = 16u << 20;
  std::vector<std::uint8_t> data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  std::uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i + 1);
  const std::uint8_t iv[16] = {};
  Aes aes;
  aes.Init(key, 256, iv);

  // Both give the same bytes both ways, or the figures mean nothing.
  for (bool encrypt : {true, false}) {
    std::vector<std::uint8_t> a(data.begin(), data.begin() + 4096), b = a;
    aes.Reset();
    encrypt ? aes.EncryptCBC(a.data(), a.data(), 4096) : aes.DecryptCBC(a.data(), a.data(), 4096);
    aes.Reset();
    TableCbc(aes, b.data(), b.size(), encrypt);
    if (a != b) return std::fprintf(stderr, "the two AES paths differ\n"), 1;
  }
  std::printf("wasm AES-256 CBC, 16 MiB, best of 5 (MB/s); ours: %s\n", TMC_rijndael::Provider());
  for (bool encrypt : {true, false}) {
    const auto n32 = static_cast<std::uint32_t>(n);
    const double ours = MegabytesPerSecond(n, [&] {
      encrypt ? aes.EncryptCBC(data.data(), data.data(), n32) : aes.DecryptCBC(data.data(), data.data(), n32);
    });
    const double tables = MegabytesPerSecond(n, [&] { TableCbc(aes, data.data(), n, encrypt); });
    std::printf("%-8s constant time %8.1f   lookup tables %8.1f   ratio %.2f\n", encrypt ? "encrypt" : "decrypt",
                ours, tables, ours / tables);
  }
  return 0;
}
