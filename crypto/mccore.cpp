#include "crypto/mccore.h"

#include <algorithm>
#include <vector>

#include "crypto/mcbase64.h"
#include "crypto/mcconst.h"
#include "crypto/wipe.h"

namespace {

// The stream helpers move at most this many bytes at a time, through one stack buffer.
constexpr std::uint32_t kStreamPiece = 8192;

// Reads size bytes from in, in pieces of kStreamPiece and then the remainder, and
// hands each piece to use(buffer, count actually read). A short read does not end the
// loop: every request is still made. Returns the total read.
template <class Use>
std::uint32_t ForEachPiece(TStream& in, std::uint32_t size, Use use) {
  std::uint8_t buffer[kStreamPiece];
  std::uint32_t total = 0;
  auto piece = [&](std::uint32_t request) {
    std::int32_t got = in.Read(buffer, static_cast<std::int32_t>(request));
    // A stream that answers out of range must not make us read past the buffer.
    std::uint32_t r = got < 0 ? 0 : std::min(static_cast<std::uint32_t>(got), request);
    total += r;
    use(buffer, r);
  };
  for (std::uint32_t i = 0; i < size / kStreamPiece; ++i) piece(kStreamPiece);
  if (size % kStreamPiece != 0) piece(size % kStreamPiece);
  SecureWipe(buffer, sizeof buffer);
  return total;
}

}  // namespace

// ---- TMC_hash ----

void TMC_hash::UpdateStr(const std::string& str) {
  // Strings past the 32-bit count go in several pieces; the digest is the same.
  const char* p = str.data();
  std::size_t left = str.size();
  do {
    std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(left, 0x80000000u));
    Update(p, n);
    p += n;
    left -= n;
  } while (left != 0);
}

void TMC_hash::UpdateStream(TStream& stream, std::uint32_t size) {
  ForEachPiece(stream, size, [this](std::uint8_t* buffer, std::uint32_t r) { Update(buffer, r); });
}

// ---- TMC_cipher ----

TMC_cipher::TMC_cipher(TComponent* owner) : TComponent(owner) { Burn(); }

TMC_cipher::~TMC_cipher() {
  if (fInitialized) Burn();
}

void TMC_cipher::Init(const void* key, std::uint32_t size, const void* iv) {
  (void)key, (void)iv;
  if (fInitialized) Burn();
  if (size == 0 || size % 4 != 0 || size > static_cast<std::uint32_t>(_GetMaxKeySize()))
    throw EMC_cipher(kInvalidKeySize);
  fInitialized = true;
}

void TMC_cipher::Burn() { fInitialized = false; }

void TMC_cipher::InitStr(const std::string& password, TMC_hashclass hash) {
  if (fInitialized) Burn();
  std::vector<std::uint8_t> digest;
  TMC_hash* hasher = nullptr;
  auto wipeDigest = [&] { SecureWipe(digest.data(), digest.size(), 0xFF); };
  try {
    const std::int32_t hashSize = hash->GetHashSize();
    digest.resize(hashSize > 0 ? hashSize / 8 : 0);
    hasher = hash->Create(this);
    hasher->Init();
    hasher->UpdateStr(password);
    hasher->Final(digest.data());
    delete hasher;
    hasher = nullptr;
    const std::int32_t maxKeySize = _GetMaxKeySize();
    const std::int32_t keySize = maxKeySize < hashSize ? maxKeySize : hashSize;
    Init(digest.data(), static_cast<std::uint32_t>(keySize), nullptr);
    wipeDigest();
  } catch (...) {
    // Whatever failed, the caller sees one message; nothing of the digest is left.
    delete hasher;
    wipeDigest();
    throw EMC_cipher(kHashDigestMemory);
  }
}

std::string TMC_cipher::EncryptString(const std::string& str) {
  std::string result(str.size(), '\0');
  Encrypt(str.data(), result.data(), static_cast<std::uint32_t>(str.size()));
  return Base64EncodeStr(result);
}

std::string TMC_cipher::DecryptString(const std::string& str) {
  std::string result = Base64DecodeStr(str);
  Decrypt(result.data(), result.data(), static_cast<std::uint32_t>(result.size()));
  return result;
}

std::uint32_t TMC_cipher::EncryptStream(TStream& in, TStream& out, std::uint32_t size) {
  return ForEachPiece(in, size, [&](std::uint8_t* buffer, std::uint32_t r) {
    Encrypt(buffer, buffer, r);
    out.Write(buffer, static_cast<std::int32_t>(r));
  });
}

std::uint32_t TMC_cipher::DecryptStream(TStream& in, TStream& out, std::uint32_t size) {
  return ForEachPiece(in, size, [&](std::uint8_t* buffer, std::uint32_t r) {
    Decrypt(buffer, buffer, r);
    out.Write(buffer, static_cast<std::int32_t>(r));
  });
}

// ---- TMC_blockcipher ----

void TMC_blockcipher::Encrypt(const void* in, void* out, std::uint32_t size) {
  switch (CipherMode) {
    case cmCBC: EncryptCBC(in, out, size); break;
    case cmCFB8bit: EncryptCFB8bit(in, out, size); break;
    case cmCFBblock: EncryptCFBblock(in, out, size); break;
    case cmOFB: EncryptOFB(in, out, size); break;
    case cmCTR: EncryptCTR(in, out, size); break;
  }
}

void TMC_blockcipher::Decrypt(const void* in, void* out, std::uint32_t size) {
  switch (CipherMode) {
    case cmCBC: DecryptCBC(in, out, size); break;
    case cmCFB8bit: DecryptCFB8bit(in, out, size); break;
    case cmCFBblock: DecryptCFBblock(in, out, size); break;
    case cmOFB: DecryptOFB(in, out, size); break;
    case cmCTR: DecryptCTR(in, out, size); break;
  }
}

std::string TMC_blockcipher::EncryptString(const std::string& str) {
  std::string result(str.size(), '\0');
  EncryptCFB8bit(str.data(), result.data(), static_cast<std::uint32_t>(str.size()));
  return Base64EncodeStr(result);
}

std::string TMC_blockcipher::DecryptString(const std::string& str) {
  std::string result = Base64DecodeStr(str);
  DecryptCFB8bit(result.data(), result.data(), static_cast<std::uint32_t>(result.size()));
  return result;
}

void XorBlock(void* target, const void* source, std::uint32_t size) noexcept {
  auto* t = static_cast<std::uint8_t*>(target);
  const auto* s = static_cast<const std::uint8_t*>(source);
  for (std::uint32_t i = 0; i < size; ++i) t[i] ^= s[i];
}
