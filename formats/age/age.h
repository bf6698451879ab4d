// age v1 texts under a passphrase, armored or binary: the header with its one scrypt
// stanza and its MAC, then the payload. Encryption and decryption stream with bounded
// memory, shaped like the whole-text format's encryptor and decryptor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crypto/random.h"
#include "formats/age/armor.h"
#include "formats/age/header.h"
#include "formats/age/payload.h"
#include "formats/age/scrypt_recipient.h"

// What the first bytes of an input say it is: the armor's BEGIN line after optional
// whitespace, or the version line of a binary text. Give it the first few hundred bytes
// (or the whole input when shorter); bytes that could still begin an age text but are
// too few to tell are NotAge.
enum class AgeForm { NotAge, Armored, Binary };

// The armor's label, and its first and last lines without their line ends.
inline constexpr char kAgeArmorLabel[] = "AGE ENCRYPTED FILE";
inline constexpr std::string_view kAgeArmorBegin = "-----BEGIN AGE ENCRYPTED FILE-----";
inline constexpr std::string_view kAgeArmorEnd = "-----END AGE ENCRYPTED FILE-----";
AgeForm DetectAge(std::string_view firstBytes);

// Fills its span with random bytes; RandomBytes unless a test gives a fixed one.
using AgeRandom = std::function<void(std::span<std::uint8_t>)>;

struct AgeEncryptOptions {
  unsigned workFactor = kAgeDefaultWorkFactor;  // kAgeLowestWorkFactor to kAgeHighestWorkFactor
  bool armored = true;                          // else the binary form
  ScryptProgress progress;                      // during the key derivation
};

class AgeEncryptor {
 public:
  // Draws the file key, the salt and the payload nonce from random, in that order, and
  // derives the key from the passphrase here: the constructor takes scrypt's time.
  // Throws MessageError(AgeWorkFactorRange) for a factor out of range; EAbort when the
  // progress cancels.
  explicit AgeEncryptor(std::string_view passphrase, const AgeEncryptOptions& options = {},
                        const AgeRandom& random = RandomBytes);
  ~AgeEncryptor();
  AgeEncryptor(const AgeEncryptor&) = delete;
  AgeEncryptor& operator=(const AgeEncryptor&) = delete;

  // Appends the text so far: the header first, then every chunk known not to be last.
  void Update(const char* data, std::size_t size, std::string& out);
  // Appends the last chunk (and the armor's end).
  void Final(std::string& out);

 private:
  // Passes the cipher bytes gathered in bytes_ through the armor.
  void Armor(std::string& out);

  std::string header_;  // until the first output
  std::unique_ptr<AgePayloadWriter> payload_;
  std::optional<ArmorWriter> armor_;
  std::string bytes_;  // cipher bytes on their way into the armor
};

// Reads an armored or a binary text, told apart by its first bytes, and throws a
// MessageError that says what is wrong: AgeNotAgeText, AgeArmorDamaged (with the line),
// AgeHeaderDamaged, AgeEncryptedToKey, AgeWorkFactorTooHigh, AgeWrongPassphrase,
// AgeHeaderAltered (the MAC fails), AgePayloadDamaged (with the chunk). The key is
// derived, and the header's MAC checked, once the header is whole, in Update.
//
// A chunk's plain text is appended only once its tag has proved it. Whether the chunk
// that proved was the last is only known at the end: a text cut after a whole chunk
// reads well up to Final, which throws. A caller that must write nothing of a text that
// fails holds what Update appends until Final returns.
class AgeDecryptor {
 public:
  explicit AgeDecryptor(std::string_view passphrase, ScryptProgress progress = {});
  ~AgeDecryptor();
  AgeDecryptor(const AgeDecryptor&) = delete;
  AgeDecryptor& operator=(const AgeDecryptor&) = delete;

  void Update(const char* data, std::size_t size, std::string& out);
  void Final(std::string& out);

  // Armored or Binary once the first bytes told, NotAge before.
  AgeForm Form() const { return form_; }

 private:
  // The text as it came, through the armor when it has one.
  void Feed(const char* data, std::size_t size, std::string& out);
  // The binary text: header, then payload.
  void Take(const char* data, std::size_t size, std::string& out);
  // Unwraps the file key and checks the MAC.
  void OpenHeader();

  std::string passphrase_;  // until the header is read
  ScryptProgress progress_;
  AgeForm form_ = AgeForm::NotAge;  // until the first bytes tell
  std::string start_;               // the first bytes, until they tell
  std::optional<ArmorReader> armor_;
  AgeHeaderReader header_;
  std::unique_ptr<AgePayloadReader> payload_;
  std::string bytes_;  // what the armor held
};
