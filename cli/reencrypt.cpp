#include "cli/reencrypt.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "cli/failure.h"
#include "cli/output.h"
#include "cli/pipeline.h"
#include "cli/progress.h"
#include "cli/run.h"
#include "cli/toolformats.h"
#include "crypto/wipe.h"
#include "formats/lineends.h"

namespace {

// Appends to s without leaving a copy behind: a string that must grow moves into a
// larger one, and the old buffer is wiped before it is freed.
void AppendWiped(std::string& s, const char* data, std::size_t size) {
  if (s.size() + size > s.capacity()) {
    std::string larger;
    larger.reserve(std::max(2 * s.capacity(), s.size() + size));
    larger.append(s);
    Wipe(s);
    s.swap(larger);
  }
  s.append(data, size);
}

// The plain text, as the decryption gives it, into the age text: each piece is
// encrypted and written, and what was written is decrypted at once by a second stream
// and compared with the plain bytes not yet matched, which are all that is held.
class AgeRewriter {
 public:
  // The age text goes to a file on a thread of its own, as encryption's does; its
  // pieces hold cipher text only.
  AgeRewriter(const Format& format, const std::string& passphrase, Streams& s)
      : writer_([&s](TextPiece& piece) { s.output.Write(piece.bytes); }, s.output.WritesARegularFile(), kPieces,
                kRoom / 2, 0) {
    EncryptSettings settings = s.settings;
    settings.keying = [&s](std::size_t done, std::size_t total) { s.progress.Keying(done, total); };
    encryptor_ = format.encryptor(passphrase, settings);
    verifier_ = format.decryptor(passphrase, {.keying = settings.keying});
    // A piece of the decryption is at most a read's worth (256 KiB), and the second
    // stream lags by at most a chunk: back_, which the stream appends to, never grows.
    piece_.reserve(kRoom / 2);
    pending_.reserve(kRoom);
    back_.reserve(kRoom);
  }
  ~AgeRewriter() {
    Wipe(piece_);
    Wipe(pending_);
    Wipe(back_);
  }
  AgeRewriter(const AgeRewriter&) = delete;
  AgeRewriter& operator=(const AgeRewriter&) = delete;

  void Take(const char* data, std::size_t size, bool toLf) {
    // One byte before the piece, for a CR held back from the piece before.
    piece_.assign(1, '\r');
    AppendWiped(piece_, data, size);
    std::size_t from = 1, to = 1 + size;
    if (toLf) {
      const CrlfToLf::Result r = toLf_.Convert(piece_.data() + 1, size, false);
      to = 1 + r.size;
      if (r.cr) from = 0;
    }
    TextPiece& cipher = writer_.Next();
    encryptor_->Update(piece_.data() + from, to - from, cipher.bytes);
    AppendWiped(pending_, piece_.data() + from, to - from);
    Pass(cipher, false);
  }

  void Finish(bool toLf) {
    if (toLf) {
      char none = 0;
      if (toLf_.Convert(&none, 0, true).cr) Take("\r", 1, false);
    }
    TextPiece& cipher = writer_.Next();
    encryptor_->Final(cipher.bytes);
    cipher.last = true;
    Pass(cipher, true);
    if (!pending_.empty()) throw Failure(Msg::ReencryptMismatch);
    writer_.Finish();
  }

 private:
  // Decrypts the cipher bytes again, then sends them to be written.
  void Pass(TextPiece& cipher, bool last) {
    back_.clear();
    verifier_->Update(cipher.bytes.data(), cipher.bytes.size(), back_);
    if (last) verifier_->Final(back_);
    if (back_.size() > pending_.size() || std::memcmp(back_.data(), pending_.data(), back_.size()) != 0)
      throw Failure(Msg::ReencryptMismatch);
    pending_.erase(0, back_.size());
    writer_.Send();
  }

  static constexpr std::size_t kRoom = 1 << 20;
  static constexpr std::size_t kPieces = 8;

  PieceWriter writer_;
  std::unique_ptr<TextStream> encryptor_, verifier_;
  CrlfToLf toLf_;
  std::string piece_, pending_, back_;  // plain text: wiped
};

}  // namespace

std::uint64_t ReencryptStream(Streams& s, const std::string& password, const std::string& passphrase,
                              bool keepBytes) {
  AgeRewriter rewriter(ReencryptTarget(), passphrase, s);
  const Streams* old = nullptr;
  // The old text's line ends become LF when it was checked as text.
  auto toLf = [&] { return !keepBytes && !(old && old->read && old->read->traits.authenticated); };
  Output plain([&](const char* data, std::size_t size) { rewriter.Take(data, size, toLf()); }, s.output.Name(),
               s.language);
  Streams decrypting{s.input,      plain,    s.progress, s.format, s.listed, s.plainText,
                     s.language,   s.lenient, false,     false};
  old = &decrypting;
  DecryptStream(decrypting, password);
  s.read = decrypting.read;
  rewriter.Finish(toLf());
  return plain.Written();
}
