// The payload of an age text: a 16-byte nonce, then the plain text in chunks of 64 KiB,
// each sealed with ChaCha20-Poly1305 under HKDF(file key, nonce, "payload") and the
// nonce of its number: an 11-byte big-endian counter from zero and a byte that is 1 for
// the last chunk, 0 before it. The last chunk may be whole; it is empty only when the
// whole plain text is. Nothing follows the last chunk. Nothing here knows of headers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/age/keys.h"

inline constexpr std::size_t kAgeChunkSize = 64 * 1024;

class AgePayloadWriter {
 public:
  AgePayloadWriter(AgeFileKey fileKey, std::span<const std::uint8_t, kAgeNonceSize> nonce);
  ~AgePayloadWriter();
  AgePayloadWriter(const AgePayloadWriter&) = delete;
  AgePayloadWriter& operator=(const AgePayloadWriter&) = delete;

  // Appends the nonce first, then every chunk that is known not to be the last: a
  // whole chunk is held until a byte after it arrives.
  void Update(const char* data, std::size_t size, std::string& out);
  // Appends the last chunk.
  void Final(std::string& out);

 private:
  void Start(std::string& out);
  void Seal(const char* plain, std::size_t size, bool last, std::string& out);

  std::array<std::uint8_t, kAgeKeySize> key_;
  std::array<std::uint8_t, kAgeNonceSize> nonce_;
  bool started_ = false;
  std::uint64_t counter_ = 0;
  std::string plain_;  // the chunk being filled
};

// Reads a payload. A chunk's plain text is appended only once its tag has proved it;
// the chunk held last is only known to be the last at Final, so a caller that must not
// write a cut text holds the output until Final returns. Throws
// MessageError(AgePayloadDamaged) with the chunk's number (from 1) for a chunk that
// fails, a last chunk that is empty after others, bytes after the last chunk, and an
// end without a last chunk; MessageError(AgeHeaderDamaged) for a nonce cut short.
class AgePayloadReader {
 public:
  explicit AgePayloadReader(AgeFileKey fileKey);
  ~AgePayloadReader();
  AgePayloadReader(const AgePayloadReader&) = delete;
  AgePayloadReader& operator=(const AgePayloadReader&) = delete;

  void Update(const char* data, std::size_t size, std::string& out);
  void Final(std::string& out);

 private:
  // Opens one sealed chunk into out; throws when its tag fails.
  void Open(const char* sealed, std::size_t size, bool last, std::string& out);
  [[noreturn]] void Fail(std::uint64_t chunk) const;

  std::array<std::uint8_t, kAgeFileKeySize> fileKey_;
  std::array<std::uint8_t, kAgeKeySize> key_;
  std::string nonce_;  // until it is whole
  std::uint64_t counter_ = 0;
  std::string sealed_;  // the chunk being gathered
};
