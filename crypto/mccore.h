// The abstract hash and cipher components, their class references and exceptions,
// the block cipher base and XorBlock.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "crypto/exception.h"
#include "crypto/tcomponent.h"
#include "crypto/tstream.h"

class EMC_hash : public Exception {
  using Exception::Exception;
};
class EMC_cipher : public Exception {
  using Exception::Exception;
};
class EMC_blockcipher : public EMC_cipher {
  using EMC_cipher::EMC_cipher;
};

class TMC_hash;
class TMC_cipher;

// A class reference: what a class answers without an instance, and how to make one.
// Each algorithm declares the class-level answers as static functions; a class that
// declares none inherits its base's, so the reference reaches the most derived one.
struct TMC_hashclassinfo {
  std::int32_t (*GetId)();
  std::string (*GetAlgorithm)();
  std::int32_t (*GetHashSize)();
  bool (*SelfTest)();
  TMC_hash* (*Create)(TComponent* owner);
};
struct TMC_cipherclassinfo {
  std::int32_t (*GetId)();
  std::string (*GetAlgorithm)();
  std::int32_t (*GetMaxKeySize)();
  bool (*SelfTest)();
  TMC_cipher* (*Create)(TComponent* owner);
};
using TMC_hashclass = const TMC_hashclassinfo*;
using TMC_cipherclass = const TMC_cipherclassinfo*;

template <class T>
inline constexpr TMC_hashclassinfo kHashClassInfo = {
    &T::GetId, &T::GetAlgorithm, &T::GetHashSize, &T::SelfTest,
    [](TComponent* owner) -> TMC_hash* { return new T(owner); }};
template <class T>
inline constexpr TMC_cipherclassinfo kCipherClassInfo = {
    &T::GetId, &T::GetAlgorithm, &T::GetMaxKeySize, &T::SelfTest,
    [](TComponent* owner) -> TMC_cipher* { return new T(owner); }};

// The class reference of T: ClassOf<TMC_sha256>() is what InitStr takes.
template <class T>
constexpr auto ClassOf() {
  if constexpr (std::is_base_of_v<TMC_hash, T>)
    return &kHashClassInfo<T>;
  else
    return &kCipherClassInfo<T>;
}

// The informational properties a hash and a cipher share: they read the values of the
// instance's class (Component::ClassType) and ignore writes. Each kind adds its own size.
template <class Component>
class TMC_classproperties {
 public:
  std::int32_t _GetId() const { return Self().ClassType()->GetId(); }
  std::string _GetAlgorithm() const { return Self().ClassType()->GetAlgorithm(); }
  void DeadInt(std::int32_t) {}
  void DeadStr(const std::string&) {}

  std::int32_t Id() const { return _GetId(); }
  void SetId(std::int32_t value) { DeadInt(value); }
  std::string Algorithm() const { return _GetAlgorithm(); }
  void SetAlgorithm(const std::string& value) { DeadStr(value); }

 private:
  const Component& Self() const { return static_cast<const Component&>(*this); }
};

// Message digest. Algorithms override the virtual operations and the static class-level
// answers, and ClassType so that an instance reaches them. A hash has no key to burn
// at construction; an algorithm's destructor burns it when it is still initialised
// (a base destructor cannot reach the derived Burn).
class TMC_hash : public TComponent, public TMC_classproperties<TMC_hash> {
 public:
  using TComponent::TComponent;

  static std::int32_t GetId() { return -1; }
  static std::string GetAlgorithm() { return {}; }
  static std::int32_t GetHashSize() { return -1; }
  static bool SelfTest() { return false; }
  virtual TMC_hashclass ClassType() const { return ClassOf<TMC_hash>(); }

  virtual void Init() {}
  // Writes GetHashSize() / 8 bytes to digest, then wipes the state.
  virtual void Final(void* digest) { (void)digest; }
  virtual void Burn() {}
  virtual void Update(const void* buffer, std::uint32_t size) { (void)buffer, (void)size; }

  void UpdateStr(const std::string& str);
  // Feeds size bytes read from the stream in pieces of at most 8192 bytes.
  void UpdateStream(TStream& stream, std::uint32_t size);

  std::int32_t _GetHashSize() const { return ClassType()->GetHashSize(); }
  std::int32_t HashSize() const { return _GetHashSize(); }
  void SetHashSize(std::int32_t value) { DeadInt(value); }

  bool Initialized() const noexcept { return fInitialized; }

 protected:
  bool fInitialized = false;
};

// Symmetric cipher. Every class that overrides Burn calls it at the end of its own
// constructor and, when still initialised, in its destructor: C++ dispatches a virtual
// call made there to the class being built or torn down, so each level burns its own.
class TMC_cipher : public TComponent, public TMC_classproperties<TMC_cipher> {
 public:
  explicit TMC_cipher(TComponent* owner = nullptr);
  ~TMC_cipher() override;

