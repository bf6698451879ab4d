#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "base64reader.h"
#include "codepage.h"
#include "failure.h"
#include "input.h"
#include "mcbase64.h"
#include "output.h"
#include "pipeline.h"
#include "progress.h"
#include "run.h"
#include "textcheck.h"
#include "wipe.h"
#include "wholetext.h"

namespace {

constexpr std::size_t kReadSize = 256 * 1024;

// The encryption pipeline's pieces: a multiple of 48 plain bytes (whole cipher blocks
// that are also whole Base64 groups, so pieces encode on their own), whose 1 MiB of
// Base64 goes to the output in one write without a copy. Four of them keep the chain
// fed while the other core writes.
constexpr std::size_t kEncryptPiece = 192 * 1024;
constexpr std::size_t kEncryptPieces = 4;
static_assert(kEncryptPiece % 48 == 0);

// The first stage of either pipeline: the input, with its progress.
PipelineStages ReadingStage(Streams& s) {
  PipelineStages stages;
  stages.readFd = s.input.Descriptor();
  stages.read = [&s](char* buffer, std::size_t size) {
    const std::size_t n = s.input.Read(buffer, size);
    s.progress.Advance(n);
    return n;
  };
  return stages;
}

// The whole-text format's encryption, with the chain on this thread and the reading,
// the Base64 and the writing on the other (pipeline.h). The cipher text is that of
// WholeTextEncryptor: the same chain over pieces that are whole units of 48 bytes.
void EncryptPipelined(Streams& s, const std::string& password) {
  WholeTextEncryptor encryptor(password);
  // Not zeroed: its pages are touched only as far as the output goes.
  const auto text = std::make_unique_for_overwrite<char[]>(4 * kEncryptPiece / 3 + 1);
  PipelineStages stages = ReadingStage(s);
  stages.work = [&](char* data, std::size_t& size, bool) {
    encryptor.EncryptInPlace(data, size);
  };
  stages.write = [&](const char* data, std::size_t size, bool last) {
    std::size_t n = Base64EncodeBuffer(reinterpret_cast<const std::uint8_t*>(data),
                                       reinterpret_cast<std::uint8_t*>(text.get()), size);
    if (last) text[n++] = '\n';
    s.output.Write(text.get(), n);
  };
  RunPipeline(stages, kEncryptPiece, kEncryptPieces);
}

// Decryption pieces: 256 KiB of Base64 text, 192 KiB of plain text. One at a time, on
// this thread: decryption has no chain, and each stage is a pass at about memory
// speed, so handing every piece to the other core and back cost as much as the
// overlap saved; measured, two threads were no faster than one, and slower when the
// other core was busy.
constexpr std::size_t kDecryptPiece = 256 * 1024;
constexpr std::size_t kDecryptPieces = 1;

// Whole-text decryption in the pipeline's stages: reading, the Base64 reading and the
// decryption, then the check that the result is text and the writing. A piece is
// checked before any of it is written: a wrong password writes nothing.
void DecryptInPieces(Streams& s, const std::string& password) {
  // Strict reading runs here, in front of the decryptor, so that the pieces of a long
  // line go to it as they lie, without a copy (StrictBase64Reader::Pass); it is the
  // decryptor's own strict reading in two steps.
  WholeTextDecryptor decryptor(password, Base64Reading::Lenient);
  StrictBase64Reader reader;
  std::string clean;
  auto feed = [&](const char* text, std::size_t size, std::string& out) {
    if (s.lenient) return decryptor.Update(text, size, out);
    const std::string_view passed = reader.Pass(text, size, clean);
    decryptor.Update(passed.data(), passed.size(), out);
  };
  std::unique_ptr<TextCheck> check;
  if (!s.binary) check = std::make_unique<TextCheck>(DecryptedCodePage(s));
  std::string plain, tail;
  WipeOnExit wipePlain(plain);
  // Room for the largest piece up front: a buffer that grew would leave a freed copy
  // of plain text behind.
  plain.reserve(kDecryptPiece + kPieceSlack);
  // The last two bytes so far wait for the next piece: one LF or CR LF that ends the
  // input is the encrypt command's line end, not cipher text.
  constexpr std::size_t kHold = 2;
  char held[kHold];
  std::size_t heldSize = 0;
  PipelineStages stages = ReadingStage(s);
  stages.wholePieces = false;
  stages.work = [&](char* data, std::size_t& size, bool last) {
    plain.clear();
    if (!last && size >= kHold) {
      feed(held, heldSize, plain);
      feed(data, size - kHold, plain);
      std::memcpy(held, data + size - kHold, kHold);
      heldSize = kHold;
    } else if (!last) {
      // A read that gave one byte: it joins the held ones.
      char joined[2 * kHold];
      std::memcpy(joined, held, heldSize);
      std::memcpy(joined + heldSize, data, size);
      const std::size_t total = heldSize + size;
      const std::size_t ready = total > kHold ? total - kHold : 0;
      feed(joined, ready, plain);
      heldSize = total - ready;
      std::memcpy(held, joined + ready, heldSize);
    } else {
      tail.assign(held, heldSize);
      tail.append(data, size);
      if (!tail.empty() && tail.back() == '\n') {
        tail.pop_back();
        if (!tail.empty() && tail.back() == '\r') tail.pop_back();
      }
      feed(tail.data(), tail.size(), plain);
      if (!s.lenient) {
        clean.clear();
        reader.Finish(clean);
        decryptor.Update(clean.data(), clean.size(), plain);
      }
      decryptor.Final(plain);
    }
    std::memcpy(data, plain.data(), plain.size());
    size = plain.size();
  };
  stages.write = [&](const char* data, std::size_t size, bool last) {
    if (check) {
      check->Update(data, size);
      if (last) check->Finish();
      if (!check->Ok()) throw NotTextFailure(*check, s);
    }
    s.output.Write(data, size);
  };
  try {
    RunPipeline(stages, kDecryptPiece, kDecryptPieces);
  } catch (const Base64Error& e) {
    throw Failure("cannot decrypt " + s.input.Name() + ": " + e.what());
  }
}

}  // namespace

