/*
 * Tests component ownership, the class references of ciphers and hashes, and the exception texts.
 * Probes append their ids to a log as they die, which makes the order of destruction visible. The
 * class tests ask a class reference for its facts, create an instance from it under an owner, and
 * expect the same answers from that instance.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "crypto/mcconst.h"
#include "crypto/mccore.h"
#include "crypto/algorithms/mcrc4.h"
#include "crypto/algorithms/mcrijndael.h"
#include "crypto/algorithms/mcsha1.h"
#include "crypto/algorithms/mcsha256.h"

namespace {

// Records its own destruction so ownership can be observed.
class Probe : public TComponent {
 public:
  // The log is held by reference, so it must be declared before the probes and outlive them.
  Probe(TComponent* owner, std::vector<int>& log, int id) : TComponent(owner), log_(log), id_(id) {}
  ~Probe() override { log_.push_back(id_); }

 private:
  std::vector<int>& log_;
  int id_;
};

TEST(Component, OwnerDestroysWhatItOwns) {
  std::vector<int> log;
  {
    Probe root(nullptr, log, 0);
    auto* a = new Probe(&root, log, 1);
    // No delete is needed, since the owner destroys it.
    new Probe(a, log, 2);
    new Probe(&root, log, 3);
    // Only direct children count: 1 and 3, not 2, which belongs to a.
    EXPECT_EQ(root.ComponentCount(), 2);
    EXPECT_EQ(a->Owner(), &root);
  }
  // A destructor's own body runs before its base's, so root logs 0 before its children go. They
  // are destroyed last to first: 3, then 1, which logs itself before its own child 2.
  EXPECT_EQ(log, (std::vector<int>{0, 3, 1, 2}));
}

TEST(Component, DestroyingAnOwnedComponentLeavesItsOwner) {
  std::vector<int> log;
  Probe root(nullptr, log, 0);
  auto* a = new Probe(&root, log, 1);
  new Probe(&root, log, 2);
  delete a;
  // The deleted child has to leave the owner's list, or root would delete it a second time at the
  // end of the test.
  ASSERT_EQ(root.ComponentCount(), 1);
  EXPECT_NE(root.Components(0), a);
}

// Class-level answers reach the most derived class, through a class reference and
// through an instance it made, seen as the base; the informational properties ignore
// writes. Ids and names are the framework's published ones, which stored settings use.
struct ClassCase {
  TMC_cipherclass cls;
  std::int32_t id;
  const char* algorithm;
  // In bits; the base class, having no algorithm, answers -1.
  std::int32_t maxKeySize;
  bool selfTest;
};

TEST(ClassReference, CipherInformationReachesTheMostDerivedClass) {
  const ClassCase cases[] = {
      {ClassOf<TMC_rijndael>(), 9, "Rijndael", 256, true},
      {ClassOf<TMC_rc4>(), 19, "RC4", 2048, true},
      {ClassOf<TMC_cipher>(), -1, "", -1, false},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.algorithm);
    EXPECT_EQ(c.cls->GetId(), c.id);
    EXPECT_EQ(c.cls->GetAlgorithm(), c.algorithm);
    EXPECT_EQ(c.cls->GetMaxKeySize(), c.maxKeySize);
    EXPECT_EQ(c.cls->SelfTest(), c.selfTest);

    // A new owner for each case, which frees the created cipher at the end of the loop body.
    TComponent owner;
    TMC_cipher* cipher = c.cls->Create(&owner);
    EXPECT_EQ(cipher->Owner(), &owner);
    EXPECT_EQ(cipher->ClassType(), c.cls);
    EXPECT_EQ(cipher->Id(), c.id);
    EXPECT_EQ(cipher->Algorithm(), c.algorithm);
    EXPECT_EQ(cipher->MaxKeySize(), c.maxKeySize);
    // 99, "x" and 1 match no row of the table, so a setter that stored its value would show up
    // below.
    cipher->SetId(99);
    cipher->SetAlgorithm("x");
    cipher->SetMaxKeySize(1);
    EXPECT_EQ(cipher->Id(), c.id);
    EXPECT_EQ(cipher->Algorithm(), c.algorithm);
    EXPECT_EQ(cipher->MaxKeySize(), c.maxKeySize);
  }
}

TEST(ClassReference, HashInformationAndConstruction) {
  TMC_hashclass sha1 = ClassOf<TMC_sha1>(), sha256 = ClassOf<TMC_sha256>(), base = ClassOf<TMC_hash>();
  EXPECT_EQ(sha1->GetHashSize(), 160);
  EXPECT_EQ(sha256->GetHashSize(), 256);
  EXPECT_EQ(base->GetHashSize(), -1);
  EXPECT_EQ(base->GetAlgorithm(), "");
  EXPECT_FALSE(base->SelfTest());

  TComponent owner;
  TMC_hash* made = sha256->Create(&owner);
  EXPECT_EQ(made->Owner(), &owner);
  EXPECT_EQ(made->Algorithm(), "SHA256");
  EXPECT_EQ(made->ClassType(), sha256);
  // 1 is neither the real size nor the real id, so a stored write would be noticed.
  made->SetHashSize(1);
  made->SetId(1);
  EXPECT_EQ(made->HashSize(), 256);
  EXPECT_EQ(made->Id(), 28);
}

TEST(Exceptions, HierarchyAndTexts) {
  try {
    throw EMC_blockcipher(kCipherNotInitialized);
  } catch (const EMC_cipher& e) {  // block cipher failures are cipher failures
    EXPECT_EQ(e.Message(), "Cipher not initialized");
    EXPECT_STREQ(e.what(), "Cipher not initialized");
  }
  // The texts are spelled out here so that a change to a constant fails the test.
  EXPECT_STREQ(kInvalidKeySize, "Invalid key size");
  EXPECT_STREQ(kHashDigestMemory, "Unable to allocate sufficient memory for hash digest");
  EXPECT_STREQ(kHashNotInitialized, "Hash not initialized");
  EXPECT_EQ(EAbort().Message(), "Operation aborted");
  // Binding to a const reference keeps the temporary alive until the end of the test, and reads
  // the message through the base type.
  const Exception& hash = EMC_hash(kHashNotInitialized);
  EXPECT_EQ(hash.Message(), kHashNotInitialized);
}

}  // namespace
