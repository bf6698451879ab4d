#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "cpu.h"

namespace {

// The portable runs of the suite rely on the override switching every path off.
TEST(Cpu, PortableOverrideTurnsEveryFeatureOff) {
  const char* forced = std::getenv("MEMOCRYPT_CPU");
  const CpuFeatures& f = Cpu();
  if (forced && std::strcmp(forced, "portable") == 0) {
    EXPECT_FALSE(f.ssse3 || f.sse41 || f.aesni || f.shani || f.avx2 || f.avx512 || f.vaes);
  } else {
    // Wider features imply the narrower ones they are used with.
    EXPECT_TRUE(!f.vaes || (f.avx512 && f.aesni));
    EXPECT_TRUE(!f.avx512 || f.avx2);
    EXPECT_TRUE(!(f.aesni || f.shani) || f.sse41);
    RecordProperty("features", std::string(f.aesni ? "aesni " : "") + (f.shani ? "shani " : "") +
                                   (f.avx2 ? "avx2 " : "") + (f.avx512 ? "avx512 " : "") + (f.vaes ? "vaes" : ""));
  }
}

}  // namespace
