/*
 * Encrypts text with AES in CBC mode into one run of Base64 and decrypts it back, in pieces of
 * bounded size. The one-shot functions drive the streaming classes: construction keys the borrowed
 * cipher, Update may run any number of times, and Final handles the rest and burns the cipher. The
 * CBC chain lives in the cipher between calls, so nothing else may use it until then. The
 * destructors burn and wipe as well, which covers a run cut short by an exception.
 */
#include "wholetext.h"

#include <algorithm>

#include "mcbase64.h"
#include "mcrijndael.h"
#include "mcsha256.h"
#include "wipe.h"

namespace {

constexpr std::size_t kBlock = 16;
// Plain bytes are encrypted and encoded in multiples of 48: whole cipher blocks that
// are also whole Base64 groups, so no padding appears before the end.
constexpr std::size_t kEncryptUnit = 48;
// 65536 / 48 is 1365, so a piece is 65520 bytes, and each count handed to the cipher fits 32 bits
// however large the input is.
constexpr std::size_t kPiece = 64 * 1024 / kEncryptUnit * kEncryptUnit;

// The wipe has to come first: after clear the size is zero and nothing would be overwritten.
void WipeString(std::string& s) {
  SecureWipe(s.data(), s.size());
  s.clear();
}

void AppendBase64(const char* bytes, std::size_t size, std::string& out) {
  const std::size_t at = out.size();
  // Four characters for every started group of three: 48 bytes give 64 characters, 16 give 24,
  // none give none.
  out.resize(at + 4 * ((size + 2) / 3));
  Base64EncodeBuffer(reinterpret_cast<const std::uint8_t*>(bytes), reinterpret_cast<std::uint8_t*>(out.data() + at),
                     size);
}

}  // namespace

std::string EncryptWholeText(TMC_rijndael& cipher, const std::string& text, const std::string& password) {
  WholeTextEncryptor encryptor(cipher, password);
  std::string out;
  out.reserve(4 * ((text.size() + 2) / 3));
  encryptor.Update(text.data(), text.size(), out);
  encryptor.Final(out);
  return out;
}

std::string DecryptWholeText(TMC_rijndael& cipher, const std::string& cipherText, const std::string& password) {
  WholeTextDecryptor decryptor(cipher, password);
  std::string out;
  // An upper bound for the plain text, so out need not reallocate and leave copies of it in freed
  // memory.
  out.reserve(3 * (cipherText.size() / 4));
  decryptor.Update(cipherText.data(), cipherText.size(), out);
  decryptor.Final(out);
  return out;
}

// ---- encryption ----

WholeTextEncryptor::WholeTextEncryptor(TMC_rijndael& cipher, const std::string& password) : cipher_(cipher) {
  cipher_.InitStr(password, ClassOf<TMC_sha256>());
}

WholeTextEncryptor::~WholeTextEncryptor() {
  cipher_.Burn();
  WipeString(pending_);
}

void WholeTextEncryptor::Update(const char* data, std::size_t size, std::string& out) {
  while (size > 0) {
    // Fill pending up to a whole piece, or take what there is.
    const std::size_t take = std::min(size, kPiece - pending_.size());
    pending_.append(data, take);
    data += take;
    size -= take;
    // At most 47 bytes stay behind, so the next take is above zero and the loop advances. Of 100
    // bytes, 96 go out and 4 wait.
    const std::size_t ready = pending_.size() / kEncryptUnit * kEncryptUnit;
    if (ready == 0) continue;
    cipher_.EncryptCBC(pending_.data(), pending_.data(), static_cast<std::uint32_t>(ready));
    AppendBase64(pending_.data(), ready, out);
    SecureWipe(pending_.data(), ready);
    pending_.erase(0, ready);
  }
}

void WholeTextEncryptor::Final(std::string& out) {
  // With 20 bytes left, this encrypts one whole block and a tail of 4.
  cipher_.EncryptCBC(pending_.data(), pending_.data(), static_cast<std::uint32_t>(pending_.size()));
  AppendBase64(pending_.data(), pending_.size(), out);
  WipeString(pending_);
  cipher_.Burn();
}

// ---- decryption ----

WholeTextDecryptor::WholeTextDecryptor(TMC_rijndael& cipher, const std::string& password) : cipher_(cipher) {
  cipher_.InitStr(password, ClassOf<TMC_sha256>());
}

WholeTextDecryptor::~WholeTextDecryptor() {
  cipher_.Burn();
  WipeString(bytes_);
}

void WholeTextDecryptor::Update(const char* text, std::size_t size, std::string& out) {
  while (size > 0) {
    const std::size_t take = std::min(size, kPiece - text_.size());
    text_.append(text, take);
    text += take;
    size -= take;
    // Decode whole groups of four, then decrypt whole blocks; a partial block waits,
    // since only the last one takes the tail rule.
    const std::size_t groups = text_.size() / 4 * 4;
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 3 * (groups / 4));
    // Shrinks to the count actually decoded, which padding makes smaller than three per group.
    bytes_.resize(at + Base64DecodeBuffer(reinterpret_cast<const std::uint8_t*>(text_.data()),
                                          reinterpret_cast<std::uint8_t*>(bytes_.data() + at), groups));
    text_.erase(0, groups);
    const std::size_t ready = bytes_.size() / kBlock * kBlock;
    cipher_.DecryptCBC(bytes_.data(), bytes_.data(), static_cast<std::uint32_t>(ready));
    out.append(bytes_, 0, ready);
    // Decryption ran in place, so these bytes are plain text by now.
    SecureWipe(bytes_.data(), ready);
    bytes_.erase(0, ready);
  }
}

void WholeTextDecryptor::Final(std::string& out) {
  cipher_.DecryptCBC(bytes_.data(), bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
  out.append(bytes_);
  WipeString(bytes_);
  text_.clear();
  cipher_.Burn();
}
