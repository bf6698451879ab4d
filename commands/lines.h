// The line format: every non-empty plain line becomes its own Base64 line, encrypted
// with one RC4 object per run keyed with the SHA-1 of the passphrase. Each line is one
// Encrypt call, so it depends on the lengths of the lines before it in the run.
#pragma once

#include <cstddef>
#include <string>

#include "mcrc4.h"

// One run of the line format: keyed at construction, burnt at destruction (also when
// a run ends early on an exception).
class LineCipher {
 public:
  explicit LineCipher(const std::string& passphrase);
  ~LineCipher();
  LineCipher(const LineCipher&) = delete;
  LineCipher& operator=(const LineCipher&) = delete;

  // The cipher line of a non-empty plain line. Empty lines are skipped by the callers
  // and must not reach this: they would leave no trace in the cipher text.
  std::string EncryptLine(const std::string& line);
  // Every cipher line decrypts, an empty one to an empty line.
  std::string DecryptLine(const std::string& cipherLine);

  // The same bytes as EncryptLine and DecryptLine for a line fed in pieces, for lines
  // too long to hold at once: BeginLine, any number of pieces, then the matching End.
  void BeginLine();
  // Appends the Base64 text of the plain bytes that make whole groups of three so far.
  void EncryptPiece(const char* data, std::size_t size, std::string& out);
  void EndEncryptedLine(std::string& out);
  // Appends the plain bytes of the whole groups of four characters so far; characters
  // past the last whole group are ignored at the end, as DecryptLine ignores them.
  void DecryptPiece(const char* text, std::size_t size, std::string& out);
  void EndDecryptedLine();

 private:
  TMC_rc4 rc4_;
  TMC_rc4::Indices indices_;
  std::string carry_;  // bytes or characters short of a whole Base64 group
};

// What the line commands need of a text box: its lines, counted again before each one
// is read, and appending a new last line.
class TextLines {
 public:
  virtual ~TextLines() = default;
  virtual std::size_t Count() const = 0;
  virtual std::string Get(std::size_t index) const = 0;
  virtual void Add(const std::string& line) = 0;
};

// Appends the cipher line of every non-empty line of source to target.
void EncryptLines(const std::string& passphrase, const TextLines& source, TextLines& target);
// Appends the decryption of every line of source, empty ones too, to target.
void DecryptLines(const std::string& passphrase, const TextLines& source, TextLines& target);
