#include "formats/format.h"

#include <algorithm>

#include "crypto/wipe.h"

namespace {

// Input is fed in pieces of this size when someone follows the progress: small
// enough to report several times a second, large enough to cost nothing.
constexpr std::size_t kProgressPiece = 1 << 20;

// Feeds input through stream.Update, whole or in pieces with progress between them.
void Feed(TextStream& stream, const std::string& input, std::string& out, const TextProgress& progress) {
  if (!progress) {
    stream.Update(input.data(), input.size(), out);
    return;
  }
  for (std::size_t done = 0; done < input.size();) {
    progress(done, input.size());
    const std::size_t take = std::min(kProgressPiece, input.size() - done);
    stream.Update(input.data() + done, take, out);
    done += take;
  }
  progress(input.size(), input.size());
}

}  // namespace

const Format& FormatToDecrypt(FormatList listed, const Format& asked, std::string_view start) {
  for (const Format* format : listed)
    if (format->recognises && format->traits.shape == asked.traits.shape && format->recognises(start)) return *format;
  return asked;
}

std::size_t RecognitionBytes(FormatList listed) {
  std::size_t most = 0;
  for (const Format* format : listed) most = std::max(most, format->recognitionBytes);
  return most;
}

std::string EncryptText(const Format& format, const std::string& text, const std::string& secret,
                        const EncryptSettings& settings, const TextProgress& progress) {
  const std::unique_ptr<TextStream> encryptor = format.encryptor(secret, settings);
  std::string out;
  out.reserve(4 * ((text.size() + 2) / 3));
  Feed(*encryptor, text, out, progress);
  encryptor->Final(out);
  return out;
}

std::string DecryptText(const Format& format, const std::string& cipherText, const std::string& secret,
                        const DecryptSettings& settings, const TextProgress& progress) {
  const std::unique_ptr<TextStream> decryptor = format.decryptor(secret, settings);
  std::string out;
  out.reserve(3 * (cipherText.size() / 4));
  try {
    Feed(*decryptor, cipherText, out, progress);
    decryptor->Final(out);
  } catch (...) {
    Wipe(out);  // decrypted text of a run that stopped
    throw;
  }
  return out;
}

void EncryptLines(const Format& format, const std::string& secret, const LineSource& source, LineSink& target) {
  const std::unique_ptr<LineStream> run = format.lines(secret);
  std::string cipher;
  for (std::size_t i = 0; i < source.Count(); ++i) {
    std::string line = source.Get(i);
    WipeOnExit wipeLine(line);  // plain text: the boxes keep the only copies
    if (line.empty()) continue;
    cipher.clear();
    run->BeginLine();
    run->EncryptPiece(line.data(), line.size(), cipher);
    run->EndEncryptedLine(cipher);
    target.Add(cipher);
  }
}

void DecryptLines(const Format& format, const std::string& secret, const LineSource& source, LineSink& target,
                  Base64Reading reading) {
  const std::unique_ptr<LineStream> run = format.lines(secret);
  for (std::size_t i = 0; i < source.Count(); ++i) {
    const std::string cipherLine = source.Get(i);
    std::string plain;
    WipeOnExit wipePlain(plain);
    plain.reserve(3 * (cipherLine.size() / 4) + 3);  // never grown: no freed copy is left
    run->BeginLine(reading, i + 1);
    run->DecryptPiece(cipherLine.data(), cipherLine.size(), plain);
    run->EndDecryptedLine(plain);
    target.Add(plain);
  }
}
