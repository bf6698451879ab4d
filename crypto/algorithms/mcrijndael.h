// Rijndael with a 128-bit block and keys of up to 256 bits: AES for 128-, 192- and
// 256-bit keys. Shorter keys act as the next AES key length padded with zero bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "crypto/mcblockciphers.h"

class TMC_rijndael : public TMC_blockcipher128 {
 public:
  explicit TMC_rijndael(TComponent* owner = nullptr);
  ~TMC_rijndael() override;

  static std::int32_t GetId() { return 9; }
  static std::string GetAlgorithm() { return "Rijndael"; }
  static std::int32_t GetMaxKeySize() { return 256; }
  // Known-answer tests for 128-, 192- and 256-bit keys on a temporary instance.
  static bool SelfTest();
  // The code that runs on this machine: "AES-NI, VAES" (AES-NI, with CBC decryption on
  // VAES), "AES-NI" or "portable".
  static const char* Provider() noexcept;
  TMC_cipherclass ClassType() const override { return ClassOf<TMC_rijndael>(); }

  // Zeroes both key schedules and RoundCount, then burns the vectors.
  void Burn() override;
  // Uses the first size / 8 key bytes; bits past the last whole byte are ignored.
  void InitKey(const void* key, std::uint32_t size) override;
  void EncryptECB(const void* in, void* out) override;
  void DecryptECB(const void* in, void* out) override;

 protected:
  // Several blocks at a time: on AES-NI or VAES where the processor has them, else
  // bitsliced.
  bool BulkEncryptCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
  bool BulkDecryptCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;
  bool BulkCTR(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) override;

  // 10, 12 or 14 while keyed; 0 after Burn.
  std::uint32_t RoundCount;
  // Row r, words 0 to 3, is round key r. Words 4 to 7 and the rows past RoundCount
  // are never written and stay zero.
  std::uint32_t EncRoundKeys[15][8];
  // The same for the equivalent inverse cipher: rows 1 to RoundCount - 1 are the
  // encryption round keys passed through InvMixColumns.
  std::uint32_t DecRoundKeys[15][8];
};

// The constant tables, shared by all instances. A word (a, b, c, d) holds a in its low
// byte, so a word read little-endian from a block is one column of the state.
namespace mcrijndael {
extern const std::array<std::uint8_t, 256> SBox;
extern const std::array<std::uint8_t, 256> InvSBox;
// S-box, ShiftRows and MixColumns in one lookup per byte, one table per state row: the
// lookup-table AES of mcrijndael_ttables.h, the benchmarks' baseline. No path of the
// cipher reads a table at an index that depends on the key or the text.
extern const std::array<std::uint32_t, 256> EncTable0, EncTable1, EncTable2, EncTable3;
// The same for the inverse cipher, over InvSBox and InvMixColumns.
extern const std::array<std::uint32_t, 256> DecTable0, DecTable1, DecTable2, DecTable3;
// InvMixColumns alone, for turning encryption round keys into decryption ones.
extern const std::array<std::uint32_t, 256> InvMixTable0, InvMixTable1, InvMixTable2, InvMixTable3;
// x^i in GF(2^8), in the low byte; the key schedule uses at most the first 10.
extern const std::array<std::uint32_t, 30> RoundConstants;
}  // namespace mcrijndael
