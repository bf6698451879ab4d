#include <gtest/gtest.h>

#include <vector>

#include "formats/lines.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"

namespace {

// The format against the reference, on every path of what it is built on.
MEMOCRYPT_CPU_PATHS(Lines, "aes", "sha", "base64");

// A text box as a plain list of lines.
class VectorLines : public LineSource, public LineSink {
 public:
  VectorLines() = default;
  VectorLines(std::initializer_list<std::string> initial) : lines(initial) {}
  std::size_t Count() const override { return lines.size(); }
  std::string Get(std::size_t index) const override { return lines.at(index); }
  void Add(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// The line format written down independently: RC4 keyed with SHA-1(passphrase) from
// OpenSSL, then for every non-empty line the generator restarted with both indices at
// zero on the permutation the earlier lines left, framed with OpenSSL's Base64.
std::vector<std::string> ReferenceCipherLines(const Bytes& passphrase, const std::vector<std::string>& lines) {
  const Bytes key = OpenSslDigest("SHA1", passphrase);
  std::uint8_t S[256];
  for (int i = 0; i < 256; ++i) S[i] = static_cast<std::uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + S[i] + static_cast<std::uint8_t>(key[i % key.size()])) & 0xFF;
    std::swap(S[i], S[j]);
  }
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    Bytes c = line;
    int i = 0, j = 0;
    for (char& b : c) {
      i = (i + 1) & 0xFF;
      j = (j + S[i]) & 0xFF;
      std::swap(S[i], S[j]);
      b = static_cast<char>(b ^ S[(S[i] + S[j]) & 0xFF]);
    }
    out.push_back(OpenSslBase64(c));
  }
  return out;
}

TEST(Lines, EncryptSkipsEmptyLinesAndMatchesTheReference) {
  const VectorLines plain{"first line", "", "", "   ", "\xed\x95\x9c\xea\xb8\x80", "", "x", ""};
  VectorLines cipher{"kept"};  // appended to, never cleared
  EncryptLines("passphrase", plain, cipher);
  std::vector<std::string> expected{"kept"};
  for (const auto& line : ReferenceCipherLines("passphrase", plain.lines)) expected.push_back(line);
  EXPECT_EQ(cipher.lines, expected);
}

TEST(Lines, FirstLineIsTheStandardKeyStream) {
  const VectorLines plain{"Standard RC4 for the first line"};
  VectorLines cipher;
  EncryptLines("pp", plain, cipher);
  const Bytes expected = OpenSslCipher("RC4", OpenSslDigest("SHA1", "pp"), {}, plain.lines[0], true);
  EXPECT_EQ(cipher.lines, std::vector<std::string>{OpenSslBase64(expected)});
}

TEST(Lines, RoundTripGivesTheNonEmptyLinesIncludingLongOnes) {
  TestRng rng;
  const std::string longLine(5000, 'L');  // past the old 4096-byte read limit
  const VectorLines plain{"a", "", "bb", longLine, "", "ccc", "  "};
  VectorLines cipher, back;
  EncryptLines("", plain, cipher);
  EXPECT_EQ(cipher.lines[0].size(), 4u);  // 1 to 3 bytes give 4 characters
  DecryptLines("", cipher, back);
  EXPECT_EQ(back.lines, (std::vector<std::string>{"a", "bb", longLine, "ccc", "  "}));
}

TEST(Lines, EmptyCipherLinesDecryptToEmptyLinesAndAreOtherwiseInvisible) {
  VectorLines cipher, back;
  EncryptLines("pp", VectorLines{"one", "two"}, cipher);
  cipher.lines.insert(cipher.lines.begin() + 1, "");
  DecryptLines("pp", cipher, back);
  EXPECT_EQ(back.lines, (std::vector<std::string>{"one", "", "two"}));
}

TEST(Lines, TwoRunsDecryptedAsOneSpoilTheSecond) {
  VectorLines cipher, back;
  EncryptLines("pp", VectorLines{"run one"}, cipher);
  EncryptLines("pp", VectorLines{"run two"}, cipher);
  DecryptLines("pp", cipher, back);
  ASSERT_EQ(back.lines.size(), 2u);
  EXPECT_EQ(back.lines[0], "run one");
  EXPECT_NE(back.lines[1], "run two");
  EXPECT_EQ(back.lines[1].size(), 7u);
}

TEST(Lines, AnEditThatChangesTheLengthSpoilsEveryLaterLine) {
  // Lines long enough that the extra swaps of a longer first line reach them.
  const std::vector<std::string> plain{std::string(40, 'a'), std::string(200, 'b'), std::string(200, 'c')};
  VectorLines cipher;
  EncryptLines("pp", VectorLines{plain[0], plain[1], plain[2]}, cipher);

  VectorLines sameLength = cipher, back;
  sameLength.lines[0][0] = sameLength.lines[0][0] == 'A' ? 'B' : 'A';
  DecryptLines("pp", sameLength, back);
  EXPECT_NE(back.lines[0], plain[0]);
  EXPECT_EQ(back.lines[1], plain[1]);  // only the edited line suffers
  EXPECT_EQ(back.lines[2], plain[2]);

  VectorLines longer = cipher;
  longer.lines[0] += std::string(200, 'A');
  back.lines.clear();
  DecryptLines("pp", longer, back);
  EXPECT_NE(back.lines[1], plain[1]);
  EXPECT_NE(back.lines[2], plain[2]);
}

TEST(Lines, WrongPassphraseGivesWrongLinesOfTheRightLength) {
  VectorLines cipher, back;
  EncryptLines("right", VectorLines{"secret line"}, cipher);
  DecryptLines("wrong", cipher, back);
  EXPECT_EQ(back.lines[0].size(), 11u);
  EXPECT_NE(back.lines[0], "secret line");
}

// The piecewise forms give the one-shot bytes for any split of a line.
TEST(Lines, PiecesEqualWholeLines) {
  TestRng rng(5);
  LineCipher whole("pp"), pieces("pp"), wholeBack("pp"), piecesBack("pp");
  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 100u, 5000u, 120000u}) {
    const Bytes line = rng.Next(n);
    const std::string expected = whole.EncryptLine(line);

    std::string cipherLine;
    pieces.BeginLine();
    InPieces(rng, line, n < 1000 ? 7 : 70000,
             [&](const char* p, std::size_t size) { pieces.EncryptPiece(p, size, cipherLine); });
    pieces.EndEncryptedLine(cipherLine);
    ASSERT_EQ(cipherLine, expected) << n;

    // Trailing characters past the last group of four are ignored either way.
    const std::string text = expected + "xy";
    const Bytes oneShot = wholeBack.DecryptLine(text);
    Bytes back;
    piecesBack.BeginLine();
    InPieces(rng, text, n < 1000 ? 9 : 90000,
             [&](const char* p, std::size_t size) { piecesBack.DecryptPiece(p, size, back); });
    piecesBack.EndDecryptedLine(back);
    ASSERT_EQ(back, oneShot) << n;
    ASSERT_EQ(back, line) << n;
  }
}

}  // namespace