void EncryptWholeTextStream(Streams& s, const std::string& password) {
  // Text in another code page is converted on the way, piece by piece in one thread.
  if (!s.plainText) return EncryptPipelined(s, password);
  WholeTextEncryptor encryptor(password);
  std::string plain, converted, text;
  WipeOnExit wipePlain(plain), wipeConverted(converted);
  plain.resize(kReadSize);
  converted.reserve(4 * kReadSize);  // never grown: no freed copy is left
  try {
    for (;;) {
      const std::size_t n = s.input.Read(plain.data(), plain.size());
      s.progress.Advance(n);
      const std::string_view piece = ConvertPiece(s.plainText, plain.data(), n, n == 0, converted);
      text.clear();
      encryptor.Update(piece.data(), piece.size(), text);
      s.output.Write(text);
      if (n == 0) break;
    }
  } catch (const CodePageError& e) {
    throw PlainTextFailure(e, s, Command::EncryptWholeText);
  }
  text.clear();
  encryptor.Final(text);
  text += '\n';
  s.output.Write(text);
}

void DecryptWholeTextStream(Streams& s, const std::string& password) {
  if (!s.plainText) return DecryptInPieces(s, password);
  WholeTextDecryptor decryptor(password, s.lenient ? Base64Reading::Lenient : Base64Reading::Strict);
  std::unique_ptr<TextCheck> check;
  if (!s.binary) check = std::make_unique<TextCheck>(DecryptedCodePage(s));
  // The last two bytes are held back until the end of the input: one LF or CR LF that
  // ends the text is the encrypt command's line end, not cipher text.
  constexpr std::size_t kHold = 2;
  std::vector<char> text(kHold + kReadSize);
  std::size_t held = 0;
  std::string plain, converted;
  WipeOnExit wipePlain(plain), wipeConverted(converted);
  // Room for the largest piece up front: a buffer that grew would leave a freed copy
  // of plain text behind. A code page's text grows at most fourfold in UTF-8.
  plain.reserve(kReadSize + kHold);
  converted.reserve(4 * (kReadSize + kHold));

  auto emit = [&](const char* data, std::size_t size, bool last) {
    plain.clear();
    decryptor.Update(data, size, plain);
    if (last) decryptor.Final(plain);
    // Checked before anything of the piece is written: a wrong password writes nothing.
    if (check) {
      check->Update(plain.data(), plain.size());
      if (last) check->Finish();
      if (!check->Ok()) throw NotTextFailure(*check, s);
    }
    s.output.Write(ConvertPiece(s.plainText, plain.data(), plain.size(), last, converted));
  };

  try {
    for (;;) {
      const std::size_t n = s.input.Read(text.data() + held, kReadSize);
      s.progress.Advance(n);
      if (n == 0) break;
      const std::size_t total = held + n;
      const std::size_t ready = total > kHold ? total - kHold : 0;
      emit(text.data(), ready, false);
      held = total - ready;
      std::memmove(text.data(), text.data() + ready, held);
    }
    if (held > 0 && text[held - 1] == '\n') {
      --held;
      if (held > 0 && text[held - 1] == '\r') --held;
    }
    emit(text.data(), held, true);
  } catch (const CodePageError& e) {
    throw PlainTextFailure(e, s, Command::DecryptWholeText);
  } catch (const Base64Error& e) {
    throw Failure("cannot decrypt " + s.input.Name() + ": " + e.what());
  }
}
