// The whole-text format: one Base64 line of the text encrypted with AES-256 in CBC,
// keyed with the SHA-256 of the password, from the IV E(zero block), without padding
// (a last partial block is XORed with the encryption of the block before it).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class TMC_rijndael;

// Told how many input bytes of how many are done, between pieces of a long run; it may
// raise to stop the run (the window's Cancel).
using WholeTextProgress = std::function<void(std::size_t done, std::size_t total)>;

// One-shot commands, as the window runs them. The cipher is keyed at the start and
// burnt at the end, also when a step fails or progress raises.
std::string EncryptWholeText(TMC_rijndael& cipher, const std::string& text, const std::string& password,
                             const WholeTextProgress& progress = {});
std::string DecryptWholeText(TMC_rijndael& cipher, const std::string& cipherText, const std::string& password,
                             const WholeTextProgress& progress = {});

// Streaming forms: the same bytes as the one-shot commands for any split of the input,
// with a bounded buffer and no 32-bit count in the way of large inputs.
class WholeTextEncryptor {
 public:
  WholeTextEncryptor(TMC_rijndael& cipher, const std::string& password);
  ~WholeTextEncryptor();
  WholeTextEncryptor(const WholeTextEncryptor&) = delete;
  WholeTextEncryptor& operator=(const WholeTextEncryptor&) = delete;

  // Appends to out the Base64 text of every plain byte that can be finished so far.
  void Update(const char* data, std::size_t size, std::string& out);
  // Appends the rest, with the partial last block and the Base64 padding; burns the cipher.
  void Final(std::string& out);

 private:
  // Encrypts size plain bytes, a multiple of 48, and appends their Base64 text.
  void Emit(const char* plain, std::size_t size, std::string& out);

  TMC_rijndael& cipher_;
  std::string pending_;      // plain bytes short of a whole unit of 48
  std::string cipherBytes_;  // room for one piece of cipher bytes
};

class WholeTextDecryptor {
 public:
  WholeTextDecryptor(TMC_rijndael& cipher, const std::string& password);
  ~WholeTextDecryptor();
  WholeTextDecryptor(const WholeTextDecryptor&) = delete;
  WholeTextDecryptor& operator=(const WholeTextDecryptor&) = delete;

  // Appends to out every plain byte that can be finished so far.
  void Update(const char* text, std::size_t size, std::string& out);
  // Appends the rest (the partial last block); characters past the last whole group of
  // four are ignored, as the one-shot decoder ignores them. Burns the cipher.
  void Final(std::string& out);

 private:
  // Decodes size characters, whole groups of four, and appends what can be decrypted.
  void Decode(const char* text, std::size_t size, std::string& out);

  TMC_rijndael& cipher_;
  std::string text_;   // Base64 characters short of a whole group of four
  std::string bytes_;  // cipher bytes short of a whole block
};
