// Helpers shared by the tests: hex, reproducible random bytes, an in-memory stream,
// and OpenSSL as an independent reference.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "crypto/tstream.h"

using Bytes = std::string;  // byte strings, as the framework uses them

// "00ff10" -> bytes; spaces are ignored so vectors can be copied as printed.
Bytes FromHex(const std::string& hex);
std::string ToHex(const Bytes& bytes);
std::string ToHex(const void* data, std::size_t size);

// text in lines of width characters, each after indent and ending in lineEnd, as
// cipher texts arrive wrapped by mail programs and editors.
inline std::string Wrap(const std::string& text, std::size_t width, const std::string& indent,
                        const std::string& lineEnd) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += width) out += indent + text.substr(at, width) + lineEnd;
  return out;
}

// A fixed-seed generator so every "random" test input is the same on every run.
class TestRng {
 public:
  explicit TestRng(std::uint32_t seed = 20261216) : gen_(seed) {}
  Bytes Next(std::size_t n);
  std::uint32_t Below(std::uint32_t bound) { return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(gen_); }

 private:
  std::mt19937 gen_;
};

// Hands data to feed(pointer, size) in pieces of random sizes below maxPiece (empty
// pieces included), for the checks that split-up input gives the one-call result.
template <class Feed>
void InPieces(TestRng& rng, const Bytes& data, std::uint32_t maxPiece, Feed feed) {
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t piece = std::min<std::size_t>(data.size() - at, rng.Below(maxPiece));
    feed(data.data() + at, piece);
    at += piece;
  }
}

// A stream over a byte string that records every request, for the piece rules of the
// stream helpers. MaxRead caps what one Read returns, to model short reads.
class MemoryStream : public TStream {
 public:
  explicit MemoryStream(Bytes bytes = {}) : data(std::move(bytes)) {}
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;

  Bytes data;
  std::size_t pos = 0;
  std::int32_t maxRead = INT32_MAX;
  std::vector<std::int32_t> readRequests, writeRequests;
};

// OpenSSL one-shot references.
Bytes OpenSslDigest(const char* name, const Bytes& message);             // "SHA1", "SHA256"
// EVP cipher by name ("AES-256-CBC", "AES-128-ECB", "RC4", ...) without padding.
Bytes OpenSslCipher(const char* name, const Bytes& key, const Bytes& iv, const Bytes& in, bool encrypt);
std::string OpenSslBase64(const Bytes& bytes);
// AES-256-CBC over the whole blocks; a last partial block is XORed with the first bytes
// of AES(last cipher block), or of AES(iv) when there is no whole block.
Bytes OpenSslCbcWithTail(const Bytes& key, const Bytes& iv, const Bytes& plain);
// The whole-text cipher text computed with OpenSSL alone: key = SHA-256(password),
// IV = AES(key, zero block), CBC with the tail rule, Base64.
std::string OpenSslWholeText(const Bytes& password, const Bytes& text);
