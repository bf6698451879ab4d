/*
 * Turns text into one line of Base64 over AES-CBC cipher bytes, and back, in pieces of any size.
 * Both directions run their input through FeedWholeUnits, which holds back what is short of a
 * unit, so memory stays bounded and the split of the input doesn't show in the output. The cipher
 * carries the CBC chain from call to call, so pieces must arrive in text order, with Final last to
 * handle the held-back tail. The one-shot functions reach the same classes through the format
 * table, whose lambdas choose between a cipher passed in and a new one.
 */
#include "formats/wholetext.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "crypto/exception.h"
#include "crypto/mcbase64.h"
#include "crypto/algorithms/mcrijndael.h"
#include "crypto/algorithms/mcsha256.h"
#include "formats/wholeunits.h"
#include "crypto/wipe.h"

namespace {

constexpr std::size_t kBlock = 16;
// Plain bytes are encrypted and encoded in multiples of 48: whole cipher blocks that
// are also whole Base64 groups, so no padding appears before the end.
constexpr std::size_t kEncryptUnit = 48;
// The most plain bytes, or Base64 characters, handled in one step.
constexpr std::size_t kPiece = 64 * 1024 / kEncryptUnit * kEncryptUnit;

// Grows out before taking the write pointer, since resizing can move the buffer. Each started
// group of three bytes takes four characters: 48 bytes give 64, 4 bytes give 8 with padding.
void AppendBase64(const char* bytes, std::size_t size, std::string& out) {
  const std::size_t at = out.size();
  out.resize(at + 4 * ((size + 2) / 3));
  Base64EncodeBuffer(reinterpret_cast<const std::uint8_t*>(bytes), reinterpret_cast<std::uint8_t*>(out.data() + at),
                     size);
}

}  // namespace

std::string EncryptWholeText(TMC_rijndael& cipher, const std::string& text, const std::string& password,
                             const WholeTextProgress& progress) {
  return EncryptText(kWholeTextFormat, text, password, {.component = &cipher}, progress);
}

std::string DecryptWholeText(TMC_rijndael& cipher, const std::string& cipherText, const std::string& password,
                             const WholeTextProgress& progress, Base64Reading reading) {
  return DecryptText(kWholeTextFormat, cipherText, password, {.reading = reading, .component = &cipher}, progress);
}

const Format kWholeTextFormat{
    .name = "whole-text",
    .traits = {.shape = FormatShape::WholeText, .secret = SecretKind::Password},
    .encrypted = Msg::EncryptedWholeText,
    .encryptedSkipping = Msg::EncryptedWholeText,
    .decrypted = Msg::DecryptedWholeText,
    .encryptor = [](const std::string& secret, const EncryptSettings& settings) -> std::unique_ptr<TextStream> {
      // The cast gives null both for no component and for one of another type; either way the
      // stream then makes a cipher of its own.
      if (auto* cipher = dynamic_cast<TMC_rijndael*>(settings.component))
        return std::make_unique<WholeTextEncryptor>(*cipher, secret);
      return std::make_unique<WholeTextEncryptor>(secret);
    },
    .decryptor = [](const std::string& secret, const DecryptSettings& settings) -> std::unique_ptr<TextStream> {
      if (auto* cipher = dynamic_cast<TMC_rijndael*>(settings.component))
        return std::make_unique<WholeTextDecryptor>(*cipher, secret, settings.reading);
      return std::make_unique<WholeTextDecryptor>(secret, settings.reading);
    },
};

// ---- encryption ----

WholeTextEncryptor::WholeTextEncryptor(const std::string& password)
    : WholeTextEncryptor(std::make_unique<TMC_rijndael>(), nullptr, password) {}

WholeTextEncryptor::WholeTextEncryptor(TMC_rijndael& cipher, const std::string& password)
    : WholeTextEncryptor(nullptr, &cipher, password) {}

// Exactly one of owned and given is set. The cipher reference is bound from the member owned_,
// because the parameter is already moved from; this relies on owned_ being declared before
// cipher_. A given cipher must outlive this object.
WholeTextEncryptor::WholeTextEncryptor(std::unique_ptr<TMC_rijndael> owned, TMC_rijndael* given,
                                       const std::string& password)
    : owned_(std::move(owned)), cipher_(given ? *given : *owned_), cipherBytes_(kPiece, '\0') {
  cipher_.InitStr(password, ClassOf<TMC_sha256>());
}

// Covers a stream dropped before Final, for instance by an exception: the key and the waiting
// plain bytes don't stay behind.
WholeTextEncryptor::~WholeTextEncryptor() {
  cipher_.Burn();
  Wipe(pending_);
}

void WholeTextEncryptor::Update(const char* data, std::size_t size, std::string& out) {
  FeedWholeUnits(pending_, data, size, kEncryptUnit, kPiece,
                 [&](const char* plain, std::size_t n) { Emit(plain, n, out); });
}

