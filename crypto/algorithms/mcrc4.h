// RC4 stream cipher. The generator's indices restart at zero at every Encrypt or
// Decrypt call while the permutation carries over, which the line format relies on.
#pragma once

#include <cstdint>

#include "crypto/mccore.h"

class TMC_rc4 : public TMC_cipher {
 public:
  explicit TMC_rc4(TComponent* owner = nullptr);
  ~TMC_rc4() override;

  static std::int32_t GetId() { return 19; }
  static std::string GetAlgorithm() { return "RC4"; }
  static std::int32_t GetMaxKeySize() { return 2048; }
  static bool SelfTest();
  // RC4 has no hardware path.
  static const char* Provider() noexcept { return "portable"; }
  TMC_cipherclass ClassType() const override { return ClassOf<TMC_rc4>(); }

  // Keys with the first size bits of key; iv is ignored. A size that leaves no whole
  // key byte (4 bits) is rejected like any other invalid size.
  void Init(const void* key, std::uint32_t size, const void* iv) override;
  // Fills both permutations with 0xFF and clears the initialised flag.
  void Burn() override;
  // Returns to the permutation the key schedule left; checks nothing.
  void Reset() override;
  void Encrypt(const void* in, void* out, std::uint32_t size) override;
  void Decrypt(const void* in, void* out, std::uint32_t size) override;

  // The generator's two indices. Encrypt and Decrypt start a fresh pair at every call;
  // a caller that feeds one call's worth of bytes in several pieces (a line too long to
  // hold at once) carries the pair from piece to piece with EncryptPiece.
  struct Indices {
    std::uint8_t i = 0, j = 0;
  };
  void EncryptPiece(const void* in, void* out, std::uint32_t size, Indices& indices);

 protected:
  std::uint8_t Permutation[256];
  std::uint8_t InitialPermutation[256];
};
