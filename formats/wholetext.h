// The whole-text format: one Base64 line of the text encrypted with AES-256 in CBC,
// keyed with the SHA-256 of the password, from the IV E(zero block), without padding
// (a last partial block is XORed with the encryption of the block before it).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "formats/base64input.h"
#include "formats/format.h"

class TMC_rijndael;

// The whole-text format as the front ends list it: the window's top buttons, the tool's default.
extern const Format kWholeTextFormat;

using WholeTextProgress = TextProgress;

// One-shot commands, as the window runs them. The cipher is keyed at the start and
// burnt at the end, also when a step fails or progress raises.
std::string EncryptWholeText(TMC_rijndael& cipher, const std::string& text, const std::string& password,
                             const WholeTextProgress& progress = {});
// Strict reading throws Base64Error for a text that is not Base64 (base64reader.h).
std::string DecryptWholeText(TMC_rijndael& cipher, const std::string& cipherText, const std::string& password,
                             const WholeTextProgress& progress = {}, Base64Reading reading = Base64Reading::Lenient);
inline std::string DecryptWholeText(TMC_rijndael& cipher, const std::string& cipherText, const std::string& password,
                                    Base64Reading reading) {
  return DecryptWholeText(cipher, cipherText, password, {}, reading);
}

// Streaming forms: the same bytes as the one-shot commands for any split of the input,
// with a bounded buffer and no 32-bit count in the way of large inputs. Each either
// keys a cipher it is given (the window's component) or owns one of its own.
class WholeTextEncryptor : public TextStream {
 public:
  explicit WholeTextEncryptor(const std::string& password);
  WholeTextEncryptor(TMC_rijndael& cipher, const std::string& password);
  ~WholeTextEncryptor() override;
  WholeTextEncryptor(const WholeTextEncryptor&) = delete;
  WholeTextEncryptor& operator=(const WholeTextEncryptor&) = delete;

  // Appends to out the Base64 text of every plain byte that can be finished so far.
  void Update(const char* data, std::size_t size, std::string& out) override;
  // Appends the rest, with the partial last block and the Base64 padding; burns the cipher.
  void Final(std::string& out) override;

  // For a caller that encodes the Base64 itself, away from the chain: encrypts size
  // plain bytes where they lie, continuing the chain. Every piece but the last must be
  // whole units of 48 bytes, and Update must not have been used. The cipher is burnt
  // when the encryptor goes.
  void EncryptInPlace(char* data, std::size_t size) override;
  // The split the pieces take: whole units of 48 bytes, Base64 of their own.
  std::size_t SplitUnit() const override { return 48; }
  std::size_t EncodedSize(std::size_t size) const override { return 4 * ((size + 2) / 3); }
  std::size_t Encode(const char* cipher, std::size_t size, char* out) const override;

 private:
  WholeTextEncryptor(std::unique_ptr<TMC_rijndael> owned, TMC_rijndael* given, const std::string& password);
  // Encrypts size plain bytes, a multiple of 48, and appends their Base64 text.
  void Emit(const char* plain, std::size_t size, std::string& out);

  std::unique_ptr<TMC_rijndael> owned_;  // null when the cipher was given
  TMC_rijndael& cipher_;
  std::string pending_;      // plain bytes short of a whole unit of 48
  std::string cipherBytes_;  // room for one piece of cipher bytes
};

class WholeTextDecryptor : public TextStream {
 public:
  explicit WholeTextDecryptor(const std::string& password, Base64Reading reading = Base64Reading::Lenient);
  WholeTextDecryptor(TMC_rijndael& cipher, const std::string& password,
                     Base64Reading reading = Base64Reading::Lenient);
  ~WholeTextDecryptor() override;
  WholeTextDecryptor(const WholeTextDecryptor&) = delete;
  WholeTextDecryptor& operator=(const WholeTextDecryptor&) = delete;

  // Appends to out every plain byte that can be finished so far. Lenient reading
  // leaves CR and LF out and reads any other character as Base64 does. Strict reading
  // throws Base64Error at the first fault, before anything of that piece is appended.
  void Update(const char* text, std::size_t size, std::string& out) override;
  // Appends the rest (the partial last block). Lenient reading ignores characters past
  // the last whole group of four, as the one-shot decoder does; strict reading
  // completes a last group that lost its "=" and throws when one character is over.
  // Burns the cipher.
  void Final(std::string& out) override;

 private:
  WholeTextDecryptor(std::unique_ptr<TMC_rijndael> owned, TMC_rijndael* given, const std::string& password,
                     Base64Reading reading);
  // Takes Base64 characters in the lenient way.
  void Feed(const char* text, std::size_t size, std::string& out);
  // Decodes size characters, whole groups of four, and appends what can be decrypted.
  void Decode(const char* text, std::size_t size, std::string& out);

  std::unique_ptr<TMC_rijndael> owned_;  // null when the cipher was given
  TMC_rijndael& cipher_;
  std::string text_;   // Base64 characters short of a whole group of four
  std::string bytes_;  // cipher bytes short of a whole block
  Base64Input input_;
};
