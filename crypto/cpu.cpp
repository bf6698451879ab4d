#include "cpu.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

CpuFeatures Detect() noexcept {
  CpuFeatures f;
  const char* forced = std::getenv("MEMOCRYPT_CPU");
  if (forced && std::strcmp(forced, "portable") == 0) return f;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  f.ssse3 = c & (1u << 9);
  f.sse41 = c & (1u << 19);
  f.aesni = (c & (1u << 25)) && f.sse41;
  const bool osxsave = c & (1u << 27);
  const bool avx = c & (1u << 28);

  // The OS must save the wide registers before their instructions may be used.
  unsigned long long xcr0 = 0;
  if (osxsave) {
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    xcr0 = (static_cast<unsigned long long>(hi) << 32) | lo;
  }
  const bool ymm = avx && (xcr0 & 0x6) == 0x6;
  const bool zmm = ymm && (xcr0 & 0xE0) == 0xE0;

  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
    f.shani = (b & (1u << 29)) && f.sse41;
    f.avx2 = ymm && (b & (1u << 5));
    const bool avx512f = b & (1u << 16), avx512bw = b & (1u << 30), avx512vbmi = c & (1u << 1);
    f.avx512 = zmm && f.avx2 && avx512f && avx512bw && avx512vbmi;
    f.vaes = f.avx512 && f.aesni && (c & (1u << 9));
  }
#endif
  return f;
}

}  // namespace

const CpuFeatures& Cpu() noexcept {
  static const CpuFeatures features = Detect();
  return features;
}
