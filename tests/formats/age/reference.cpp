/*
 * Builds the header and payload of an age passphrase file directly on OpenSSL's primitives. The
 * header stretches the passphrase with scrypt into a key that seals the file key, then
 * authenticates its own text with an HMAC key derived from that same file key. The payload derives
 * a separate key from the file key and a nonce, and seals the plaintext in numbered chunks. The
 * functions share no state, so equal arguments give equal bytes.
 */
#include "tests/formats/age/reference.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>

#include <stdexcept>

namespace age_reference {

namespace {
const unsigned char* U(const Bytes& b) { return reinterpret_cast<const unsigned char*>(b.data()); }
}  // namespace

Bytes Hkdf(const Bytes& ikm, const Bytes& salt, const std::string& info) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
  char digest[] = "SHA256";
  // OSSL_PARAM takes non-const pointers and keeps them without copying, so these copies must live
  // until the derive call returns.
  Bytes k = ikm, s = salt, i = info;
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, k.data(), k.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, s.data(), s.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, i.data(), i.size()),
      OSSL_PARAM_construct_end(),
  };
  Bytes out(32, '\0');
  const bool ok = EVP_KDF_derive(ctx, reinterpret_cast<unsigned char*>(out.data()), out.size(), params) == 1;
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(kdf);
  if (!ok) throw std::runtime_error("HKDF failed");
  return out;
}

Bytes Hmac(const Bytes& key, const Bytes& message) {
  unsigned char mac[32];
  unsigned size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), U(message), message.size(), mac, &size))
    throw std::runtime_error("HMAC failed");
  return Bytes(reinterpret_cast<char*>(mac), size);
}

Bytes Seal(const Bytes& key, const Bytes& nonce, const Bytes& plain) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Bytes out(plain.size() + 16, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int n = 0, m = 0;
  const bool ok = EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, U(key), U(nonce)) &&
                  EVP_EncryptUpdate(ctx, o, &n, U(plain), static_cast<int>(plain.size())) &&
                  EVP_EncryptFinal_ex(ctx, o + n, &m) &&
                  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, o + plain.size());
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw std::runtime_error("ChaCha20-Poly1305 failed");
  return out;
}

Bytes Scrypt(const Bytes& passphrase, const Bytes& salt, unsigned log2N) {
  Bytes out(32, '\0');
  // N is 2^log2N with r = 8 and p = 1, about 1 KiB per unit of N: 18 needs 256 MiB, while 22
  // passes the 4 GiB cap and throws.
  if (!EVP_PBE_scrypt(passphrase.data(), passphrase.size(), U(salt), salt.size(), std::uint64_t{1} << log2N, 8, 1,
                      std::uint64_t{1} << 32, reinterpret_cast<unsigned char*>(out.data()), out.size()))
    throw std::runtime_error("scrypt failed");
  return out;
}

std::string UnpaddedBase64(const Bytes& bytes) {
  std::string text = OpenSslBase64(bytes);
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

Bytes Chunk(const Bytes& payloadKey, std::uint64_t counter, bool last, const Bytes& plain) {
  Bytes nonce(12, '\0');
  // The counter goes big-endian into bytes 3 to 10: 258 sets byte 9 to 1 and byte 10 to 2. Byte 11
  // is left for the last-chunk flag.
  for (int i = 0; i < 8; ++i) nonce[10 - i] = static_cast<char>(counter >> (8 * i));
  nonce[11] = last ? 1 : 0;
  return Seal(payloadKey, nonce, plain);
}

Bytes Payload(const Bytes& fileKey, const Bytes& nonce, const Bytes& plain) {
  const Bytes key = Hkdf(fileKey, nonce, "payload");
  Bytes out = nonce;
  std::uint64_t counter = 0;
  std::size_t at = 0;
  // The body runs once even for an empty plaintext, giving one last chunk that is only a tag.
  // 65536 bytes make a single last chunk, 65537 make two.
  do {
    const std::size_t n = std::min<std::size_t>(65536, plain.size() - at);
    out += Chunk(key, counter++, at + n == plain.size(), plain.substr(at, n));
    at += n;
  } while (at < plain.size());
  return out;
}

std::string HeaderWithoutMac(const Bytes& passphrase, const Bytes& fileKey, const Bytes& salt, unsigned log2N) {
  const Bytes wrapKey = Scrypt(passphrase, "age-encryption.org/v1/scrypt" + salt, log2N);
  // The text stops at the dashes because the MAC covers exactly that much; the space before the
  // MAC is outside it.
  return "age-encryption.org/v1\n-> scrypt " + UnpaddedBase64(salt) + " " + std::to_string(log2N) + "\n" +
         UnpaddedBase64(Seal(wrapKey, Bytes(12, '\0'), fileKey)) + "\n---";
}

std::string Header(const Bytes& passphrase, const Bytes& fileKey, const Bytes& salt, unsigned log2N) {
  const std::string covered = HeaderWithoutMac(passphrase, fileKey, salt, log2N);
  return covered + " " + UnpaddedBase64(Hmac(Hkdf(fileKey, "", "header"), covered)) + "\n";
}

}  // namespace age_reference