// The caller's bytes are const, so the cipher writes to cipherBytes_; size never exceeds its
// kPiece bytes, the limit Update passes on.
void WholeTextEncryptor::Emit(const char* plain, std::size_t size, std::string& out) {
  cipher_.EncryptCBC(plain, cipherBytes_.data(), static_cast<std::uint32_t>(size));
  AppendBase64(cipherBytes_.data(), size, out);
}

void WholeTextEncryptor::EncryptInPlace(char* data, std::size_t size) {
  // Waiting bytes come earlier in the text, so encrypting past them would put the chain out of
  // order.
  if (!pending_.empty()) throw Exception("WholeTextEncryptor: EncryptInPlace after a partial Update");
  // The chain goes on between calls, so a long piece is taken in steps the cipher's
  // 32-bit count can hold.
  for (; size > kPiece; data += kPiece, size -= kPiece) cipher_.EncryptCBC(data, data, kPiece);
  cipher_.EncryptCBC(data, data, static_cast<std::uint32_t>(size));
}

// Touches neither the chain nor pending_, so encrypted pieces can be encoded in any order. out
// needs room for EncodedSize(size) characters.
std::size_t WholeTextEncryptor::Encode(const char* cipher, std::size_t size, char* out) const {
  return Base64EncodeBuffer(reinterpret_cast<const std::uint8_t*>(cipher), reinterpret_cast<std::uint8_t*>(out), size);
}

// At most 47 bytes wait here. A text of 100 bytes has left as 96 bytes in 128 characters; the last
// 4 become 8 characters, ending in "==".
void WholeTextEncryptor::Final(std::string& out) {
  cipher_.EncryptCBC(pending_.data(), pending_.data(), static_cast<std::uint32_t>(pending_.size()));
  AppendBase64(pending_.data(), pending_.size(), out);
  Wipe(pending_);
  cipher_.Burn();
}

// ---- decryption ----

WholeTextDecryptor::WholeTextDecryptor(const std::string& password, Base64Reading reading)
    : WholeTextDecryptor(std::make_unique<TMC_rijndael>(), nullptr, password, reading) {}

WholeTextDecryptor::WholeTextDecryptor(TMC_rijndael& cipher, const std::string& password, Base64Reading reading)
    : WholeTextDecryptor(nullptr, &cipher, password, reading) {}

WholeTextDecryptor::WholeTextDecryptor(std::unique_ptr<TMC_rijndael> owned, TMC_rijndael* given,
                                       const std::string& password, Base64Reading reading)
    : owned_(std::move(owned)), cipher_(given ? *given : *owned_) {
  input_.Start(reading, Base64Input::Breaks::Skip);
  cipher_.InitStr(password, ClassOf<TMC_sha256>());
}

WholeTextDecryptor::~WholeTextDecryptor() {
  cipher_.Burn();
  Wipe(bytes_);
}

void WholeTextDecryptor::Update(const char* text, std::size_t size, std::string& out) {
  const std::string_view piece = input_.Piece(text, size);
  Feed(piece.data(), piece.size(), out);
}

void WholeTextDecryptor::Feed(const char* text, std::size_t size, std::string& out) {
  FeedWholeUnits(text_, text, size, 4, kPiece, [&](const char* groups, std::size_t n) { Decode(groups, n, out); });
}

// With 5 bytes held back and 24 characters coming in, 18 bytes are decoded, 23 are at hand, 16 are
// decrypted and 7 wait.
void WholeTextDecryptor::Decode(const char* text, std::size_t size, std::string& out) {
  // The bytes go to the end of out, behind a partial block held back from before, and
  // the whole blocks are decrypted where they lie. A partial block waits again: only
  // the last one takes the tail rule.
  const std::size_t at = out.size();
  out += bytes_;
  out.resize(at + bytes_.size() + 3 * (size / 4));
  const std::size_t got = Base64DecodeBuffer(reinterpret_cast<const std::uint8_t*>(text),
                                             reinterpret_cast<std::uint8_t*>(out.data() + at + bytes_.size()), size);
  // Counts what was really decoded, as padding can make it less than the room reserved.
  const std::size_t total = bytes_.size() + got;
  const std::size_t ready = total / kBlock * kBlock;
  cipher_.DecryptCBC(out.data() + at, out.data() + at, static_cast<std::uint32_t>(ready));
  // The remainder must be saved before the resize below cuts it off; it is still cipher text.
  bytes_.assign(out, at + ready, total - ready);
  out.resize(at + ready);
}

void WholeTextDecryptor::Final(std::string& out) {
  // What the reader still holds goes first, as it can complete a block; only then are the bytes
  // left, fewer than 16, truly the tail.
  const std::string_view rest = input_.End();
  if (!rest.empty()) Feed(rest.data(), rest.size(), out);
  cipher_.DecryptCBC(bytes_.data(), bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
  out.append(bytes_);
  Wipe(bytes_);
  text_.clear();
  cipher_.Burn();
}
