/*
 * Encrypts plain lines to Base64 lines and back, with one keyed cipher object for the whole run. A
 * line goes through BeginLine, its pieces and the matching End, and carry_ holds what falls short
 * of a Base64 group between pieces. The indices restart with each line while rc4_ lives on, so
 * lines must be decrypted in the order they were encrypted.
 */
#include "formats/lines.h"

#include "crypto/mcbase64.h"
#include "crypto/algorithms/mcsha1.h"
#include "formats/wholeunits.h"
#include "crypto/wipe.h"

namespace {

// Pieces are worked through at most this many bytes at a time, a whole number of Base64
// groups of either side.
constexpr std::size_t kChunk = 48 * 1024;

}  // namespace

LineCipher::LineCipher(const std::string& passphrase) { rc4_.InitStr(passphrase, ClassOf<TMC_sha1>()); }

LineCipher::~LineCipher() {
  rc4_.Burn();
  Wipe(carry_);  // erase left plain bytes in its spare capacity
}

std::string LineCipher::EncryptLine(const std::string& line) { return rc4_.EncryptString(line); }

std::string LineCipher::DecryptLine(const std::string& cipherLine, Base64Reading reading, std::uint64_t line) {
  std::string plain;
  // For 10 characters this reserves 9 bytes: 6 for the two whole groups, 3 for a last group
  // completed at the end.
  plain.reserve(3 * (cipherLine.size() / 4) + 3);  // never grown: no freed copy is left
  BeginLine(reading, line);
  try {
    DecryptPiece(cipherLine.data(), cipherLine.size(), plain);
    EndDecryptedLine(plain);  // throws when one character is over, after plain is filled
  } catch (...) {
    Wipe(plain);
    throw;
  }
  return plain;
}

void LineCipher::BeginLine(Base64Reading reading, std::uint64_t line) {
  indices_ = {};
  input_.Start(reading, Base64Input::Breaks::Keep, line);
  // A line broken off by an exception never reached its End; what it left here would run into this
  // line.
  Wipe(carry_);
}

void LineCipher::EncryptPiece(const char* data, std::size_t size, std::string& out) {
  // Pieces of 4 and 5 bytes give 4 characters with one byte carried, then 8 more, so no padding
  // falls inside a line.
  FeedWholeUnits(carry_, data, size, 3, kChunk, [&](const char* plain, std::size_t n) {
    if (bytes_.size() < n) bytes_.resize(n);
    rc4_.EncryptPiece(plain, bytes_.data(), static_cast<std::uint32_t>(n), indices_);
    const std::size_t at = out.size();
    out.resize(at + n / 3 * 4);
    Base64EncodeBuffer(reinterpret_cast<const std::uint8_t*>(bytes_.data()),
                       reinterpret_cast<std::uint8_t*>(out.data() + at), n);
  });
}

void LineCipher::EndEncryptedLine(std::string& out) {
  // The bytes carried over are still plain; they continue the line's key stream through the same
  // indices_.
  rc4_.EncryptPiece(carry_.data(), carry_.data(), static_cast<std::uint32_t>(carry_.size()), indices_);
  out += Base64EncodeStr(carry_);
  carry_.clear();
}

void LineCipher::DecryptPiece(const char* text, std::size_t size, std::string& out) {
  const std::string_view piece = input_.Piece(text, size);
  DecryptGroups(piece.data(), piece.size(), out);
}

void LineCipher::DecryptGroups(const char* text, std::size_t size, std::string& out) {
  FeedWholeUnits(carry_, text, size, 4, kChunk, [&](const char* groups, std::size_t n) {
    const std::size_t at = out.size();
    out.resize(at + n / 4 * 3);
    const std::size_t got = Base64DecodeBuffer(reinterpret_cast<const std::uint8_t*>(groups),
                                               reinterpret_cast<std::uint8_t*>(out.data() + at), n);
    // A padded group yields fewer than three bytes: "QQ==" gets room for 3 and is cut to 1, so the
    // cipher runs over real bytes only.
    out.resize(at + got);
    rc4_.EncryptPiece(out.data() + at, out.data() + at, static_cast<std::uint32_t>(got), indices_);
  });
}

void LineCipher::EndDecryptedLine(std::string& out) {
  const std::string_view rest = input_.End();
  // This must come before the clear, since the rest may complete a group begun in carry_.
  if (!rest.empty()) DecryptGroups(rest.data(), rest.size(), out);
  carry_.clear();
}

void EncryptLines(const std::string& passphrase, const LineSource& source, LineSink& target) {
  EncryptLines(kLinesFormat, passphrase, source, target);
}

void DecryptLines(const std::string& passphrase, const LineSource& source, LineSink& target,
                  Base64Reading reading) {
  DecryptLines(kLinesFormat, passphrase, source, target, reading);
}

const Format kLinesFormat{
    .name = "lines",
    .traits = {.shape = FormatShape::Lines, .secret = SecretKind::Passphrase, .secretLimit = 255},
    .encrypted = Msg::EncryptedLines,
    .encryptedSkipping = Msg::EncryptedLinesSkipping,
    .decrypted = Msg::DecryptedLines,
    .lines = [](const std::string& secret) -> std::unique_ptr<LineStream> {
      // Each call keys a new cipher, so every stream starts a run of its own.
      return std::make_unique<LineCipher>(secret);
    },
};