  static std::int32_t GetId() { return -1; }
  static std::string GetAlgorithm() { return {}; }
  static std::int32_t GetMaxKeySize() { return -1; }
  static bool SelfTest() { return false; }
  virtual TMC_cipherclass ClassType() const { return ClassOf<TMC_cipher>(); }

  // Burns a previous key, then checks the key size in bits: it must be above 0, a
  // multiple of 4 and at most GetMaxKeySize(). The base reads neither key nor iv.
  virtual void Init(const void* key, std::uint32_t size, const void* iv);
  virtual void Burn();
  virtual void Reset() {}
  virtual void Encrypt(const void* in, void* out, std::uint32_t size) { (void)in, (void)out, (void)size; }
  virtual void Decrypt(const void* in, void* out, std::uint32_t size) { (void)in, (void)out, (void)size; }
  // Encrypt in one call, framed as Base64; DecryptString undoes it.
  virtual std::string EncryptString(const std::string& str);
  virtual std::string DecryptString(const std::string& str);

  // Keys the cipher with the digest of password under the given hash class.
  void InitStr(const std::string& password, TMC_hashclass hash);
  // Transform size bytes from one stream to the other in pieces of at most 8192 bytes;
  // return the number of bytes actually read.
  std::uint32_t EncryptStream(TStream& in, TStream& out, std::uint32_t size);
  std::uint32_t DecryptStream(TStream& in, TStream& out, std::uint32_t size);

  std::int32_t _GetMaxKeySize() const { return ClassType()->GetMaxKeySize(); }
  std::int32_t MaxKeySize() const { return _GetMaxKeySize(); }
  void SetMaxKeySize(std::int32_t value) { DeadInt(value); }

  bool Initialized() const noexcept { return fInitialized; }

 private:
  bool fInitialized = false;
};

enum TMC_ciphermode : std::uint8_t { cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR };

// Block cipher: Encrypt and Decrypt run the mode chosen by CipherMode, the string
// helpers always run 8-bit CFB. The sized bases (Mcblockciphers) give the modes their
// meaning; an algorithm supplies InitKey, EncryptECB and DecryptECB.
class TMC_blockcipher : public TMC_cipher {
 public:
  explicit TMC_blockcipher(TComponent* owner = nullptr) : TMC_cipher(owner) {}

  static std::int32_t GetBlockSize() { return -1; }

  TMC_ciphermode CipherMode = cmCBC;
  // Reads the block size of the object's class; writes are ignored.
  virtual std::int32_t BlockSize() const { return GetBlockSize(); }
  void SetBlockSize(std::int32_t value) { DeadInt(value); }

  void Encrypt(const void* in, void* out, std::uint32_t size) override;
  void Decrypt(const void* in, void* out, std::uint32_t size) override;
  std::string EncryptString(const std::string& str) override;
  std::string DecryptString(const std::string& str) override;

  virtual void InitKey(const void* key, std::uint32_t size) { (void)key, (void)size; }
  virtual void SetIV(const void* value) { (void)value; }
  virtual void GetIV(void* value) { (void)value; }
  virtual void EncryptECB(const void* in, void* out) { (void)in, (void)out; }
  virtual void DecryptECB(const void* in, void* out) { (void)in, (void)out; }
  virtual void EncryptCBC(const void* in, void* out, std::uint32_t size) { (void)in, (void)out, (void)size; }
  virtual void DecryptCBC(const void* in, void* out, std::uint32_t size) { (void)in, (void)out, (void)size; }
  virtual void EncryptCFB8bit(const void* in, void* out, std::uint32_t size) { (void)in, (void)out, (void)size; }
  virtual void DecryptCFB8bit(const void* in, void* out, std::uint32_t size) { (void)in, (void)out, (void)size; }
  virtual void EncryptCFBblock(const void* in, void* out, std::uint32_t size) { (void)in, (void)out, (void)size; }
  virtual void DecryptCFBblock(const void* in, void* out, std::uint32_t size) { (void)in, (void)out, (void)size; }
  virtual void EncryptOFB(const void* in, void* out, std::uint32_t size) { (void)in, (void)out, (void)size; }
  virtual void DecryptOFB(const void* in, void* out, std::uint32_t size) { (void)in, (void)out, (void)size; }
  virtual void EncryptCTR(const void* in, void* out, std::uint32_t size) { (void)in, (void)out, (void)size; }
  virtual void DecryptCTR(const void* in, void* out, std::uint32_t size) { (void)in, (void)out, (void)size; }
};

// target[i] ^= source[i] for i below size.
void XorBlock(void* target, const void* source, std::uint32_t size) noexcept;
