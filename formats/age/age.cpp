/*
 * Chains the stages of an age text in both directions. Encrypting, the constructor derives the key
 * and prepares the whole header, which the first Update or Final puts out ahead of the payload,
 * straight to the caller or through the armor. Decrypting, bytes wait in start_ until Detect can
 * tell the form, then pass through Feed, which takes off an armor, and Take, which fills the
 * header reader, opens the header and gives the rest to the payload reader. Final must end both,
 * since it handles the last chunk and the armor's end.
 */
#include "formats/age/age.h"

#include <algorithm>

#include "crypto/mcbase64.h"
#include "crypto/wipe.h"
#include "formats/age/keys.h"
#include "messages/messageerror.h"

namespace {

constexpr std::string_view kBinaryBegin = "age-encryption.org/";
// Input goes through the armor in pieces of this size, so that one large Update does
// not hold its whole armor or cipher bytes a second time.
constexpr std::size_t kPiece = 256 * 1024;
// Whitespace before an armor beyond this is no age text.
constexpr std::size_t kMostLeadingSpace = 1 << 20;

enum class Detected { NotAge, Armored, Binary, TooFew };

Detected Detect(std::string_view s) {
  const auto text = std::find_if(s.begin(), s.end(), [](char c) {
    return kBase64Classes[static_cast<unsigned char>(c)] != Base64Class::Space;
  });
  // The limit applies while nothing but whitespace has come, so that a caller who waits for more
  // does not gather spaces without end.
  if (text == s.end()) return s.size() > kMostLeadingSpace ? Detected::NotAge : Detected::TooFew;
  const std::string_view rest = s.substr(static_cast<std::size_t>(text - s.begin()));
  // Whether rest begins with what, or with as much of it as there is.
  const auto opens = [&](std::string_view what) {
    // Both sides are cut to the shorter length: "-----BEG" matches the first 8 characters of the
    // BEGIN line and so gives TooFew, not NotAge.
    return rest.substr(0, what.size()) == what.substr(0, std::min(what.size(), rest.size()));
  };
  // Whitespace may come before an armor but not before a binary text. The version after the slash
  // is left to the header reader, which refuses any but its own.
  if (text == s.begin() && opens(kBinaryBegin))
    return rest.size() >= kBinaryBegin.size() ? Detected::Binary : Detected::TooFew;
  if (opens(kAgeArmorBegin)) return rest.size() >= kAgeArmorBegin.size() ? Detected::Armored : Detected::TooFew;
  return Detected::NotAge;
}

AgeForm FormOf(Detected detected) {
  switch (detected) {
    case Detected::Armored:
      return AgeForm::Armored;
    case Detected::Binary:
      return AgeForm::Binary;
    case Detected::NotAge:
    case Detected::TooFew:
      break;
  }
  return AgeForm::NotAge;
}

}  // namespace

AgeForm DetectAge(std::string_view firstBytes) { return FormOf(Detect(firstBytes)); }

AgeEncryptor::AgeEncryptor(std::string_view passphrase, const AgeEncryptOptions& options, const AgeRandom& random) {
  std::array<std::uint8_t, kAgeFileKeySize> fileKey;
  std::array<std::uint8_t, kAgeSaltSize> salt;
  std::array<std::uint8_t, kAgeNonceSize> nonce;
  random(fileKey);
  random(salt);
  random(nonce);
  try {
    const AgeStanza stanza = WrapWithPassphrase(fileKey, passphrase, options.workFactor, salt, options.progress);
    header_ = AgeHeaderWithoutMac(std::span(&stanza, 1));
    std::array<std::uint8_t, kAgeMacSize> mac;
    // The MAC covers the header up to "---", so it is computed before the rest of that line is
    // appended.
    AgeHeaderMac(fileKey, header_, mac);
    header_ += AgeMacLineEnd(mac);
    payload_ = std::make_unique<AgePayloadWriter>(fileKey, nonce);
  } catch (...) {
    // A cancelled or failed derivation leaves this way, so the file key is wiped here as well as
    // on success.
    SecureWipe(fileKey.data(), fileKey.size());
    throw;
  }
  SecureWipe(fileKey.data(), fileKey.size());
  if (options.armored) armor_.emplace(kAgeArmorLabel);
}

AgeEncryptor::~AgeEncryptor() = default;

