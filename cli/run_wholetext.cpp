#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "formats/base64reader.h"
#include "formats/codepage.h"
#include "formats/otherreading.h"
#include "cli/cipherstart.h"
#include "cli/diagnostics.h"
#include "cli/failure.h"
#include "cli/input.h"
#include "cli/output.h"
#include "cli/pipeline.h"
#include "cli/progress.h"
#include "cli/run.h"
#include "cli/textoutput.h"
#include "formats/lineends.h"
#include "formats/textcheck.h"
#include "crypto/wipe.h"

namespace {

constexpr std::size_t kReadSize = 256 * 1024;
// Decrypted pieces on their way to the writer: more than the output's buffer takes
// before it writes (1 MiB in one write), so that decryption goes on during that write.
// Measured: four pieces gained a sixth of the time, eight a third.
constexpr std::size_t kWrittenPieces = 8;

// The encryption pipeline's pieces: a multiple of 48 plain bytes (whole cipher blocks
// that are also whole Base64 groups, so pieces encode on their own), whose 1 MiB of
// Base64 goes to the output in one write without a copy. Eight of them keep the chain
// fed through a write into fresh page-cache pages (about 2 ms for 1 MiB, eight pieces'
// chain time).
constexpr std::size_t kEncryptPiece = 192 * 1024;
constexpr std::size_t kEncryptPieces = 8;
static_assert(kEncryptPiece % 48 == 0);

// The plain text as it is read: with --crlf, its LF line ends become CR LF on the way.
class PlainTextReader {
 public:
  explicit PlainTextReader(Streams& s) : s_(s) {}

  // One read of up to size bytes (at least 1); 0 only at the end of the input.
  std::size_t Read(char* buffer, std::size_t size) {
    if (!s_.crlf) return Raw(buffer, size);
    if (lfDue_) {
      lfDue_ = false;
      buffer[0] = '\n';
      return 1;
    }
    if (size == 1) {
      // No room for a CR LF: its LF comes with the next read.
      char in, out[2];
      if (Raw(&in, 1) == 0) return 0;
      lfDue_ = toCrlf_.Convert(&in, 1, out) == 2;
      buffer[0] = out[0];
      return 1;
    }
    // Each byte may become two: the bytes are read into the buffer's second half and
    // converted forward into it.
    const std::size_t take = size / 2;
    char* const half = buffer + size - take;
    return toCrlf_.Convert(half, Raw(half, take), buffer);
  }

 private:
  std::size_t Raw(char* buffer, std::size_t size) {
    const std::size_t n = s_.input.Read(buffer, size);
    s_.progress.Advance(n);
    return n;
  }

  Streams& s_;
  LfToCrlf toCrlf_;
  bool lfDue_ = false;
};

// The encryption of a format whose stream splits (TextStream::SplitUnit), with the chain
// on this thread, the reading on a second and the encoding and the writing on a third
// (pipeline.h). The cipher text is the stream's own: the same chain over pieces that
// are whole units.
void EncryptPipelined(Streams& s, TextStream& encryptor) {
  const std::size_t piece = kEncryptPiece / encryptor.SplitUnit() * encryptor.SplitUnit();
  // Not zeroed: its pages are touched only as far as the output goes.
  const auto text = std::make_unique_for_overwrite<char[]>(encryptor.EncodedSize(piece) + 1);
  PipelineStages stages;
  stages.readFd = s.input.Descriptor();
  PlainTextReader reader(s);
  stages.read = [&reader](char* buffer, std::size_t size) { return reader.Read(buffer, size); };
  // The text check a decrypt makes, made here before each piece goes on: a text that is
  // not UTF-8 text is said to be so before anything of it is written.
  TextCheck check;
  stages.work = [&](char* data, std::size_t size, bool last) {
    const bool asciiBefore = !check.Result().nonAscii;
    if (check.Ok() && !(check.Update(data, size) && (!last || check.Finish())))
      WarnOfPlainText(check.Result(), s, {data, size}, asciiBefore, last);
    encryptor.EncryptInPlace(data, size);
  };
  stages.write = [&](const char* data, std::size_t size, bool last) {
    std::size_t n = encryptor.Encode(data, size, text.get());
    if (last && s.format.traits.lineEnded) text[n++] = '\n';
    s.output.Write(text.get(), n);
  };
  RunPipeline(stages, piece, kEncryptPieces);
}

// Whether the output is a regular file, where a write costs the kernel's copy into fresh
// page-cache pages: there a writer thread overlaps it with decryption. To a device it
// costs nothing, and a pipe or a terminal is held back in memory; there a second
// thread would only move the pieces through another core's cache.
bool WritesAFile(const Streams& s) { return s.output.WritesARegularFile(); }

}  // namespace

void EncryptTextStream(Streams& s, const std::string& password) {
  const std::unique_ptr<TextStream> encryptor = s.format.encryptor(password, s.settings);
  // Text in another code page is converted on the way, piece by piece in one thread.
  if (!s.plainText && encryptor->SplitUnit() > 0) return EncryptPipelined(s, *encryptor);
  std::string plain, converted, text;
  WipeOnExit wipePlain(plain), wipeConverted(converted);
  plain.resize(kReadSize);
  converted.reserve(4 * kReadSize);  // never grown: no freed copy is left
  PlainTextReader reader(s);
  std::size_t n = 0;
  bool first = true;
  try {
    for (;; first = false) {
      n = reader.Read(plain.data(), plain.size());
      const std::string_view piece = ConvertPiece(s.plainText, plain.data(), n, n == 0, converted);
      text.clear();
      encryptor->Update(piece.data(), piece.size(), text);
      s.output.Write(text);
      if (n == 0) break;
    }
  } catch (const CodePageError& e) {
    throw PlainTextFailure(e, s, {plain.data(), n}, first);
  }
  text.clear();
  encryptor->Final(text);
  if (s.format.traits.lineEnded) text += '\n';
  s.output.Write(text);
}

