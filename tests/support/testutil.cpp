/*
 * Gives the tests their raw material and a second opinion from OpenSSL to compare results with.
 * Hex conversion, generated bytes and an in-memory stream stand on their own. The OpenSSL helpers
 * build on one another: a password is hashed into a key, the key yields the IV, the text goes
 * through CBC with a special tail, and the result comes out as Base64. Failed digest and cipher
 * calls throw, so a broken reference can't pass for a result.
 */
#include "tests/support/testutil.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

// high holds the first digit of a pair, or -1 between pairs. Blanks and newlines are skipped even
// inside a pair, so "4 1" gives the byte 0x41; a tab throws.
Bytes FromHex(const std::string& hex) {
  Bytes out;
  int high = -1;
  for (char c : hex) {
    if (c == ' ' || c == '\n') continue;
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
          : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) throw std::invalid_argument("bad hex digit");
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits");
  return out;
}

std::string ToHex(const void* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    // The unsigned view keeps the index within 0 to 15: 0xA7 gives digits[10] and digits[7], "a7".
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 15]);
  }
  return out;
}

std::string ToHex(const Bytes& bytes) { return ToHex(bytes.data(), bytes.size()); }

// Takes one draw per byte, so two calls for 2 bytes give the same bytes as one call for 4.
Bytes TestRng::Next(std::size_t n) {
  Bytes out(n, '\0');
  for (auto& c : out) c = static_cast<char>(gen_() & 0xFF);
  return out;
}

// Logs the size asked for, not the size given. With 10 bytes of data, pos 8, count 16 and maxRead
// 5, it returns 2; at the end it returns 0.
std::int32_t MemoryStream::Read(void* buffer, std::int32_t count) {
  readRequests.push_back(count);
  std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(count), static_cast<std::size_t>(maxRead),
                                         data.size() - pos});
  std::memcpy(buffer, data.data() + pos, n);
  pos += n;
  return static_cast<std::int32_t>(n);
}

// Appends at the end wherever pos stands, and leaves pos alone.
std::int32_t MemoryStream::Write(const void* buffer, std::int32_t count) {
  writeRequests.push_back(count);
  data.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
  return count;
}

Bytes OpenSslDigest(const char* name, const Bytes& message) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!EVP_Digest(message.data(), message.size(), md, &len, EVP_get_digestbyname(name), nullptr))
    throw std::runtime_error("EVP_Digest failed");
  return Bytes(reinterpret_cast<char*>(md), len);
}

Bytes OpenSslCipher(const char* name, const Bytes& key, const Bytes& iv, const Bytes& in, bool encrypt) {
  // RC4 lives in OpenSSL's legacy provider; load it (and keep the default) once, and
  // unload both at exit so the leak checker sees nothing left behind.
  struct Providers {
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    // Once a provider is loaded explicitly, OpenSSL no longer loads the default by itself, and AES
    // would not be found.
    OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
    ~Providers() {
      if (legacy) OSSL_PROVIDER_unload(legacy);
      if (standard) OSSL_PROVIDER_unload(standard);
    }
  };
  static const Providers providers;
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  if (!cipher) throw std::runtime_error(std::string("OpenSSL has no cipher ") + name);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Bytes out(in.size() + 32, '\0');
  int len1 = 0, len2 = 0;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data());
  // The cipher is set first without a key, because the key length must be fixed before the key
  // goes in; -1 keeps the direction. With padding off, a block cipher fails on input that isn't
  // whole blocks.
  bool ok = EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, encrypt ? 1 : 0, nullptr) &&
            EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) &&
            EVP_CipherInit_ex2(ctx, nullptr, k, v, -1, nullptr) && EVP_CIPHER_CTX_set_padding(ctx, 0) &&
            EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len1,
                             reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) &&
            EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len1, &len2);
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  if (!ok) throw std::runtime_error(std::string("OpenSSL cipher failed: ") + name);
  out.resize(static_cast<std::size_t>(len1 + len2));
  return out;
}

std::string OpenSslBase64(const Bytes& bytes) {
  // Four characters for each three bytes begun, plus the NUL that EVP_EncodeBlock writes but
  // doesn't count: 4 bytes need 9, and 8 remain.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(len));
  return out;
}

Bytes OpenSslCbcWithTail(const Bytes& key, const Bytes& iv, const Bytes& plain) {
  const std::size_t whole = plain.size() / 16 * 16;
  Bytes out = OpenSslCipher("AES-256-CBC", key, iv, plain.substr(0, whole), true);
  if (whole < plain.size()) {
    // The tail is XORed with the encryption of the last cipher block, or of the IV when there is
    // no whole block. For 20 bytes, 16 go through CBC and 4 are XORed, so the length stays 20.
    const Bytes last = whole ? out.substr(whole - 16) : iv;
    const Bytes stream = OpenSslCipher("AES-256-ECB", key, {}, last, true);
    for (std::size_t i = whole; i < plain.size(); ++i) out.push_back(static_cast<char>(plain[i] ^ stream[i - whole]));
  }
  return out;
}

// The IV comes from the key alone, so the same password and text always give the same output.
std::string OpenSslWholeText(const Bytes& password, const Bytes& text) {
  const Bytes key = OpenSslDigest("SHA256", password);
  const Bytes iv = OpenSslCipher("AES-256-ECB", key, {}, Bytes(16, '\0'), true);
  return OpenSslBase64(OpenSslCbcWithTail(key, iv, text));
}
