// A UTF-8 byte-order mark through the reader every front end shares: skipped at the very
// start of a cipher text in both readings, a character outside Base64 anywhere else.
// The expectations for a mark that is not skipped are the text with its bytes replaced
// by "A", which is how the lenient decoding reads any character outside Base64.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crypto/algorithms/mcrijndael.h"
#include "formats/base64input.h"
#include "formats/lines.h"
#include "formats/wholetext.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";
const std::string kPlain = "Byte-order marks come from editors on Windows.";

struct Outcome {
  std::string bytes;
  std::optional<Base64Error> error;
};

bool operator==(const Outcome& a, const Outcome& b) {
  if (a.error.has_value() != b.error.has_value()) return false;
  if (a.error) return a.error->kind == b.error->kind && a.error->line == b.error->line &&
                      a.error->column == b.error->column && a.error->character == b.error->character;
  return a.bytes == b.bytes;
}

void PrintTo(const Outcome& o, std::ostream* os) {
  if (o.error) *os << "error \"" << o.error->what() << "\"";
  else *os << "bytes \"" << o.bytes << "\"";
}

// The streaming decryptor over text cut at the given places (the mark may be cut too).
Outcome DecryptWhole(const std::string& text, Base64Reading reading, const std::vector<std::size_t>& cuts = {}) {
  WholeTextDecryptor decryptor("pw", reading);
  std::string out;
  try {
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
      decryptor.Update(text.data() + at, cut - at, out);
      at = cut;
    }
    decryptor.Update(text.data() + at, text.size() - at, out);
    decryptor.Final(out);
  } catch (const Base64Error& e) {
    return {{}, e};
  }
  return {out, std::nullopt};
}

Outcome Error(Base64Error::Kind kind, std::uint64_t line, std::uint64_t column, unsigned char c) {
  return {{}, Base64Error(kind, 0, line, column, c)};
}

std::string Replaced(std::string text, const std::string& what, const std::string& by) {
  return text.replace(text.find(what), what.size(), by);
}

TEST(ByteOrderMark, WholeTextTableInBothReadingsAtEverySplit) {
  TMC_rijndael cipher;
  const std::string c = EncryptWholeText(cipher, kPlain, "pw");
  const Outcome plain{kPlain, std::nullopt};
  const Outcome empty{"", std::nullopt};
  auto lenient = [](const std::string& text) { return DecryptWhole(text, Base64Reading::Lenient); };
  const auto bad = Base64Error::Kind::BadCharacter;
  const std::string middle = c.substr(0, 8) + kMark + c.substr(8);
  const struct {
    const char* name;
    std::string text;
    Outcome strict, lenient;
  } kCases[] = {
      {"at the start", kMark + c, plain, plain},
      {"at the start, then the line end", kMark + c + "\r\n", plain, plain},
      {"at the start of a wrapped text", kMark + c.substr(0, 20) + "\r\n" + c.substr(20), plain, plain},
      {"alone", kMark, empty, empty},
      {"in the middle", middle, Error(bad, 1, 9, 0xEF), lenient(Replaced(middle, kMark, "AAA"))},
      {"after a space", " " + kMark + c, Error(bad, 1, 2, 0xEF), lenient(" AAA" + c)},
      {"after a line break", "\r\n" + kMark + c, Error(bad, 2, 1, 0xEF), lenient("\r\nAAA" + c)},
      {"twice at the start", kMark + kMark + c, Error(bad, 1, 1, 0xEF), lenient("AAA" + c)},
      {"its first two bytes only", kMark.substr(0, 2) + c, Error(bad, 1, 1, 0xEF), lenient("AA" + c)},
      {"its first byte alone", kMark.substr(0, 1), Error(bad, 1, 1, 0xEF), empty},
  };
  for (const auto& k : kCases) {
    EXPECT_EQ(DecryptWhole(k.text, Base64Reading::Strict), k.strict) << k.name;
    EXPECT_EQ(DecryptWhole(k.text, Base64Reading::Lenient), k.lenient) << k.name;
    // A mark cut between pieces is one mark: every split, and one byte at a time.
    std::vector<std::size_t> bytes;
    for (std::size_t at = 1; at < std::min<std::size_t>(k.text.size(), 8); ++at) {
      bytes.push_back(at);
      EXPECT_EQ(DecryptWhole(k.text, Base64Reading::Strict, {at}), k.strict) << k.name << " cut at " << at;
      EXPECT_EQ(DecryptWhole(k.text, Base64Reading::Lenient, {at}), k.lenient) << k.name << " cut at " << at;
    }
    EXPECT_EQ(DecryptWhole(k.text, Base64Reading::Strict, bytes), k.strict) << k.name << " bytewise";
    EXPECT_EQ(DecryptWhole(k.text, Base64Reading::Lenient, bytes), k.lenient) << k.name << " bytewise";
  }
}

// The line format's cipher text starts at its first line: a mark there is skipped, one
// at the start of a later line is not. The window and the page read lines through
// DecryptLines, the tool through pieces with the line's number.
TEST(ByteOrderMark, LineFormatSkipsItOnTheFirstLineOnly) {
  LineCipher encrypt("pp");
  const std::string a = encrypt.EncryptLine("first"), b = encrypt.EncryptLine("second");

  struct Box : LineSource, LineSink {
    std::vector<std::string> lines;
    std::size_t Count() const override { return lines.size(); }
    std::string Get(std::size_t i) const override { return lines[i]; }
    void Add(const std::string& line) override { lines.push_back(line); }
  };
  Box source, target, expected;
  source.lines = {kMark + a, kMark + b};
  DecryptLines("pp", source, target);
  source.lines = {a, "AAA" + b};
  DecryptLines("pp", source, expected);
  EXPECT_EQ(target.lines[0], "first");
  EXPECT_EQ(target.lines, expected.lines);

  LineCipher strict("pp");
  EXPECT_EQ(strict.DecryptLine(kMark + a, Base64Reading::Strict, 1), "first");
  try {
    strict.DecryptLine(kMark + b, Base64Reading::Strict, 2);
    FAIL() << "no error";
  } catch (const Base64Error& e) {
    EXPECT_EQ(Outcome({{}, e}), Error(Base64Error::Kind::BadCharacter, 2, 1, 0xEF));
  }
}

}  // namespace
