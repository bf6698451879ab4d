/*
 * Computes a keyed hash as two nested SHA-256 runs. The constructor absorbs a 64-byte pad of the
 * key into each state, Update feeds the message to the inner one alone, and Final passes the inner
 * digest through the outer one. HmacSha256 wraps these three steps for a message held in one
 * piece.
 */
#include "crypto/kdf/hmac_sha256.h"

#include <cstring>

#include "crypto/wipe.h"

namespace {

// TMC_hash takes sizes of 32 bits: longer data goes in pieces.
void Feed(TMC_sha256& hash, std::span<const std::uint8_t> data) noexcept {
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  // What remains after the loop is at most 2^30 bytes, so the cast below loses nothing: 2.5 GiB
  // goes as 1, 1 and 0.5 GiB.
  while (data.size() > kPiece) {
    hash.Update(data.data(), kPiece);
    data = data.subspan(kPiece);
  }
  hash.Update(data.data(), static_cast<std::uint32_t>(data.size()));
}

}  // namespace

HmacSha256Context::HmacSha256Context(std::span<const std::uint8_t> key) noexcept {
  // A key longer than the block is hashed first; a shorter one is padded with zeros.
  std::uint8_t block[64] = {};
  if (key.size() > sizeof block) {
    inner_.Init();
    Feed(inner_, key);
    // The digest fills 32 bytes and the rest stay zero; inner_ is then started afresh for the
    // message.
    inner_.Final(block);
  } else if (!key.empty()) {
    std::memcpy(block, key.data(), key.size());
  }
  for (auto& b : block) b ^= 0x36;
  inner_.Init();
  inner_.Update(block, sizeof block);
  // Undoes the first pad and applies the second in one step: key byte 0x4A, now 0x7C, becomes
  // 0x16, which is 0x4A ^ 0x5C.
  for (auto& b : block) b ^= 0x36 ^ 0x5C;
  outer_.Init();
  outer_.Update(block, sizeof block);
  SecureWipe(block, sizeof block);
}

void HmacSha256Context::Update(std::span<const std::uint8_t> data) noexcept { Feed(inner_, data); }

void HmacSha256Context::Final(std::span<std::uint8_t, 32> mac) noexcept {
  std::uint8_t digest[32];
  inner_.Final(digest);
  outer_.Update(digest, sizeof digest);
  outer_.Final(mac.data());
  SecureWipe(digest, sizeof digest);
}

void HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message,
                std::span<std::uint8_t, 32> mac) noexcept {
  HmacSha256Context context(key);
  context.Update(message);
  context.Final(mac);
}

bool HmacSha256SelfTest() {
  // RFC 4231 test case 2: key "Jefe", message "what do ya want for nothing?".
  static const std::uint8_t kMac[32] = {
      0x5B, 0xDC, 0xC1, 0x46, 0xBF, 0x60, 0x75, 0x4E, 0x6A, 0x04, 0x24, 0x26, 0x08, 0x95, 0x75, 0xC7,
      0x5A, 0x00, 0x3F, 0x08, 0x9D, 0x27, 0x39, 0x83, 0x9D, 0xEC, 0x58, 0xB9, 0x64, 0xEC, 0x38, 0x43,
  };
  static const char kKey[] = "Jefe", kMessage[] = "what do ya want for nothing?";
  std::uint8_t mac[32];
  HmacSha256({reinterpret_cast<const std::uint8_t*>(kKey), sizeof kKey - 1},
             {reinterpret_cast<const std::uint8_t*>(kMessage), sizeof kMessage - 1}, mac);
  return std::memcmp(mac, kMac, 32) == 0;
}