void AgeEncryptor::Armor(std::string& out) {
  armor_->Update(bytes_.data(), bytes_.size(), out);
  bytes_.clear();
}

void AgeEncryptor::Update(const char* data, std::size_t size, std::string& out) {
  if (!armor_) {
    out += header_;
    header_.clear();
    payload_->Update(data, size, out);
    return;
  }
  // Runs once even for size 0, so that the header goes out with an empty first Update too.
  do {
    const std::size_t piece = std::min(size, kPiece);
    bytes_ += header_;
    header_.clear();
    payload_->Update(data, piece, bytes_);
    Armor(out);
    data += piece;
    size -= piece;
  } while (size > 0);
}

void AgeEncryptor::Final(std::string& out) {
  // Without an armor this is out itself. The header is still waiting when Update was never called.
  std::string& bytes = armor_ ? bytes_ : out;
  bytes += header_;
  header_.clear();
  payload_->Final(bytes);
  if (armor_) {
    Armor(out);
    armor_->Final(out);
  }
}

AgeDecryptor::AgeDecryptor(std::string_view passphrase, ScryptProgress progress)
    : passphrase_(passphrase), progress_(std::move(progress)) {}

AgeDecryptor::~AgeDecryptor() { Wipe(passphrase_); }

void AgeDecryptor::Update(const char* data, std::size_t size, std::string& out) {
  if (form_ == AgeForm::NotAge) {
    start_.append(data, size);
    const Detected detected = Detect(start_);
    if (detected == Detected::TooFew) return;
    if (detected == Detected::NotAge) throw MessageError(Msg::AgeNotAgeText);
    form_ = FormOf(detected);
    if (form_ == AgeForm::Armored) armor_.emplace(kAgeArmorLabel);
    // Everything gathered is passed on at once; form_ is set by now, so later calls go straight to
    // Feed.
    std::string start = std::move(start_);
    Feed(start.data(), start.size(), out);
    return;
  }
  Feed(data, size, out);
}

void AgeDecryptor::Final(std::string& out) {
  if (form_ == AgeForm::NotAge) {
    // An input that ended before it could be told apart, an empty one included, is refused here.
    form_ = FormOf(Detect(start_));
    if (form_ == AgeForm::NotAge) throw MessageError(Msg::AgeNotAgeText);
    if (form_ == AgeForm::Armored) armor_.emplace(kAgeArmorLabel);
    std::string start = std::move(start_);
    Feed(start.data(), start.size(), out);
  }
  if (armor_) {
    bytes_.clear();
    armor_->Final(bytes_);
    Take(bytes_.data(), bytes_.size(), out);
  }
  if (!payload_) throw MessageError(Msg::AgeHeaderDamaged);
  payload_->Final(out);
}

void AgeDecryptor::Feed(const char* data, std::size_t size, std::string& out) {
  if (!armor_) {
    Take(data, size, out);
    return;
  }
  while (size > 0) {
    const std::size_t piece = std::min(size, kPiece);
    bytes_.clear();
    armor_->Update(data, piece, bytes_);
    Take(bytes_.data(), bytes_.size(), out);
    data += piece;
    size -= piece;
  }
}

void AgeDecryptor::Take(const char* data, std::size_t size, std::string& out) {
  if (!payload_) {
    const std::size_t taken = header_.Update(data, size);
    if (!header_.Done()) return;
    // Only the call that completes the header gets here: of 300 bytes with the header ending at
    // 200, the other 100 are the payload's first.
    OpenHeader();
    data += taken;
    size -= taken;
  }
  payload_->Update(data, size, out);
}

void AgeDecryptor::OpenHeader() {
  std::array<std::uint8_t, kAgeFileKeySize> fileKey;
  std::array<std::uint8_t, kAgeMacSize> mac;
  try {
    UnwrapWithPassphrase(header_.Stanzas(), passphrase_, fileKey, progress_);
    Wipe(passphrase_);
    AgeHeaderMac(fileKey, header_.MacInput(), mac);
    if (!AgeMacsEqual(mac, header_.Mac())) throw MessageError(Msg::AgeHeaderAltered);
    // Made only after the MAC matched, so no payload byte is decrypted under an altered header.
    payload_ = std::make_unique<AgePayloadReader>(fileKey);
  } catch (...) {
    SecureWipe(fileKey.data(), fileKey.size());
    throw;
  }
  SecureWipe(fileKey.data(), fileKey.size());
}
