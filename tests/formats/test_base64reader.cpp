// The strict Base64 reader: RFC 4648 vectors, whitespace anywhere, each fault with its
// place, pieces against one call, and the two decryptors reading strictly.
#include <gtest/gtest.h>

#include <optional>

#include "formats/base64reader.h"
#include "formats/lines.h"
#include "crypto/mcbase64.h"
#include "crypto/algorithms/mcrijndael.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"
#include "formats/wholetext.h"

namespace {

// RFC 4648 and the lenient decoder, on every path of Base64.
MEMOCRYPT_CPU_PATHS(StrictBase64, "base64");

// RFC 4648, section 10.
const std::pair<const char*, const char*> kRfc4648[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},     {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

// The reader fed in the given pieces; the error, if any, instead of the bytes.
struct Outcome {
  std::string bytes;
  std::optional<Base64Error> error;
};

// With pass, each piece goes through Pass, which hands back a clean piece itself.
Outcome ReadInPieces(const std::string& text, const std::vector<std::size_t>& cuts, bool pass = false) {
  StrictBase64Reader reader;
  std::string clean, scratch;
  auto read = [&](std::size_t at, std::size_t size) {
    if (!pass) return reader.Update(text.data() + at, size, clean);
    const std::string_view passed = reader.Pass(text.data() + at, size, scratch);
    clean.append(passed.data(), passed.size());
  };
  try {
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
      read(at, cut - at);
      at = cut;
    }
    read(at, text.size() - at);
    reader.Finish(clean);
  } catch (const Base64Error& e) {
    return {{}, e};
  }
  return {Base64DecodeStr(clean), std::nullopt};
}

TEST(StrictBase64, Rfc4648VectorsWithAndWithoutWhitespaceAndPadding) {
  for (const auto& [plain, text] : kRfc4648) {
    const std::string t = text;
    EXPECT_EQ(StrictBase64DecodeStr(t), plain) << t;
    // Whitespace of every kind, at every place.
    for (std::size_t at = 0; at <= t.size(); ++at)
      EXPECT_EQ(StrictBase64DecodeStr(t.substr(0, at) + " \t\r\n\v\f" + t.substr(at)), plain) << t << " at " << at;
    // A last group that lost its "=" still reads right.
    std::string unpadded = t;
    while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
    EXPECT_EQ(StrictBase64DecodeStr(unpadded), plain) << unpadded;
  }
}

TEST(StrictBase64, EqualsTheLenientDecoderOnEveryEncoderOutput) {
  TestRng rng;
  for (std::size_t n = 0; n <= 200; ++n) {
    const Bytes bytes = rng.Next(n);
    const std::string text = Base64EncodeStr(bytes);
    const std::string wrapped = Wrap(text, 76, "", "\r\n");  // as a mail program wraps it
    ASSERT_EQ(StrictBase64DecodeStr(text), Base64DecodeStr(text)) << n;
    ASSERT_EQ(StrictBase64DecodeStr(wrapped), bytes) << n;
  }
}

TEST(StrictBase64, EachFaultNamesItsKindAndPlace) {
  using K = Base64Error::Kind;
  struct Case {
    std::string text;
    K kind;
    std::uint64_t line, column, offset;
    const char* message;
  } cases[] = {
      {"Zm9v!", K::BadCharacter, 1, 5, 4, "line 1, column 5: '!' is not a Base64 character"},
      {"Zm9v\n  Ym-F", K::BadCharacter, 2, 5, 9, "'-' is not"},
      {"Zm\xc3\xa9", K::BadCharacter, 1, 3, 2, "byte 0xC3 is not a Base64 character"},
      {std::string("Zm9v\0", 5), K::BadCharacter, 1, 5, 4, "byte 0x00"},
      {"Zm9v_w==", K::BadCharacter, 1, 5, 4, "'_'"},  // the URL-safe alphabet is another one
      {"Zg==Zg==", K::MisplacedPad, 1, 3, 2, "\"=\" before the end"},
      {"QQ=Q", K::MisplacedPad, 1, 3, 2, "\"=\""},
      {"=Zm9", K::MisplacedPad, 1, 1, 0, "\"=\""},
      {"Z===", K::MisplacedPad, 1, 2, 1, "\"=\""},
      {"Zm8==", K::MisplacedPad, 1, 5, 4, "\"=\""},
      {"Zm9v\r\nZm9v\r\nZ", K::OneOver, 3, 1, 12, "one character past a whole group"},
      {"Zm9vY \n", K::OneOver, 1, 5, 4, "one character past"},
  };
  for (const Case& k : cases) {
    const Outcome o = ReadInPieces(k.text, {});
    ASSERT_TRUE(o.error.has_value()) << k.text;
    EXPECT_EQ(o.error->kind, k.kind) << k.text;
    EXPECT_EQ(o.error->line, k.line) << k.text;
    EXPECT_EQ(o.error->column, k.column) << k.text;
    EXPECT_EQ(o.error->offset, k.offset) << k.text;
    EXPECT_NE(std::string(o.error->what()).find(k.message), std::string::npos) << o.error->what();
  }
}

// Fed in two pieces cut anywhere, or a character at a time, through Update or Pass,
// the reader gives the result, or the error at the place, of one call. The long lines
// take the 32-character steps.
TEST(StrictBase64, PiecesEqualOneCallAtEverySplit) {
  const std::string line(96, 'Q');
  const std::string texts[] = {"Zm9v\r\nYmFy\r\nZm9vYg==\r\n", " Zm9vYmE \n", "Zm9vYg", "Zm9v\nY!Fy",
                               "Zg==\n\nZg==", "Zm9vY\n\n", line + "Zm9vYg==", line + "\n" + line + "Zm9v",
                               line + "Zm9v.Q==", line + "QQ=Q", line + "Q"};
  for (const std::string& text : texts) {
    const Outcome whole = ReadInPieces(text, {});
    std::vector<std::size_t> each;
    for (std::size_t i = 1; i < text.size(); ++i) each.push_back(i);
    std::vector<std::vector<std::size_t>> splits{each};
    for (std::size_t i = 0; i <= text.size(); ++i) splits.push_back({i});
    for (const auto& cuts : splits) {
      for (const bool pass : {false, true}) {
        const Outcome o = ReadInPieces(text, cuts, pass);
        ASSERT_EQ(o.bytes, whole.bytes) << text;
        ASSERT_EQ(o.error.has_value(), whole.error.has_value()) << text;
        if (o.error) {
          EXPECT_EQ(o.error->kind, whole.error->kind) << text;
          EXPECT_EQ(o.error->offset, whole.error->offset) << text;
          EXPECT_EQ(o.error->line, whole.error->line) << text;
          EXPECT_EQ(o.error->column, whole.error->column) << text;
        }
      }
    }
  }
}

TEST(StrictBase64, WholeTextDecryptorReadsAWrappedTextInAnyPieces) {
  TestRng rng(7);
  TMC_rijndael cipher;
  for (std::size_t n : {0u, 1u, 17u, 100u, 5000u}) {
    const Bytes plain = rng.Next(n);
    const std::string text = EncryptWholeText(cipher, plain, "pw");
    const std::string wrapped = Wrap(text, 76, "  ", "\r\n");
    EXPECT_EQ(DecryptWholeText(cipher, wrapped, "pw", Base64Reading::Strict), plain) << n;

    WholeTextDecryptor decryptor(cipher, "pw", Base64Reading::Strict);
    std::string out;
    InPieces(rng, wrapped, 50, [&](const char* p, std::size_t size) { decryptor.Update(p, size, out); });
    decryptor.Final(out);
    EXPECT_EQ(out, plain) << n;
  }
}

TEST(StrictBase64, WholeTextDecryptorLeavesTheOutputAsItWasOnAFault) {
  TMC_rijndael cipher;
  const std::string text = EncryptWholeText(cipher, std::string(100, 'x'), "pw");
  WholeTextDecryptor decryptor(cipher, "pw", Base64Reading::Strict);
  std::string out;
  decryptor.Update(text.data(), 64, out);
  const std::string before = out;
  const std::string bad = text.substr(64, 10) + "!" + text.substr(74);
  EXPECT_THROW(decryptor.Update(bad.data(), bad.size(), out), Base64Error);
  EXPECT_EQ(out, before);
  EXPECT_THROW(DecryptWholeText(cipher, text + "A", "pw", Base64Reading::Strict), Base64Error);
  EXPECT_FALSE(cipher.Initialized());  // burnt on the error too
}

// A line's spaces and its CR are not read as Base64 zeros: the run's key stream, which
// depends on the decoded lengths, stays in step for the lines after it.
TEST(StrictBase64, LineCipherReadsStrictlyAndNamesTheLine) {
  LineCipher encrypt("pp");
  const std::string a = encrypt.EncryptLine("first line"), b = encrypt.EncryptLine("second");
  LineCipher decrypt("pp");
  EXPECT_EQ(decrypt.DecryptLine(" " + a + " \r", Base64Reading::Strict), "first line");
  std::string out;
  decrypt.BeginLine(Base64Reading::Strict, 2);
  decrypt.DecryptPiece(b.data(), 3, out);
  decrypt.DecryptPiece(b.data() + 3, b.size() - 3, out);
  decrypt.EndDecryptedLine(out);
  EXPECT_EQ(out, "second");

  LineCipher bad("pp");
  bad.BeginLine(Base64Reading::Strict, 7);
  out.clear();
  try {
    bad.DecryptPiece("QUJD*", 5, out);
    FAIL() << "no error";
  } catch (const Base64Error& e) {
    EXPECT_EQ(e.line, 7u);
    EXPECT_EQ(e.column, 5u);
  }
  EXPECT_EQ(out, "");
}

}  // namespace
