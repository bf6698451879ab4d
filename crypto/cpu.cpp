/*
 * Asks the processor through CPUID which extensions it has, drops those whose register state the
 * OS does not save or whose prerequisites are absent, and then applies the MEMOCRYPT_CPU setting.
 * Current does both steps once, on first use, and holds the resulting features and the error text
 * together for Cpu and CpuSettingError.
 */
#include "crypto/cpu.h"

#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

struct Named {
  const char* name;
  bool CpuFeatures::*flag;
};

const Named kFeatureNames[] = {
    {"ssse3", &CpuFeatures::ssse3}, {"sse41", &CpuFeatures::sse41},   {"aesni", &CpuFeatures::aesni},
    {"shani", &CpuFeatures::shani}, {"avx2", &CpuFeatures::avx2},     {"avx512", &CpuFeatures::avx512},
    {"vaes", &CpuFeatures::vaes},
};

// Each feature is usable only with those the paths built on it need as well.
void Settle(CpuFeatures& f) noexcept {
  // The order matters, because each line reads flags settled above it. With ssse3 off, sse41 falls
  // first, then aesni and shani, and finally vaes.
  f.sse41 = f.sse41 && f.ssse3;
  f.aesni = f.aesni && f.sse41;
  f.shani = f.shani && f.sse41;
  f.avx512 = f.avx512 && f.avx2;
  f.vaes = f.vaes && f.avx512 && f.aesni;
}

CpuFeatures Detect() noexcept {
  CpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  f.ssse3 = c & (1u << 9);
  f.sse41 = c & (1u << 19);
  f.aesni = c & (1u << 25);
  const bool osxsave = c & (1u << 27);
  const bool avx = c & (1u << 28);

  // The OS must save the wide registers before their instructions may be used.
  unsigned long long xcr0 = 0;
  // xgetbv is an invalid instruction unless the OS has enabled XSAVE. Without it xcr0 stays 0, so
  // ymm and zmm are false and avx2 and avx512 stay off.
  if (osxsave) {
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    xcr0 = (static_cast<unsigned long long>(hi) << 32) | lo;
  }
  const bool ymm = avx && (xcr0 & 0x6) == 0x6;
  const bool zmm = ymm && (xcr0 & 0xE0) == 0xE0;

  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
    f.shani = b & (1u << 29);
    f.avx2 = ymm && (b & (1u << 5));
    const bool avx512f = b & (1u << 16), avx512bw = b & (1u << 30), avx512vbmi = c & (1u << 1);
    f.avx512 = zmm && avx512f && avx512bw && avx512vbmi;
    f.vaes = c & (1u << 9);
  }
  Settle(f);
#endif
  return f;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

struct Setting {
  CpuFeatures features;
  std::string error;
};

const Setting& Current() noexcept {
  // The environment is read on the first call only, so changing the variable later has no effect.
  static const Setting setting = [] {
    Setting s{Detect(), {}};
    if (const char* value = std::getenv("MEMOCRYPT_CPU")) s.error = MaskCpuFeatures(s.features, value);
    return s;
  }();
  return setting;
}

}  // namespace

std::string MaskCpuFeatures(CpuFeatures& features, std::string_view setting) {
  if (Trim(setting) == "portable") {
    features = CpuFeatures{};
    return {};
  }
  CpuFeatures masked = features;
  while (!setting.empty()) {
    const std::size_t comma = setting.find(',');
    const std::string_view item = Trim(setting.substr(0, comma));
    // Without a comma the rest is consumed whole; npos + 1 would wrap to 0, remove nothing and
    // loop forever.
    setting.remove_prefix(comma == std::string_view::npos ? setting.size() : comma + 1);
    if (item.empty()) continue;
    const Named* found = nullptr;
    if (item.front() == '-')
      for (const Named& n : kFeatureNames)
        if (item.substr(1) == n.name) found = &n;
    // An item without a leading "-" is never looked up, so "portable" inside a longer list ends
    // here too.
    if (!found) {
      features = CpuFeatures{};
      std::string known;
      for (const Named& n : kFeatureNames) known += std::string(known.empty() ? "" : ", ") + n.name;
      if (item.front() != '-')
        return "MEMOCRYPT_CPU: \"" + std::string(item) +
               "\" is neither \"portable\" nor a feature to turn off, such as \"-vaes\"";
      return "MEMOCRYPT_CPU: unknown feature \"" + std::string(item.substr(1)) + "\" (known: " + known + ")";
    }
    masked.*(found->flag) = false;
  }
  // Carries the mask on to dependent features: "-avx2" also clears avx512 and then vaes.
  Settle(masked);
  features = masked;
  return {};
}

const CpuFeatures& Cpu() noexcept { return Current().features; }

const std::string& CpuSettingError() noexcept { return Current().error; }
