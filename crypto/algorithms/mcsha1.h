// SHA-1 message digest (FIPS 180-4), fed in pieces of any size. It turns the
// passphrase of the line-by-line commands into the RC4 key.
#pragma once

#include <cstdint>
#include <string>

#include "mccore.h"

class TMC_sha1 : public TMC_hash {
 public:
  // A new instance is all zero and uninitialised; construction burns nothing.
  using TMC_hash::TMC_hash;
  // The base destructor cannot reach this class's Burn, so the wipe happens here.
  ~TMC_sha1() override {
    if (fInitialized) Burn();
  }

  static std::int32_t GetId() { return 2; }
  static std::string GetAlgorithm() { return "SHA1"; }
  static std::int32_t GetHashSize() { return 160; }
  // Hashes the one-block and the two-block example of FIPS 180 and compares the digests.
  static bool SelfTest();
  TMC_hashclass ClassType() const override { return ClassOf<TMC_sha1>(); }

  // Discards any message in progress and starts a new one.
  void Init() override;
  // Writes the 20-byte digest, then burns. Uninitialised: throws, writes nothing.
  void Final(void* digest) override;
  // Zeroes every field and clears the initialised flag; allowed in any state.
  void Burn() override;
  // Uninitialised: throws, changes nothing.
  void Update(const void* buffer, std::uint32_t size) override;

 protected:
  // Message length in bits, modulo 2^64.
  std::uint32_t BitCountHigh = {};
  std::uint32_t BitCountLow = {};
  // Bytes waiting in BlockBuffer, always below 64 between calls. Every byte from
  // BlockFill on is zero, which Final's padding relies on.
  std::uint32_t BlockFill = {};
  std::uint32_t HashState[5] = {};
  std::uint8_t BlockBuffer[64] = {};

 private:
  // Compresses BlockBuffer into HashState, then empties and wipes the buffer.
  void Compress();
};
