#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "crypto/cpu.h"
#include "crypto/mcbase64.h"
#include "crypto/algorithms/mcrijndael.h"
#include "crypto/algorithms/mcsha1.h"
#include "tests/support/cpu_paths.h"

namespace {

// The setting of each rung took effect.
MEMOCRYPT_CPU_PATHS(Cpu, "*");

std::string Names(const CpuFeatures& f) {
  std::string names;
  for (const auto& [flag, name] : {std::pair{f.ssse3, "ssse3"}, {f.sse41, "sse41"}, {f.aesni, "aesni"},
                                   {f.shani, "shani"}, {f.avx2, "avx2"}, {f.avx512, "avx512"}, {f.vaes, "vaes"}})
    if (flag) names += std::string(names.empty() ? "" : " ") + name;
  return names;
}

CpuFeatures Everything() { return {true, true, true, true, true, true, true}; }

struct MaskCase {
  const char* setting;
  const char* left;   // the features still on, from a machine that has them all
  const char* error;  // a part of the message, or "" when the setting is understood
};

const MaskCase kMasks[] = {
    {"", "ssse3 sse41 aesni shani avx2 avx512 vaes", ""},
    {"portable", "", ""},
    {" portable ", "", ""},
    {"-vaes", "ssse3 sse41 aesni shani avx2 avx512", ""},
    {"-vaes,-avx2", "ssse3 sse41 aesni shani", ""},
    // What is built on a masked feature goes with it.
    {"-avx2", "ssse3 sse41 aesni shani", ""},
    {"-aesni", "ssse3 sse41 shani avx2 avx512", ""},
    {"-sse41", "ssse3 avx2 avx512", ""},
    {"-ssse3", "avx2 avx512", ""},
    {" -shani , -avx512,", "ssse3 sse41 aesni avx2", ""},
    // Not understood: nothing is left on, and the message says what was wrong.
    {"-vaes,-avx3", "", "unknown feature \"avx3\""},
    {"vaes", "", "\"vaes\" is neither \"portable\" nor a feature to turn off"},
    {"portable,-vaes", "", "\"portable\" is neither"},
};

TEST(Cpu, SettingsMaskFeaturesAndWhatIsBuiltOnThem) {
  for (const MaskCase& c : kMasks) {
    SCOPED_TRACE(std::string("MEMOCRYPT_CPU=") + c.setting);
    CpuFeatures f = Everything();
    const std::string error = MaskCpuFeatures(f, c.setting);
    EXPECT_EQ(Names(f), c.left);
    if (*c.error == '\0')
      EXPECT_EQ(error, "");
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// The suite runs again under other settings; one that is not understood would
// quietly test the same paths twice.
TEST(Cpu, SettingOfThisRunIsUnderstoodAndApplied) {
  EXPECT_EQ(CpuSettingError(), "");
  const CpuFeatures& f = Cpu();
  // Masking again changes nothing when the setting was applied.
  if (const char* setting = std::getenv("MEMOCRYPT_CPU")) {
    CpuFeatures again = f;
    MaskCpuFeatures(again, setting);
    EXPECT_EQ(Names(again), Names(f));
  }
  // Wider features imply the narrower ones they are used with.
  EXPECT_TRUE(!f.vaes || (f.avx512 && f.aesni));
  EXPECT_TRUE(!f.avx512 || f.avx2);
  EXPECT_TRUE(!(f.aesni || f.shani) || f.sse41);
  RecordProperty("features", Names(f));
  RecordProperty("paths", std::string("Rijndael ") + TMC_rijndael::Provider() + "; SHA " + TMC_sha1::Provider() +
                              "; Base64 " + Base64Provider());
}

}  // namespace
