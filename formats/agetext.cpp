#include "formats/agetext.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "crypto/exception.h"
#include "formats/age/age.h"

namespace {

// The front ends' keying report, as scrypt's progress. A front end stops a run by
// raising from it; scrypt is told to cancel instead, so that it wipes its memory, and
// the front end's exception goes on once scrypt has thrown.
class Keying {
 public:
  explicit Keying(TextProgress keying) : keying_(std::move(keying)) {}

  ScryptProgress Progress() {
    if (!keying_) return {};
    return [this](std::uint64_t done, std::uint64_t total) {
      try {
        keying_(static_cast<std::size_t>(done), static_cast<std::size_t>(total));
        return true;
      } catch (...) {
        raised_ = std::current_exception();
        return false;
      }
    };
  }

  // Runs step; a cancel that the front end asked for throws the front end's exception.
  template <class Step>
  void Run(Step&& step) {
    try {
      step();
    } catch (const EAbort&) {
      if (raised_) std::rethrow_exception(raised_);
      throw;
    }
  }

 private:
  TextProgress keying_;
  std::exception_ptr raised_;
};

class AgeTextEncryptor : public TextStream {
 public:
  AgeTextEncryptor(const std::string& passphrase, const EncryptSettings& settings) : keying_(settings.keying) {
    AgeEncryptOptions options;
    if (settings.workFactor != 0) options.workFactor = settings.workFactor;
    options.armored = !settings.binary;
    options.progress = keying_.Progress();
    keying_.Run([&] { encryptor_.emplace(passphrase, options); });
  }

  void Update(const char* data, std::size_t size, std::string& out) override { encryptor_->Update(data, size, out); }
  void Final(std::string& out) override { encryptor_->Final(out); }

 private:
  Keying keying_;
  std::optional<AgeEncryptor> encryptor_;
};

class AgeTextDecryptor : public TextStream {
 public:
  AgeTextDecryptor(const std::string& passphrase, const DecryptSettings& settings)
      : keying_(settings.keying), decryptor_(passphrase, keying_.Progress()) {}

  // The key is derived once the header is whole, within an Update.
  void Update(const char* data, std::size_t size, std::string& out) override {
    keying_.Run([&] { decryptor_.Update(data, size, out); });
  }
  void Final(std::string& out) override {
    keying_.Run([&] { decryptor_.Final(out); });
  }

 private:
  Keying keying_;
  AgeDecryptor decryptor_;
};

}  // namespace

const Format kAgeFormat{
    .name = "age",
    .traits = {.shape = FormatShape::WholeText,
               .secret = SecretKind::Passphrase,
               .workFactor = true,
               .binaryForm = true,
               .authenticated = true,
               .base64 = false,
               .lineEnded = false},
    .encrypted = Msg::EncryptedAgeText,
    .encryptedSkipping = Msg::EncryptedAgeText,
    .decrypted = Msg::DecryptedWholeText,
    .encryptor = [](const std::string& secret, const EncryptSettings& settings) -> std::unique_ptr<TextStream> {
      return std::make_unique<AgeTextEncryptor>(secret, settings);
    },
    .decryptor = [](const std::string& secret, const DecryptSettings& settings) -> std::unique_ptr<TextStream> {
      return std::make_unique<AgeTextDecryptor>(secret, settings);
    },
    .recognises = [](std::string_view start) { return DetectAge(start) != AgeForm::NotAge; },
    // The armor's BEGIN line, after some whitespace.
    .recognitionBytes = 256,
};
