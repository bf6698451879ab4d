// The sized block cipher bases: IV handling and the five chaining modes, written once
// over the block length and used as TMC_blockcipher64 and TMC_blockcipher128.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/mccore.h"

template <std::uint32_t B>
class TMC_blockcipherN : public TMC_blockcipher {
  static_assert(B == 8 || B == 16);

 public:
  static constexpr std::uint32_t kBlockBytes = B;

  explicit TMC_blockcipherN(TComponent* owner = nullptr);
  ~TMC_blockcipherN() override;

  static std::int32_t GetBlockSize() { return static_cast<std::int32_t>(B * 8); }
  std::int32_t BlockSize() const override { return GetBlockSize(); }

  // Keys the cipher; a null iv means the IV is the encryption of the all-zero block.
  void Init(const void* key, std::uint32_t size, const void* iv) override;
  // Fills both vectors with 0xFF, then clears the initialised flag.
  void Burn() override;
  // Restarts the chain from the IV.
  void Reset() override;
  void SetIV(const void* value) override;
  // Copies the running chain vector, the state the next call continues from.
  void GetIV(void* value) override;

  void EncryptCBC(const void* in, void* out, std::uint32_t size) override;
  void DecryptCBC(const void* in, void* out, std::uint32_t size) override;
  void EncryptCFB8bit(const void* in, void* out, std::uint32_t size) override;
  void DecryptCFB8bit(const void* in, void* out, std::uint32_t size) override;
  void EncryptCFBblock(const void* in, void* out, std::uint32_t size) override;
  void DecryptCFBblock(const void* in, void* out, std::uint32_t size) override;
  void EncryptOFB(const void* in, void* out, std::uint32_t size) override;
  void DecryptOFB(const void* in, void* out, std::uint32_t size) override;
  void EncryptCTR(const void* in, void* out, std::uint32_t size) override;
  void DecryptCTR(const void* in, void* out, std::uint32_t size) override;

 protected:
  // Adds one to ChainVector read as a big-endian number.
  void IncCounter() noexcept;

  // Whole-block work that a concrete cipher may do many blocks at a time, for hardware
  // that keeps several blocks in flight. Each works on ChainVector exactly as the
  // block-by-block loop would and returns true; the default returns false and the mode
  // then goes block by block through EncryptECB and DecryptECB.
  virtual bool BulkEncryptCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    (void)in, (void)out, (void)blocks;
    return false;
  }
  virtual bool BulkDecryptCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    (void)in, (void)out, (void)blocks;
    return false;
  }
  virtual bool BulkCTR(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    (void)in, (void)out, (void)blocks;
    return false;
  }

  std::uint8_t StartVector[B];
  std::uint8_t ChainVector[B];

 private:
  void CheckInitialized() const;
  // The tail rule shared by CBC, block CFB and OFB: C := E(C), out := in XOR C.
  void XorTail(const std::uint8_t* in, std::uint8_t* out, std::uint32_t t);
};

using TMC_blockcipher64 = TMC_blockcipherN<8>;
using TMC_blockcipher128 = TMC_blockcipherN<16>;

extern template class TMC_blockcipherN<8>;
extern template class TMC_blockcipherN<16>;
