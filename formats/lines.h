// The line format: every non-empty plain line becomes its own Base64 line, encrypted
// with one RC4 object per run keyed with the SHA-1 of the passphrase. Each line is one
// Encrypt call, so it depends on the lengths of the lines before it in the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto/algorithms/mcrc4.h"
#include "formats/base64input.h"
#include "formats/format.h"

// The line format as the front ends list it: the window's line buttons, the tool's --lines.
extern const Format kLinesFormat;

// One run of the line format: keyed at construction, burnt at destruction (also when
// a run ends early on an exception).
class LineCipher : public LineStream {
 public:
  explicit LineCipher(const std::string& passphrase);
  ~LineCipher() override;
  LineCipher(const LineCipher&) = delete;
  LineCipher& operator=(const LineCipher&) = delete;

  // The cipher line of a non-empty plain line. Empty lines are skipped by the callers
  // and must not reach this: they would leave no trace in the cipher text.
  std::string EncryptLine(const std::string& line);
  // Every cipher line decrypts, an empty one to an empty line. Strict reading throws
  // Base64Error for a line that is not Base64 (base64reader.h). Line 1 is the start
  // of the cipher text, where a byte-order mark is skipped (base64input.h).
  std::string DecryptLine(const std::string& cipherLine, Base64Reading reading = Base64Reading::Lenient,
                          std::uint64_t line = 1);

  // The same bytes as EncryptLine and DecryptLine for a line fed in pieces, for lines
  // too long to hold at once: BeginLine, any number of pieces, then the matching End.
  // The reading and the line's number (for Base64Error) apply to decrypting only.
  void BeginLine(Base64Reading reading = Base64Reading::Lenient, std::uint64_t line = 1) override;
  // Appends the Base64 text of the plain bytes that make whole groups of three so far.
  void EncryptPiece(const char* data, std::size_t size, std::string& out) override;
  void EndEncryptedLine(std::string& out) override;
  // Appends the plain bytes of the whole groups of four characters so far. At the end,
  // lenient reading ignores characters past the last whole group, as DecryptLine does;
  // strict reading appends the bytes of a last group that lost its "=", or throws.
  void DecryptPiece(const char* text, std::size_t size, std::string& out) override;
  void EndDecryptedLine(std::string& out) override;

 private:
  // Decodes and decrypts the whole groups of four in carry_ plus text; the rest waits in carry_.
  void DecryptGroups(const char* text, std::size_t size, std::string& out);

  TMC_rc4 rc4_;
  TMC_rc4::Indices indices_;
  std::string carry_;  // bytes or characters short of a whole Base64 group
  std::string bytes_;  // cipher bytes on their way to Base64
  Base64Input input_;
};

// Appends the cipher line of every non-empty line of source to target.
void EncryptLines(const std::string& passphrase, const LineSource& source, LineSink& target);
// Appends the decryption of every line of source, empty ones too, to target; each line
// read as reading says (the window's lenient reading unless told), with its number.
void DecryptLines(const std::string& passphrase, const LineSource& source, LineSink& target,
                  Base64Reading reading = Base64Reading::Lenient);
