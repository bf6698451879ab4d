/*
 * Overwrites memory in a way the optimiser must keep, and clears vector registers by the widest
 * method the processor supports.
 */
#include "crypto/wipe.h"

#include <cstring>

void SecureWipe(void* p, std::size_t size, std::uint8_t fill) noexcept {
  // An empty vector's data() may be null, which memset must not be given even for zero bytes.
  if (size == 0) return;
#if defined(__GNUC__) || defined(__clang__)
  std::memset(p, fill, size);
  // The empty asm claims to read the memory at p, so the memset above stays.
  __asm__ __volatile__("" : : "r"(p) : "memory");
#else
  volatile std::uint8_t* q = static_cast<volatile std::uint8_t*>(p);
  for (std::size_t i = 0; i < size; ++i) q[i] = fill;
#endif
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
namespace {
__attribute__((target("avx"))) void ZeroAllVectorRegisters() noexcept { __asm__ __volatile__("vzeroall" ::: "memory"); }
}  // namespace
#endif

void WipeLibraryVectorRegisters() noexcept {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool wide = __builtin_cpu_supports("avx512f");
  static const bool avx = __builtin_cpu_supports("avx");
  // Tested before avx because AVX-512 processors report both, and vzeroall alone leaves
  // zmm16-zmm31 untouched.
  if (wide) return WipeWideVectorRegisters();
  if (avx) return ZeroAllVectorRegisters();
  WipeVectorRegisters();
#endif
}
