/*
 * Wraps a file key under a passphrase into a header stanza, and recovers it from one. Both
 * directions run scrypt over a labelled salt to get a wrapping key, use it for one AEAD call and
 * wipe it. Unwrapping settles every question of form and cost before scrypt runs, since that is
 * the expensive step and its cost is set by the header being read.
 */
#include "formats/age/scrypt_recipient.h"

#include <algorithm>
#include <array>
#include <string>

#include "crypto/wipe.h"
#include "messages/messageerror.h"

namespace {

constexpr char kType[] = "scrypt";
constexpr char kSaltLabel[] = "age-encryption.org/v1/scrypt";
constexpr unsigned kBlockSize = 8;  // scrypt's r
constexpr std::size_t kBodySize = kAgeFileKeySize + kAgeTagSize;

[[noreturn]] void Damaged() { throw MessageError(Msg::AgeHeaderDamaged); }

// The factor as the stanza writes it: digits without a leading zero. Saturates far
// above any factor that could be read.
constexpr std::uint64_t kFactorCap = std::uint64_t{1} << 40;
std::uint64_t ReadFactor(std::string_view text) {
  if (text.empty() || text[0] < '1' || text[0] > '9') Damaged();
  std::uint64_t factor = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') Damaged();
    // Clamping after every digit keeps the product below 2^44, so a digit string of any length
    // cannot overflow 64 bits.
    factor = std::min<std::uint64_t>(factor * 10 + static_cast<unsigned>(c - '0'), kFactorCap);
  }
  return factor;
}

// The memory scrypt needs at a factor, 128 * r * 2^factor = 2^(factor + 10) bytes, in
// the largest unit that keeps the number short.
std::string MemoryText(std::uint64_t factor, std::string_view text) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  const std::uint64_t bits = factor + 10;
  // Factor 23 gives bits 33, unit 3 and rest 3, so "8 GiB". Units stop at EiB: factor 60 gives
  // "1024 EiB", while factor 70 leaves rest at 20 and falls through to "2^80 B". A saturated
  // factor has lost its value, so its original digits are quoted instead.
  const std::uint64_t unit = std::min<std::uint64_t>(bits / 10, 6);
  const std::uint64_t rest = bits - 10 * unit;
  if (rest < 20) return std::to_string(std::uint64_t{1} << rest) + ' ' + kUnits[unit];
  if (factor < kFactorCap) return "2^" + std::to_string(bits) + " B";
  return "2^(" + std::string(text) + " + 10) B";
}

// scrypt of the passphrase under the labelled salt.
void WrapKey(std::string_view passphrase, std::span<const std::uint8_t> salt, unsigned factor,
             std::span<std::uint8_t, kAgeKeySize> key, const ScryptProgress& progress) {
  // Subtracting 1 leaves out the literal's terminating NUL, which is not part of the label. The
  // salt must be exactly kAgeSaltSize bytes, as the copy below has no bound of its own; both
  // callers ensure it.
  std::array<std::uint8_t, sizeof kSaltLabel - 1 + kAgeSaltSize> labelled;
  std::copy_n(kSaltLabel, sizeof kSaltLabel - 1, labelled.begin());
  std::copy(salt.begin(), salt.end(), labelled.begin() + sizeof kSaltLabel - 1);
  Scrypt({reinterpret_cast<const std::uint8_t*>(passphrase.data()), passphrase.size()}, labelled, factor,
         kBlockSize, 1, key, progress);
}

}  // namespace

AgeStanza WrapWithPassphrase(AgeFileKey fileKey, std::string_view passphrase, unsigned workFactor,
                             std::span<const std::uint8_t, kAgeSaltSize> salt, const ScryptProgress& progress) {
  if (workFactor < kAgeLowestWorkFactor || workFactor > kAgeHighestWorkFactor)
    throw MessageError(Msg::AgeWorkFactorRange, {{"factor", std::to_string(workFactor)}});
  std::array<std::uint8_t, kAgeKeySize> key;
  WrapKey(passphrase, salt, workFactor, key, progress);
  // The body is sized beforehand because AgeSealOnce writes 32 bytes through a bare pointer: the
  // 16-byte key and its tag.
  AgeStanza stanza{{kType, EncodeAgeBase64(salt), std::to_string(workFactor)}, std::string(kBodySize, '\0')};
  AgeSealOnce(key, fileKey, reinterpret_cast<std::uint8_t*>(stanza.body.data()));
  SecureWipe(key.data(), key.size());
  return stanza;
}

void UnwrapWithPassphrase(std::span<const AgeStanza> stanzas, std::string_view passphrase,
                          std::span<std::uint8_t, kAgeFileKeySize> fileKey, const ScryptProgress& progress) {
  // Reads arguments[0] unchecked, so every stanza passed in must have at least one argument.
  const auto isScrypt = [](const AgeStanza& s) { return s.arguments[0] == kType; };
  const auto found = std::find_if(stanzas.begin(), stanzas.end(), isScrypt);
  if (found == stanzas.end()) throw MessageError(Msg::AgeEncryptedToKey);
  if (stanzas.size() != 1) Damaged();
  const AgeStanza& stanza = *found;
  std::string salt;
  if (stanza.arguments.size() != 3 || !DecodeAgeBase64(stanza.arguments[1], salt) || salt.size() != kAgeSaltSize)
    Damaged();
  const std::uint64_t factor = ReadFactor(stanza.arguments[2]);
  if (stanza.body.size() != kBodySize) Damaged();
  // Checked after the body's size, so a malformed stanza counts as damaged whatever its factor. It
  // must stay ahead of WrapKey, which would otherwise commit the memory the header asks for; it
  // also makes the narrowing cast below exact.
  if (factor > kAgeHighestWorkFactor)
    throw MessageError(Msg::AgeWorkFactorTooHigh,
                       {{"factor", stanza.arguments[2]}, {"memory", MemoryText(factor, stanza.arguments[2])}});
  std::array<std::uint8_t, kAgeKeySize> key;
  WrapKey(passphrase, {reinterpret_cast<const std::uint8_t*>(salt.data()), salt.size()},
          static_cast<unsigned>(factor), key, progress);
  // The result is kept so that the key is wiped before any throw. A failed tag cannot tell a wrong
  // passphrase from an altered body; both are reported as a wrong passphrase.
  const bool opened = AgeOpenOnce(
      key, {reinterpret_cast<const std::uint8_t*>(stanza.body.data()), stanza.body.size()}, fileKey.data());
  SecureWipe(key.data(), key.size());
  if (!opened) throw MessageError(Msg::AgeWrongPassphrase);
}
