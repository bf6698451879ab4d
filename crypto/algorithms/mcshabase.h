// What SHA-1 and SHA-256 share around their compression functions: the message
// buffer, the 64-bit bit count, the padding, the big-endian digest and the wiping.
// An algorithm derives from TMC_shabase<Itself, state words> and supplies
// kInitialState and CompressBlocks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypto/mcconst.h"
#include "crypto/mccore.h"
#include "crypto/wipe.h"

// SHA words are big-endian; on a big-endian host there is nothing to swap.
inline std::uint32_t BigEndian32(std::uint32_t x) noexcept {
  if constexpr (std::endian::native == std::endian::little)
    return (x >> 24) | ((x >> 8) & 0x0000FF00u) | ((x << 8) & 0x00FF0000u) | (x << 24);
  return x;
}

template <class Derived, std::size_t Words>
class TMC_shabase : public TMC_hash {
 public:
  // A new instance is all zero and uninitialised; construction burns nothing.
  using TMC_hash::TMC_hash;
  // Burn is final here, so this destructor reaches it.
  ~TMC_shabase() override {
    if (fInitialized) Burn();
  }

  // Discards any message in progress and starts a new one.
  void Init() override {
    Burn();
    std::memcpy(HashState, Derived::kInitialState, sizeof HashState);
    fInitialized = true;
  }

  // Uninitialised: throws, changes nothing.
  void Update(const void* buffer, std::uint32_t size) override {
    if (!fInitialized) throw EMC_hash(kHashNotInitialized);
    const std::uint32_t bits = size << 3;
    BitCountHigh += size >> 29;
    BitCountLow += bits;
    if (BitCountLow < bits) ++BitCountHigh;

    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (size > 0) {
      const std::uint32_t room = 64 - BlockFill;
      if (size < room) {
        std::memcpy(BlockBuffer + BlockFill, p, size);
        BlockFill += size;
        break;
      }
      if (BlockFill == 0) {
        // Whole blocks are compressed where they lie, in one call, so that the hardware
        // path keeps the state in its registers from block to block.
        const std::uint32_t blocks = size / 64;
        Derived::CompressBlocks(HashState, p, blocks);
        p += 64 * blocks;
        size -= 64 * blocks;
        continue;
      }
      std::memcpy(BlockBuffer + BlockFill, p, room);
      p += room;
      size -= room;
      Compress();
    }
  }

  // Writes the digest, then burns. Uninitialised: throws, writes nothing.
  void Final(void* digest) override {
    if (!fInitialized) throw EMC_hash(kHashNotInitialized);
    // The bytes behind BlockFill are already zero, so only the 0x80 marker is written.
    BlockBuffer[BlockFill] = 0x80;
    // No room for the 8-byte length: it goes into a fresh block of its own.
    if (BlockFill >= 56) Compress();
    for (int i = 0; i < 4; ++i) {
      BlockBuffer[56 + i] = static_cast<std::uint8_t>(BitCountHigh >> (24 - 8 * i));
      BlockBuffer[60 + i] = static_cast<std::uint8_t>(BitCountLow >> (24 - 8 * i));
    }
    Compress();
    for (auto& word : HashState) word = BigEndian32(word);
    std::memcpy(digest, HashState, sizeof HashState);
    Burn();
  }

  // Zeroes every field and clears the initialised flag; allowed in any state.
  void Burn() final {
    BitCountHigh = 0;
    BitCountLow = 0;
    BlockFill = 0;
    SecureWipe(BlockBuffer, sizeof BlockBuffer);
    SecureWipe(HashState, sizeof HashState);
    fInitialized = false;
  }

 protected:
  // The self-test both algorithms run: the one-block ("abc") and the two-block example
  // of FIPS 180, hashed on one instance, compared with their digests.
  static bool KnownAnswers(const std::uint8_t (&oneBlock)[4 * Words], const std::uint8_t (&twoBlocks)[4 * Words]) {
    Derived hash(nullptr);
    std::uint8_t digest[4 * Words];

    hash.Init();
    hash.UpdateStr("abc");
    hash.Final(digest);
    const bool one = std::memcmp(digest, oneBlock, sizeof digest) == 0;

    hash.Init();
    hash.UpdateStr("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
    hash.Final(digest);
    const bool two = std::memcmp(digest, twoBlocks, sizeof digest) == 0;

    SecureWipe(digest, sizeof digest);
    return one && two;
  }

  // Message length in bits, modulo 2^64.
  std::uint32_t BitCountHigh = {};
  std::uint32_t BitCountLow = {};
  // Bytes waiting in BlockBuffer, always below 64 between calls. Every byte from
  // BlockFill on is zero, which Final's padding relies on.
  std::uint32_t BlockFill = {};
  std::uint32_t HashState[Words] = {};
  std::uint8_t BlockBuffer[64] = {};

 private:
  // Compresses BlockBuffer into HashState, then empties and wipes the buffer.
  void Compress() {
    BlockFill = 0;
    Derived::CompressBlocks(HashState, BlockBuffer, 1);
    SecureWipe(BlockBuffer, sizeof BlockBuffer);
  }
};
