// The passphrase stanza of an age header, "-> scrypt <salt> <work factor>": the file key
// sealed under scrypt(passphrase, "age-encryption.org/v1/scrypt" || salt, N = 2^factor,
// r = 8, p = 1). Where it stands, it is the only stanza: a text one passphrase opens
// must not also be open to someone else.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "crypto/kdf/scrypt.h"
#include "formats/age/header.h"
#include "formats/age/keys.h"

inline constexpr unsigned kAgeDefaultWorkFactor = 18;
// What encryption is asked for; decryption reads any factor up to the highest, which
// needs 4 GiB (scrypt takes 2^(factor + 10) bytes).
inline constexpr unsigned kAgeLowestWorkFactor = 10;
inline constexpr unsigned kAgeHighestWorkFactor = 22;
inline constexpr std::size_t kAgeSaltSize = 16;

// Throws MessageError(AgeWorkFactorRange) for a factor outside the range above, and
// EAbort when progress cancels.
AgeStanza WrapWithPassphrase(AgeFileKey fileKey, std::string_view passphrase, unsigned workFactor,
                             std::span<const std::uint8_t, kAgeSaltSize> salt, const ScryptProgress& progress = {});

// Unwraps the file key from the header's stanzas. Throws MessageError:
// AgeEncryptedToKey when no stanza is an scrypt one (others are ignored, never read);
// AgeHeaderDamaged for an scrypt stanza beside another one, or one with other than three
// arguments, a salt that is not the canonical Base64 of 16 bytes, a factor that is not
// a decimal number without leading zeros, or a body of other than 32 bytes (checked
// before anything is decrypted); AgeWorkFactorTooHigh above the highest factor;
// AgeWrongPassphrase when the body's tag fails. EAbort when progress cancels.
void UnwrapWithPassphrase(std::span<const AgeStanza> stanzas, std::string_view passphrase,
                          std::span<std::uint8_t, kAgeFileKeySize> fileKey, const ScryptProgress& progress = {});