// Decryption runs on this thread: it has no chain, and each step is a pass at about
// memory speed, so handing the pieces to another core and back costs as much as the
// overlap saves. Only the writing, which costs about as much as all the rest, goes to a
// thread of its own.
void DecryptTextStream(Streams& s, const std::string& password) {
  ScrubOnExit scrub;
  const Base64Reading reading = s.lenient ? Base64Reading::Lenient : Base64Reading::Strict;
  CipherStart start;
  // The input's first bytes, which say which of the listed formats it is in; the last
  // two bytes are held back until the end of the input: one LF or CR LF that ends the
  // text is the encrypt command's line end, not cipher text.
  constexpr std::size_t kHold = 2;
  const std::size_t recognition = RecognitionBytes(s.listed);
  std::vector<char> text(recognition + kHold + kReadSize);
  std::size_t held = 0;
  bool ended = false;
  while (held < recognition) {
    const std::size_t n = s.input.Read(text.data() + held, recognition - held);
    s.progress.Advance(n);
    start.Add(text.data() + held, n);
    if (n == 0) {
      ended = true;
      break;
    }
    held += n;
  }
  const Format& format = FormatToDecrypt(s.listed, s.format, std::string_view(text.data(), held));
  const std::unique_ptr<TextStream> decryptor = format.decryptor(password, {.reading = reading});
  const std::string codePage = DecryptedCodePage(s);
  // An authenticated format says for itself whether the text is right.
  std::unique_ptr<TextCheck> check;
  if (!s.binary && !format.traits.authenticated) check = std::make_unique<TextCheck>(codePage);
  // Under another code page, the whole text checked as UTF-8 too, however long.
  OtherReadingBeside beside(password, !check ? "UTF-8" : codePage, TextCheck::Shape::Text);
  std::uint64_t checked = 0;  // the decrypted bytes checked before the piece under way
  // The other reading of the start, after a fault within it.
  auto readOtherWay = [&](OtherReading& other) {
    if (!start.HoldsAll()) return;  // the fault is past the start
    // A fault in the first piece comes before the end of the input is seen: the rest of
    // the start is read first, so that a short input is tried whole.
    char more[64 * 1024];
    while (!start.Ended() && start.HoldsAll() && start.MoreSoon(s.input.Descriptor(), s.input.Status())) {
      const std::size_t n = s.input.Read(more, sizeof more);
      if (n == 0) start.End();
      start.Add(more, n);
    }
    ReadWholeTextOtherWay(format, start.Bytes(), start.Whole(), password, codePage, reading, other);
  };
  // Text in another code page is written as the UTF-8 the check made of it, or with
  // --binary (no check) as the converter makes it.
  const bool convert = s.plainText != nullptr;
  TextOutput out(s.output, s.crlf);
  // The pieces are written behind the decryption, on a thread of their own where a
  // second processor is free and the output is a file. Their buffers have room for the
  // largest piece up front:
  // a buffer that grew would leave a freed copy of plain text behind. A code page's
  // text grows at most fourfold in UTF-8.
  PieceWriter writer(
      [&](TextPiece& piece) {
        out.Write(convert ? piece.utf8 : piece.bytes);
        if (piece.last) out.Finish();
      },
      WritesAFile(s), kWrittenPieces, recognition + kReadSize + kHold,
      convert ? 4 * (recognition + kReadSize + kHold) : 0);
  auto emit = [&](const char* data, std::size_t size, bool last) {
    TextPiece& piece = writer.Next();
    std::string& plain = piece.bytes;
    std::string* const converted = convert ? &piece.utf8 : nullptr;
    decryptor->Update(data, size, plain);
    if (last) decryptor->Final(plain);
    // Checked before anything of the piece is written: a wrong password writes nothing.
    if (check) {
      check->Update(plain.data(), plain.size(), converted);
      if (last) check->Finish(converted);
      if (!check->Ok()) {
        OtherReading other;
        readOtherWay(other);
        throw NotTextFailure(check->Result(), codePage, s, other, start.Whole(),
                             WeighLaterFault(check->Result(), codePage, plain, checked, last));
      }
      checked += plain.size();
      beside.Update(plain.data(), plain.size());
      if (last) beside.Finish();
    } else if (converted) {
      ConvertDecrypted(s, plain, last, *converted);
    }
    piece.last = last;
    writer.Send();
  };

  try {
    while (!ended) {
      const std::size_t n = s.input.Read(text.data() + held, kReadSize);
      s.progress.Advance(n);
      start.Add(text.data() + held, n);
      if (n == 0) break;
      const std::size_t total = held + n;
      const std::size_t ready = total > kHold ? total - kHold : 0;
      emit(text.data(), ready, false);
      held = total - ready;
      std::memmove(text.data(), text.data() + ready, held);
    }
    start.End();
    if (format.traits.lineEnded && held > 0 && text[held - 1] == '\n') {
      --held;
      if (held > 0 && text[held - 1] == '\r') --held;
    }
    emit(text.data(), held, true);
    writer.Finish();
  } catch (const Base64Error& e) {
    throw Failure(Msg::CannotDecrypt, {{"name", s.input.Name()}, {"problem", ErrorText(e, s.language)}});
  }
  if (check && WantsOtherReading(check->Result(), codePage)) {
    OtherReading other;
    ReadWholeTextOtherWay(format, start.Bytes(), start.Whole(), password, codePage, reading, other);
    beside.Into(other);
    WarnOfOtherReading(check->Result(), s, other, start.Whole() || beside.Active());
  }
}
