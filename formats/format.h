// A cipher text format as every front end sees it: its name, the shape of text it takes
// (a whole text, or each line on its own), the secret it takes, the streams that encrypt
// and decrypt it, and what may be said of what it decrypts. The window, the tool and the
// page work through this and never name a format but in the one row where each lists
// the formats it offers. A format is a file of its own that defines one Format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "formats/base64input.h"
#include "messages/catalogue.h"

class TMC_cipher;

// How a format takes its text: all of it as one cipher text, or each line as a cipher
// line of its own (the window's line buttons, the tool's --lines).
enum class FormatShape { WholeText, Lines };

// The secret a format is keyed with, which names it in the front ends' words: the
// window asks a password in its box and a passphrase in a prompt.
enum class SecretKind { Password, Passphrase };

// Told how many steps of how many are done, between pieces of a long run; it may
// raise to stop the run (the window's Cancel).
using TextProgress = std::function<void(std::size_t done, std::size_t total)>;

// What an encryption may be told besides its secret.
struct EncryptSettings {
  // A format with a work factor (FormatTraits::workFactor): its log2, 0 for the format's
  // own default.
  unsigned workFactor = 0;
  // A format with a binary form (FormatTraits::binaryForm) writes it instead of text.
  bool binary = false;
  // A format whose key derivation takes long tells how far it is; it may raise to stop.
  TextProgress keying = {};
  // The window's cipher component, keyed and burnt in place of a cipher of the format's
  // own by a format built on that cipher; null elsewhere.
  TMC_cipher* component = nullptr;
};

// What a decryption may be told besides its secret.
struct DecryptSettings {
  // A format read through Base64: lenient as the window reads it, or strict.
  Base64Reading reading = Base64Reading::Lenient;
  TextProgress keying = {};
  TMC_cipher* component = nullptr;
};

// A stream of one whole text, either way: the same cipher text for any split of the
// input. The secret is taken at the start; the keys are burnt at Final and when the
// stream goes, also on an exception.
class TextStream {
 public:
  virtual ~TextStream() = default;
  // Appends to out what can be finished of the pieces so far.
  virtual void Update(const char* data, std::size_t size, std::string& out) = 0;
  // Appends the rest.
  virtual void Final(std::string& out) = 0;

  // A stream whose cipher text is its plain bytes encrypted where they lie and then
  // encoded piece by piece offers that split, so that a front end may encode and write on
  // other threads while the chain runs: SplitUnit() is what every piece but the last
  // must be a multiple of (0: the stream has no such split, and only Update and Final
  // apply). Encode writes the text of one encrypted piece to out, which has room for
  // EncodedSize(size) bytes, and returns how many it wrote.
  virtual std::size_t SplitUnit() const { return 0; }
  virtual void EncryptInPlace(char* /*data*/, std::size_t /*size*/) {}
  virtual std::size_t EncodedSize(std::size_t size) const { return size; }
  virtual std::size_t Encode(const char* /*cipher*/, std::size_t /*size*/, char* /*out*/) const { return 0; }
};

// One run of a line format: keyed once, each line a cipher line of its own.
class LineStream {
 public:
  virtual ~LineStream() = default;
  // Starts a line. The reading and the line's number (for Base64Error) apply to
  // decrypting only.
  virtual void BeginLine(Base64Reading reading = Base64Reading::Lenient, std::uint64_t line = 1) = 0;
  // Appends the cipher text of the line's plain bytes so far, or its plain bytes.
  virtual void EncryptPiece(const char* data, std::size_t size, std::string& out) = 0;
  virtual void EndEncryptedLine(std::string& out) = 0;
  virtual void DecryptPiece(const char* text, std::size_t size, std::string& out) = 0;
  virtual void EndDecryptedLine(std::string& out) = 0;
};

// What a format is and can do: the front ends ask these, never which format it is.
struct FormatTraits {
  FormatShape shape = FormatShape::WholeText;
  SecretKind secret = SecretKind::Password;
  // The most bytes of secret the window's prompt takes for this format; 0: no limit.
  std::size_t secretLimit = 0;
  // Encryption takes a work factor (EncryptSettings::workFactor).
  bool workFactor = false;
  // Encryption can write a binary form as well as text (EncryptSettings::binary).
  bool binaryForm = false;
  // Decryption says for itself whether the secret and the cipher text are right: a
  // failure is a definite verdict (a MessageError), and no text check, other reading or
  // "may be wrong" applies. Otherwise a wrong secret shows only as bytes that are not
  // text, which the front ends check.
  bool authenticated = false;
  // Decrypted text may hold Base64 damage that the lenient reading read as "A": the
  // front ends count the characters outside Base64 in the cipher text.
  bool base64 = true;
  // A whole text: the tool ends the cipher text with a line end (LF), and decrypting
  // takes one LF or CR LF at the end of its input as that line end, not cipher text.
  bool lineEnded = true;
};

struct Format {
  // The name the tool's --format takes and messages use: "whole-text", "lines".
  std::string_view name = {};
  FormatTraits traits = {};
  // The report's summaries: {characters} for a whole text, {lines} (and {skipped}, the
  // empty lines left out, in encryptedSkipping) for lines.
  Msg encrypted = {}, encryptedSkipping = {}, decrypted = {};

  // A whole-text format's streams; null for a line format.
  std::unique_ptr<TextStream> (*encryptor)(const std::string& secret, const EncryptSettings& settings) = nullptr;
  std::unique_ptr<TextStream> (*decryptor)(const std::string& secret, const DecryptSettings& settings) = nullptr;
  // A line format's run, both ways; null for a whole-text format.
  std::unique_ptr<LineStream> (*lines)(const std::string& secret) = nullptr;

  // Whether a cipher text that starts with these bytes is in this format; null for a
  // format with no mark of its own (decryption takes such a one only when asked).
  // start holds at least recognitionBytes bytes, or the whole input when it is shorter.
  bool (*recognises)(std::string_view start) = nullptr;
  std::size_t recognitionBytes = 0;
};

// The lines a command reads: counted again before each one is read, so a source may
// be a box that changes under it.
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual std::size_t Count() const = 0;
  virtual std::string Get(std::size_t index) const = 0;
};

// Where a command's lines go: each one becomes the new last line.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Add(const std::string& line) = 0;
};

// The formats a front end offers, in its order.
using FormatList = std::span<const Format* const>;

// The format to decrypt input that starts with start: the first of listed whose mark it
// bears, of the same shape as asked; otherwise asked.
const Format& FormatToDecrypt(FormatList listed, const Format& asked, std::string_view start);
// How many bytes of the input FormatToDecrypt wants to see: the most any of listed needs.
std::size_t RecognitionBytes(FormatList listed);

// One-shot forms over a whole text of a whole-text format; the decrypted text is wiped
// when a step fails.
std::string EncryptText(const Format& format, const std::string& text, const std::string& secret,
                        const EncryptSettings& settings = {}, const TextProgress& progress = {});
std::string DecryptText(const Format& format, const std::string& cipherText, const std::string& secret,
                        const DecryptSettings& settings = {}, const TextProgress& progress = {});

// A line format over lines: appends the cipher line of every non-empty line of source
// to target (an empty line would leave no trace in the cipher text), or the decryption
// of every line, empty ones too, each read as reading says with its number.
void EncryptLines(const Format& format, const std::string& secret, const LineSource& source, LineSink& target);
void DecryptLines(const Format& format, const std::string& secret, const LineSource& source, LineSink& target,
                  Base64Reading reading = Base64Reading::Lenient);
