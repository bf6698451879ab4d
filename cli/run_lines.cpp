#include <functional>
#include <memory>
#include <vector>

#include "formats/codepage.h"
#include "cli/cipherstart.h"
#include "cli/failure.h"
#include "cli/input.h"
#include "formats/otherreading.h"
#include "cli/linereader.h"
#include "cli/output.h"
#include "cli/run.h"
#include "cli/textoutput.h"
#include "formats/textcheck.h"
#include "crypto/wipe.h"

namespace {

// As a filter (a pipe or a terminal in front) the output is flushed before every read
// of the input, so each line goes out as soon as it is complete; a regular file never
// blocks and is read at full speed with the output buffered.
std::function<void()> FlushBeforeRead(Streams& s) {
  if (S_ISREG(s.input.Status().st_mode)) return {};
  return [&output = s.output] { output.Flush(); };
}

}  // namespace

void EncryptLinesStream(Streams& s, const std::string& password) {
  const std::unique_ptr<LineStream> run = s.format.lines(password);
  LineStream& cipher = *run;
  LineReader reader(s.input, s.progress, FlushBeforeRead(s));
  std::string converted, text;
  WipeOnExit wipeConverted(converted);
  // A piece is at most the reader's buffer; room for it up front, so that no grown
  // buffer leaves a freed copy of the text behind.
  if (s.plainText) converted.reserve(4 * LineReader::kMaxPiece);
  std::uint64_t line = 1;
  bool started = false;  // the line has bytes: empty lines leave no trace
  // The text check a decrypt makes, made here before each piece goes on (without
  // --encoding, where the bytes are encrypted as they are).
  std::unique_ptr<TextCheck> check;
  if (!s.plainText) check = std::make_unique<TextCheck>();
  bool first = true;  // the piece is the first of the input
  LineReader::Piece piece{};
  try {
    for (; reader.Next(piece); first = first && piece.size == 0 && !piece.lineEnds) {
      if (check && check->Ok()) {
        static const char kLineFeed = '\n';
        const bool asciiBefore = !check->Result().nonAscii;
        if (!check->Update(piece.data, piece.size) || (piece.lineEnds && !check->Update(&kLineFeed, 1)))
          WarnOfPlainText(check->Result(), s, {piece.data, piece.size}, asciiBefore, false);
      }
      const std::string_view plain = ConvertPiece(s.plainText, piece.data, piece.size, piece.lineEnds, converted);
      if (!plain.empty()) {
        if (!started) cipher.BeginLine();
        started = true;
        cipher.EncryptPiece(plain.data(), plain.size(), text);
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
    if (check && check->Ok() && !check->Finish()) WarnOfPlainText(check->Result(), s, {}, false, true);
  } catch (const CodePageError& e) {
    throw PlainTextFailure(e, s, {piece.data, piece.size}, first);
  }
}

void DecryptLinesStream(Streams& s, const std::string& password) {
  s.read = &s.format;
  const std::unique_ptr<LineStream> run = s.format.lines(password);
  LineStream& cipher = *run;
  LineReader reader(s.input, s.progress, FlushBeforeRead(s));
  const Base64Reading reading = s.lenient ? Base64Reading::Lenient : Base64Reading::Strict;
  const std::string codePage = DecryptedCodePage(s);
  // Each decrypted line is one line of text: a LF inside it would split it.
  std::unique_ptr<TextCheck> check;
  if (!s.binary && !s.format.traits.authenticated)
    check = std::make_unique<TextCheck>(codePage, TextCheck::Shape::OneLine);
  // Under another code page, every line checked as UTF-8 too, however many there are.
  OtherReadingBeside beside(password, !check ? "UTF-8" : codePage, TextCheck::Shape::OneLine);
  std::uint64_t checked = 0;  // the decrypted bytes checked before the piece under way
  CipherStart start;
  // The other reading of the complete lines of the start; it speaks of a line only
  // when it reached that line.
  auto readOtherWay = [&](OtherReading& other, std::uint64_t upToLine) {
    ReadLinesOtherWay(s.format, start.CompleteLines(), password, codePage, reading, other);
    if (other.lines.size() < upToLine) other.Clear();
  };
  // Text in another code page is written as the UTF-8 the check made of it, or with
  // --binary (no check) as the converter makes it.
  std::string plain, utf8;
  WipeOnExit wipePlain(plain), wipeUtf8(utf8);
  std::string* const converted = s.plainText ? &utf8 : nullptr;
  plain.reserve(LineReader::kMaxPiece + 64);
  if (converted) utf8.reserve(4 * (LineReader::kMaxPiece + 64));
  // Lines that come whole in one piece wait in batch, each with its LF, and are
  // checked together (a check per line costs more than the line) before any of them
  // is written: when the reader must read again, and before a line in pieces. Every
  // line of a batch comes of one buffer of the reader, so the batch never grows.
  std::string batch;
  WipeOnExit wipeBatch(batch);
  std::uint64_t batchFirst = 1;
  std::vector<std::size_t> batchEnds;  // where the LF of each line stands in batch
  if (check) batch.reserve(LineReader::kMaxPiece + 64);
  TextOutput out(s.output, s.crlf);
  LineReader::Piece piece;
  // The check and the writing of a decrypted piece of line `at`, whose bytes are data.
  auto take = [&](std::uint64_t at, char* data, std::size_t size, bool lineEnds) {
    // Checked before anything of the piece is written: a wrong password writes nothing.
    if (check) {
      SecureWipe(utf8.data(), utf8.size());
      utf8.clear();
      check->Update(data, size, converted);
      if (lineEnds) check->Finish(converted);
      if (!check->Ok()) {
        // The rest of the start, for the other reading: a short input is tried whole.
        OtherReading other;
        if (lineEnds ? start.HeldAllThrough(at) : start.HoldsAll()) {
          bool more = true;
          while (start.HoldsAll() && start.MoreSoon(s.input.Descriptor(), s.input.Status()) &&
                 (more = reader.Next(piece)))
            start.AddLinePiece(piece.data, piece.size, piece.lineEnds);
          if (!more) start.End();
          readOtherWay(other, check->Result().line);
        }
        throw NotTextFailure(check->Result(), codePage, s, other, start.Whole(),
                             WeighLaterFault(check->Result(), codePage, {data, size}, checked, lineEnds));
      }
      checked += size;
      beside.Update(data, size);
      if (lineEnds) beside.Finish();
    } else if (converted) {
      ConvertDecrypted(s, plain, lineEnds, utf8);
    }
    // Every cipher line is a line, an empty one too: an input of empty lines gives as
    // many empty lines (only an empty input gives nothing, which command.cpp warns of).
    if (converted) out.Write(utf8);
    else out.Write(data, size);
    if (lineEnds) out.LineEnd();
  };
  auto startLine = [&](std::uint64_t at) {
    if (check) check->StartLine(at);
    beside.StartLine(at);
    if (s.plainText) s.plainText->StartLine(at);
  };
  // The batch checked at once and written; a batch with a fault is gone through again
  // line by line, which writes the lines before the fault and names it as ever.
  auto flush = [&] {
    if (batchEnds.empty()) return;
    SecureWipe(utf8.data(), utf8.size());
    utf8.clear();
    if (check->CheckLines(batchFirst, batch.data(), batchEnds, converted)) {
      checked += batch.size() - batchEnds.size();
      beside.AddLines(batchFirst, batch.data(), batchEnds);
      out.Write(converted ? utf8 : batch);
    } else {
      std::size_t at = 0;
      for (std::size_t n = 0; n < batchEnds.size(); ++n) {
        startLine(batchFirst + n);
        take(batchFirst + n, batch.data() + at, batchEnds[n] - at, true);
        at = batchEnds[n] + 1;
      }
    }
    SecureWipe(batch.data(), batch.size());
    batch.clear();
    batchEnds.clear();
  };
  std::uint64_t line = 1;
  bool started = false;
  try {
    while (reader.Next(piece)) {
      start.AddLinePiece(piece.data, piece.size, piece.lineEnds);
      if (check && !started && piece.lineEnds) {
        if (batch.size() + 3 * (piece.size / 4) + 4 > batch.capacity()) flush();
        if (batchEnds.empty()) batchFirst = line;
        const std::size_t at = batch.size();
        try {
          cipher.BeginLine(reading, line);
          cipher.DecryptPiece(piece.data, piece.size, batch);
          cipher.EndDecryptedLine(batch);
        } catch (const Base64Error&) {
          // The lines before it are checked and written first, as one by one.
          SecureWipe(batch.data() + at, batch.size() - at);
          batch.resize(at);
          flush();
          throw;
        }
        batchEnds.push_back(batch.size());
        batch += '\n';
        ++line;
        if (!reader.LineBuffered()) flush();
        continue;
      }
      flush();
      if (!started) {
        cipher.BeginLine(reading, line);
        startLine(line);
      }
      started = true;
      // What the piece before held is wiped: a shorter line would leave its end behind.
      SecureWipe(plain.data(), plain.size());
      plain.clear();
      cipher.DecryptPiece(piece.data, piece.size, plain);
      if (piece.lineEnds) {
        cipher.EndDecryptedLine(plain);
        started = false;
      }
      take(line, plain.data(), plain.size(), piece.lineEnds);
      if (piece.lineEnds) ++line;
    }
    flush();
    out.Finish();
  } catch (const Base64Error& e) {
    throw Failure(Msg::CannotDecrypt, {{"name", s.input.Name()}, {"problem", ErrorText(e, s.language)}});
  }
  if (check && WantsOtherReading(check->Result(), codePage)) {
    start.End();
    OtherReading other;
    readOtherWay(other, 0);
    beside.Into(other);
    WarnOfOtherReading(check->Result(), s, other, start.Whole() || beside.Active());
  }
}
