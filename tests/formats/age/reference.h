// An age text under a passphrase computed with OpenSSL alone (scrypt, HKDF, HMAC,
// ChaCha20-Poly1305), as the independent reference of the format's tests, and the
// pieces it is made of for building damaged texts.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/testutil.h"

namespace age_reference {

Bytes Hkdf(const Bytes& ikm, const Bytes& salt, const std::string& info);  // 32 bytes
Bytes Hmac(const Bytes& key, const Bytes& message);
Bytes Seal(const Bytes& key, const Bytes& nonce, const Bytes& plain);  // cipher text and tag
Bytes Scrypt(const Bytes& passphrase, const Bytes& salt, unsigned log2N);  // r 8, p 1, 32 bytes
std::string UnpaddedBase64(const Bytes& bytes);

// One chunk sealed under the payload key, with its counter and last flag.
Bytes Chunk(const Bytes& payloadKey, std::uint64_t counter, bool last, const Bytes& plain);
// The nonce and the chunks of the plain text.
Bytes Payload(const Bytes& fileKey, const Bytes& nonce, const Bytes& plain);
// The header of one scrypt stanza, up to and including "---".
std::string HeaderWithoutMac(const Bytes& passphrase, const Bytes& fileKey, const Bytes& salt, unsigned log2N);
// The header with its MAC line.
std::string Header(const Bytes& passphrase, const Bytes& fileKey, const Bytes& salt, unsigned log2N);

}  // namespace age_reference
