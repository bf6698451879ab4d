// Runs every AES operation on the path MEMOCRYPT_CPU selects with the key, the IV and
// the texts marked undefined for valgrind's memcheck. Memcheck then reports every
// branch and every memory address that depends on them: a secret-dependent table
// lookup or jump. Run under `valgrind --error-exitcode=1`; outside valgrind the
// requests do nothing and the program only checks its round trips.
#include <valgrind/memcheck.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "crypto/cpu.h"
#include "crypto/algorithms/mcrijndael.h"

namespace {

void Secret(const void* p, std::size_t n) { (void)VALGRIND_MAKE_MEM_UNDEFINED(p, n); }
// A result is compared only once it is declared public, so the compare itself is not reported.
void Public(const void* p, std::size_t n) { (void)VALGRIND_MAKE_MEM_DEFINED(p, n); }

bool RoundTrip(std::uint32_t bits) {
  // Nine whole blocks and a tail: the bulk paths, their one-block remainders and the tail.
  constexpr std::uint32_t kSize = 9 * 16 + 5;
  std::uint8_t key[32], iv[16], plain[kSize], cipher[kSize], back[kSize];
  for (unsigned i = 0; i < sizeof key; ++i) key[i] = static_cast<std::uint8_t>(7 * i + 1);
  for (unsigned i = 0; i < sizeof iv; ++i) iv[i] = static_cast<std::uint8_t>(3 * i);
  for (unsigned i = 0; i < kSize; ++i) plain[i] = static_cast<std::uint8_t>(i * i);
  Secret(key, sizeof key);
  Secret(iv, sizeof iv);
  Secret(plain, sizeof plain);

  TMC_rijndael aes;
  aes.Init(key, bits, iv);
  aes.EncryptCBC(plain, cipher, kSize);
  aes.Reset();
  aes.DecryptCBC(cipher, back, kSize);
  // Single blocks, and the IV made from the key (the encryption of the zero block).
  aes.EncryptECB(plain, cipher);
  aes.DecryptECB(cipher, back);
  aes.Init(key, bits, nullptr);
  aes.EncryptCTR(plain, cipher + 16, kSize - 16);
  aes.Burn();

  Public(plain, sizeof plain);
  Public(back, sizeof back);
  return std::memcmp(plain, back, kSize) == 0;
}

}  // namespace

int main() {
  if (!CpuSettingError().empty()) return std::fprintf(stderr, "%s\n", CpuSettingError().c_str()), 2;
  std::printf("AES path: %s\n", TMC_rijndael::Provider());
  bool ok = true;
  for (std::uint32_t bits : {128u, 192u, 256u}) ok = RoundTrip(bits) && ok;
  if (!ok) std::fprintf(stderr, "a round trip failed\n");
  return ok ? 0 : 1;
}
