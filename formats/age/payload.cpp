/*
 * Turns a stream of plain bytes into sealed chunks and back, with input arriving in pieces of any
 * size. Both directions hold back a full chunk until another byte or Final arrives, because
 * whether a chunk is the last goes into its nonce and cannot be changed once it is sealed. Writer
 * and reader each advance a chunk counter in step, so chunks must be handled strictly in order,
 * and Final comes once, after all Updates.
 */
#include "formats/age/payload.h"

#include <algorithm>
#include <cstring>

#include "crypto/algorithms/chacha20poly1305.h"
#include "crypto/wipe.h"
#include "messages/messageerror.h"

namespace {

constexpr std::size_t kSealedChunk = kAgeChunkSize + kAgeTagSize;

// The 64-bit counter fills bytes 3 to 10, lowest byte at index 10, and bytes 0 to 2 stay zero.
// Counter 258 gives nonce[9] = 1 and nonce[10] = 2.
std::array<std::uint8_t, 12> ChunkNonce(std::uint64_t counter, bool last) {
  std::array<std::uint8_t, 12> nonce{};
  for (int i = 0; i < 8; ++i) nonce[10 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
  nonce[11] = last ? 1 : 0;
  return nonce;
}

std::span<const std::uint8_t> Bytes(const char* data, std::size_t size) {
  return {reinterpret_cast<const std::uint8_t*>(data), size};
}

}  // namespace

AgePayloadWriter::AgePayloadWriter(AgeFileKey fileKey, std::span<const std::uint8_t, kAgeNonceSize> nonce) {
  std::copy(nonce.begin(), nonce.end(), nonce_.begin());
  AgePayloadKey(fileKey, nonce, key_);
  // A chunk being filled never outgrows this, so appending to it does not reallocate and leave
  // plain text behind in freed memory.
  plain_.reserve(kAgeChunkSize);
}

AgePayloadWriter::~AgePayloadWriter() {
  SecureWipe(key_.data(), key_.size());
  Wipe(plain_);
}

void AgePayloadWriter::Start(std::string& out) {
  if (started_) return;
  out.append(reinterpret_cast<const char*>(nonce_.data()), nonce_.size());
  started_ = true;
}

void AgePayloadWriter::Update(const char* data, std::size_t size, std::string& out) {
  Start(out);
  while (size > 0) {
    if (plain_.size() == kAgeChunkSize) {  // a byte follows it: not the last
      Seal(plain_.data(), plain_.size(), false, out);
      plain_.clear();
    }
    if (plain_.empty()) {
      // Whole chunks straight from the input, each with more input after it.
      for (; size > kAgeChunkSize; data += kAgeChunkSize, size -= kAgeChunkSize)
        Seal(data, kAgeChunkSize, false, out);
    }
    // With plain_ empty and 131,072 bytes given, the loop above seals one chunk and the other
    // 65,536 bytes land here, filling plain_ to wait for the next byte or Final.
    const std::size_t take = std::min(size, kAgeChunkSize - plain_.size());
    plain_.append(data, take);
    data += take;
    size -= take;
  }
}

void AgePayloadWriter::Final(std::string& out) {
  Start(out);
  Seal(plain_.data(), plain_.size(), true, out);  // empty only when the whole text is
  Wipe(plain_);
}

void AgePayloadWriter::Seal(const char* plain, std::size_t size, bool last, std::string& out) {
  const std::size_t at = out.size();
  // Resizing may move the buffer, so the output pointer is taken from out only afterwards; plain
  // must not point into out.
  out.resize(at + size + kAgeTagSize);
  ChaCha20Poly1305Seal(key_, ChunkNonce(counter_++, last), {}, Bytes(plain, size),
                       reinterpret_cast<std::uint8_t*>(out.data() + at));
}

// The payload key depends on the nonce, which is the first input, so key_ stays zero and the file
// key is kept until Update has gathered the nonce.
AgePayloadReader::AgePayloadReader(AgeFileKey fileKey) : key_{} {
  std::copy(fileKey.begin(), fileKey.end(), fileKey_.begin());
  sealed_.reserve(kSealedChunk);
}

AgePayloadReader::~AgePayloadReader() {
  SecureWipe(fileKey_.data(), fileKey_.size());
  SecureWipe(key_.data(), key_.size());
}

void AgePayloadReader::Fail(std::uint64_t chunk) const {
  throw MessageError(Msg::AgePayloadDamaged, {{"chunk", chunk}});
}

void AgePayloadReader::Update(const char* data, std::size_t size, std::string& out) {
  if (nonce_.size() < kAgeNonceSize) {
    const std::size_t take = std::min(size, kAgeNonceSize - nonce_.size());
    nonce_.append(data, take);
    data += take;
    size -= take;
    if (nonce_.size() < kAgeNonceSize) return;
    AgePayloadKey(fileKey_, Bytes(nonce_.data(), nonce_.size()).first<kAgeNonceSize>(), key_);
    // Only the payload key is needed from here on.
    SecureWipe(fileKey_.data(), fileKey_.size());
  }
  while (size > 0) {
    if (sealed_.size() == kSealedChunk) {  // a byte follows it: not the last
      Open(sealed_.data(), sealed_.size(), false, out);
      sealed_.clear();
    }
    if (sealed_.empty()) {
      for (; size > kSealedChunk; data += kSealedChunk, size -= kSealedChunk) Open(data, kSealedChunk, false, out);
    }
    const std::size_t take = std::min(size, kSealedChunk - sealed_.size());
    sealed_.append(data, take);
    data += take;
    size -= take;
  }
}

// A 16-byte remainder is a bare tag: valid as the first chunk of an empty text, but with counter_
// at 3 it is reported as damaged chunk 4.
void AgePayloadReader::Final(std::string& out) {
  if (nonce_.size() < kAgeNonceSize) throw MessageError(Msg::AgeHeaderDamaged);
  // Short of a tag is a cut; an empty last chunk only stands for an empty text.
  if (sealed_.size() < kAgeTagSize || (sealed_.size() == kAgeTagSize && counter_ > 0)) Fail(counter_ + 1);
  Open(sealed_.data(), sealed_.size(), true, out);
  sealed_.clear();
}

// size must be at least kAgeTagSize, or plainSize would wrap around; Update passes whole chunks
// and Final checks first.
void AgePayloadReader::Open(const char* sealed, std::size_t size, bool last, std::string& out) {
  const std::size_t at = out.size();
  const std::size_t plainSize = size - kAgeTagSize;
  out.resize(at + plainSize);
  auto* plain = reinterpret_cast<std::uint8_t*>(out.data() + at);
  if (ChaCha20Poly1305Open(key_, ChunkNonce(counter_, last), {}, Bytes(sealed, size), plain)) {
    ++counter_;
    return;
  }
  // A whole chunk that holds with the other flag says where the fault is: as the last
  // chunk, what follows it is too much; as one before the last, the text is cut after it.
  std::uint64_t failed = counter_ + 1;
  // Example: with counter_ at 2, a third chunk that opens only under the other flag is itself
  // intact, so chunk 4 is reported. The text this trial decrypts is wiped, and out is cut back to
  // its former length before throwing.
  if (size == kSealedChunk && ChaCha20Poly1305Open(key_, ChunkNonce(counter_, !last), {}, Bytes(sealed, size), plain)) {
    SecureWipe(plain, plainSize);
    failed = counter_ + 2;
  }
  out.resize(at);
  Fail(failed);
}
