#include "selftest.h"

#include "mcrc4.h"
#include "mcrijndael.h"
#include "mcsha1.h"
#include "mcsha256.h"

namespace {

struct Algorithm {
  std::string (*name)();
  bool (*selfTest)();
};

template <class T>
constexpr Algorithm Entry() {
  return {ClassOf<T>()->GetAlgorithm, ClassOf<T>()->SelfTest};
}

const Algorithm kAlgorithms[] = {Entry<TMC_rijndael>(), Entry<TMC_rc4>(), Entry<TMC_sha1>(), Entry<TMC_sha256>()};

}  // namespace

bool RunSelfTests(std::ostream& out) {
  bool all = true;
  for (const Algorithm& a : kAlgorithms) {
    const bool ok = a.selfTest();
    out << a.name() << (ok ? " ok" : " FAILED") << '\n';
    all = all && ok;
  }
  return all;
}
