/*
 * Pairs each algorithm's name and provider with its self-test in one constant table, and runs the
 * table in two ways. RunSelfTests goes through the whole span and writes a report, while
 * CheckSelfTests writes nothing and throws at the first failure. Both check the CPU setting before
 * any test runs.
 */
#include "crypto/selftest.h"

#include "crypto/cpu.h"
#include "crypto/algorithms/mcrc4.h"
#include "crypto/algorithms/mcrijndael.h"
#include "crypto/algorithms/mcsha1.h"
#include "crypto/algorithms/mcsha256.h"
#include "crypto/algorithms/chacha20poly1305.h"
#include "crypto/algorithms/poly1305.h"
#include "crypto/kdf/hkdf_sha256.h"
#include "crypto/kdf/hmac_sha256.h"
#include "crypto/kdf/scrypt.h"

namespace {

template <class T>
constexpr SelfTestAlgorithm Entry() {
  return {ClassOf<T>()->GetAlgorithm, &T::Provider, ClassOf<T>()->SelfTest};
}

// The primitives outside the component framework: a name, their path, their test.
#define PRIMITIVE(name, provider, test) {[] { return std::string(name); }, provider, test}

// The HMAC and HKDF rows report the SHA-256 provider, and ChaCha20-Poly1305 reports that of
// ChaCha20 alone, so the Poly1305 path shows only in its own row.
const SelfTestAlgorithm kAlgorithms[] = {
    Entry<TMC_rijndael>(),
    Entry<TMC_rc4>(),
    Entry<TMC_sha1>(),
    Entry<TMC_sha256>(),
    PRIMITIVE("ChaCha20", &ChaCha20Provider, &ChaCha20SelfTest),
    PRIMITIVE("Poly1305", &Poly1305::Provider, &Poly1305::SelfTest),
    PRIMITIVE("ChaCha20-Poly1305", &ChaCha20Provider, &ChaCha20Poly1305SelfTest),
    PRIMITIVE("HMAC-SHA-256", &TMC_sha256::Provider, &HmacSha256SelfTest),
    PRIMITIVE("HKDF-SHA-256", &TMC_sha256::Provider, &HkdfSha256SelfTest),
    PRIMITIVE("scrypt", &ScryptProvider, &ScryptSelfTest),
};

#undef PRIMITIVE

// Under a setting that was not understood the paths tested are not the ones asked for.
void CheckCpuSetting() {
  if (!CpuSettingError().empty()) throw ESelfTest(CpuSettingError());
}

}  // namespace

std::span<const SelfTestAlgorithm> SelfTestAlgorithms() noexcept { return kAlgorithms; }

bool RunSelfTests(std::ostream& out, std::span<const SelfTestAlgorithm> algorithms) {
  CheckCpuSetting();
  bool all = true;
  for (const SelfTestAlgorithm& a : algorithms) {
    const bool ok = a.selfTest();
    out << a.name() << (ok ? ": ok (" : ": FAILED (") << a.provider() << ")\n";
    // The test has already run by now, so a failure does not skip later ones: pass, fail, pass
    // prints three lines and returns false.
    all = all && ok;
  }
  return all;
}

void CheckSelfTests(std::span<const SelfTestAlgorithm> algorithms) {
  CheckCpuSetting();
  for (const SelfTestAlgorithm& a : algorithms)
    if (!a.selfTest()) throw ESelfTest(a.name() + " self-test failed (" + a.provider() + ")");
}
