#include "codepage.h"
#include "failure.h"
#include "lines.h"
#include "linereader.h"
#include "output.h"
#include "run.h"
#include "wipe.h"

namespace {

// The line reader hands out pieces of at most its buffer's size.
constexpr std::size_t kMaxPiece = 256 * 1024;

}  // namespace

void EncryptLinesStream(Streams& s, const std::string& password) {
  LineCipher cipher(password);
  LineReader reader(s.input, s.progress);
  std::string converted, text;
  WipeOnExit wipeConverted(converted);
  // A piece is at most the reader's buffer; room for it up front, so that no grown
  // buffer leaves a freed copy of the text behind.
  if (s.plainText) converted.reserve(4 * kMaxPiece);
  std::uint64_t line = 1;
  bool started = false;  // the line has bytes: empty lines leave no trace
  LineReader::Piece piece;
  try {
    while (reader.Next(piece)) {
      const char* data = piece.data;
      std::size_t size = piece.size;
      if (s.plainText) {
        converted.clear();
        s.plainText->Convert(data, size, converted);
        if (piece.lineEnds) s.plainText->Finish(converted);
        data = converted.data();
        size = converted.size();
      }
      if (size > 0) {
        if (!started) cipher.BeginLine();
        started = true;
        cipher.EncryptPiece(data, size, text);
      }
      if (piece.lineEnds) {
        if (started) {
          cipher.EndEncryptedLine(text);
          text += '\n';
        }
        started = false;
        ++line;
        if (s.plainText) s.plainText->StartLine(line);
      }
      s.output.Write(text);
      text.clear();
    }
  } catch (const CodePageError& e) {
    throw PlainTextFailure(e, s, true, true);
  }
}

void DecryptLinesStream(Streams& s, const std::string& password) {
  LineCipher cipher(password);
  LineReader reader(s.input, s.progress);
  std::string plain, converted;
  WipeOnExit wipePlain(plain), wipeConverted(converted);
  plain.reserve(kMaxPiece + 64);
  if (s.plainText) converted.reserve(4 * (kMaxPiece + 64));
  std::uint64_t line = 1;
  bool started = false;
  LineReader::Piece piece;
  try {
    while (reader.Next(piece)) {
      if (!started) cipher.BeginLine();
      started = true;
      plain.clear();
      cipher.DecryptPiece(piece.data, piece.size, plain);
      if (piece.lineEnds) {
        cipher.EndDecryptedLine();
        started = false;
      }
      if (s.plainText) {
        converted.clear();
        s.plainText->Convert(plain.data(), plain.size(), converted);
        if (piece.lineEnds) s.plainText->Finish(converted);
        s.output.Write(converted);
      } else {
        s.output.Write(plain);
      }
      if (piece.lineEnds) {
        s.output.Write("\n", 1);
        ++line;
        if (s.plainText) s.plainText->StartLine(line);
      }
    }
  } catch (const CodePageError& e) {
    throw PlainTextFailure(e, s, false, true);
  }
}
