// SHA-1 message digest (FIPS 180-4), fed in pieces of any size. It turns the
// passphrase of the line-by-line commands into the RC4 key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto/algorithms/mcshabase.h"

class TMC_sha1 : public TMC_shabase<TMC_sha1, 5> {
 public:
  using TMC_shabase::TMC_shabase;

  static std::int32_t GetId() { return 2; }
  static std::string GetAlgorithm() { return "SHA1"; }
  static std::int32_t GetHashSize() { return 160; }
  // Hashes the one-block and the two-block example of FIPS 180 and compares the digests.
  static bool SelfTest();
  // The code that runs on this machine: "SHA-NI" or "portable".
  static const char* Provider() noexcept;
  TMC_hashclass ClassType() const override { return ClassOf<TMC_sha1>(); }

 private:
  friend TMC_shabase;
  static const std::uint32_t kInitialState[5];
  // Compresses count consecutive 64-byte blocks into state.
  static void CompressBlocks(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count) noexcept;
};
