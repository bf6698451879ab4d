// The strict PEM armor: what the writer writes against OpenSSL's Base64, pieces against
// one call, the forms the reader takes and every form it refuses, with the line.
#include <gtest/gtest.h>

#include "formats/age/armor.h"
#include "tests/formats/age/verdict.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"

// The armor's lines go through the Base64 code's vector paths.
MEMOCRYPT_CPU_PATHS(Armor, "base64");
MEMOCRYPT_CPU_PATHS(ArmorRefuses, "base64");

namespace {

constexpr char kLabel[] = "TEST LABEL";
const std::string kBegin = "-----BEGIN TEST LABEL-----";
const std::string kEnd = "-----END TEST LABEL-----";

// The armor as it must be: OpenSSL's padded Base64 cut at 64 columns.
std::string ExpectedArmor(const Bytes& bytes) {
  return kBegin + "\n" + Wrap(OpenSslBase64(bytes), 64, "", "\n") + kEnd + "\n";
}

std::string Read(const std::string& armor) {
  ArmorReader reader(kLabel);
  std::string out;
  reader.Update(armor.data(), armor.size(), out);
  reader.Final(out);
  return out;
}

TEST(Armor, WriterMatchesOpenSslAndReaderInvertsItInAnyPieces) {
  TestRng rng;
  for (std::size_t size : {0, 1, 2, 3, 47, 48, 49, 95, 96, 97, 1000, 65536, 200001}) {
    const Bytes bytes = rng.Next(size);
    ArmorWriter writer(kLabel);
    std::string armor;
    InPieces(rng, bytes, 200, [&](const char* p, std::size_t n) { writer.Update(p, n, armor); });
    writer.Final(armor);
    ASSERT_EQ(armor, ExpectedArmor(bytes)) << size;

    ArmorReader reader(kLabel);
    std::string back;
    InPieces(rng, armor, 150, [&](const char* p, std::size_t n) { reader.Update(p, n, back); });
    reader.Final(back);
    EXPECT_EQ(back, bytes) << size;
  }
}

TEST(Armor, TakesCrLfWhitespaceAroundTheBlockAndNoLastLineEnd) {
  const Bytes bytes = TestRng().Next(100);
  const std::string armor = ExpectedArmor(bytes);
  std::string crlf;
  for (char c : armor) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& text : {crlf, " \t\r\n\n" + armor + "\n \r\n\t", armor.substr(0, armor.size() - 1),
                                  crlf.substr(0, crlf.size() - 2), "  " + armor})
    EXPECT_EQ(Read(text), bytes) << text;
  EXPECT_EQ(Read(kBegin + "\n" + kEnd + "\n"), "");
}

struct Refusal {
  const char* name;
  std::string armor;
  int line;
};

// Each armor differs from a good one by one fault; the line is where the reader sees it.
// "QUJD" is "ABC"; a line of 64 "A"s is 48 zero bytes.
const std::string kFull(64, 'A');
const Refusal kRefusals[] = {
    {"EmptyLineBeforeEnd", kBegin + "\nQUJD\n\n" + kEnd + "\n", 3},
    {"EmptyLineAfterBegin", kBegin + "\n\nQUJD\n" + kEnd + "\n", 2},
    {"SpaceAtLineStart", kBegin + "\n QUJD\n" + kEnd + "\n", 2},
    {"SpaceAtLineEnd", kBegin + "\nQUJD \n" + kEnd + "\n", 2},
    {"SpaceAtEndOfBegin", kBegin + " \nQUJD\n" + kEnd + "\n", 1},
    {"SpaceAtEndOfEnd", kBegin + "\nQUJD\n" + kEnd + " \n", 3},
    {"MissingPadding", kBegin + "\nQUI\n" + kEnd + "\n", 2},
    {"PadSplitAcrossLines", kBegin + "\nQQ=\n=\n" + kEnd + "\n", 2},
    {"PadAtEndOfWholeLineThenMore", kBegin + "\n" + kFull.substr(0, 63) + "=\nQUJD\n" + kEnd + "\n", 3},
    {"ShortLineBeforeTheLast", kBegin + "\nQUJD\nQUJD\n" + kEnd + "\n", 3},
    {"LongLine", kBegin + "\n" + kFull + "QUJD\n" + kEnd + "\n", 2},
    {"Headers", kBegin + "\nProc-Type: 4,ENCRYPTED\n\nQUJD\n" + kEnd + "\n", 2},
    {"Checksum", kBegin + "\n" + kFull + "\n=QUJD\n" + kEnd + "\n", 3},
    {"TextBefore", "hello\n" + kBegin + "\nQUJD\n" + kEnd + "\n", 1},
    {"TextAfter", kBegin + "\nQUJD\n" + kEnd + "\n\nhello\n", 5},
    {"LabelInOtherCase", "-----BEGIN test label-----\nQUJD\n" + kEnd + "\n", 1},
    {"OtherEndLabel", kBegin + "\nQUJD\n-----END OTHER-----\n", 3},
    {"NonCanonicalBits", kBegin + "\nQR==\n" + kEnd + "\n", 2},
    {"NonCanonicalBitsOnePad", kBegin + "\nQUJ=\n" + kEnd + "\n", 2},
    {"ThreePads", kBegin + "\nQ===\n" + kEnd + "\n", 2},
    {"NotBase64", kBegin + "\nQU*D\n" + kEnd + "\n", 2},
    {"CrWithoutLf", kBegin + "\nQUJD\r" + kEnd + "\n", 2},
    {"NoEndLine", kBegin + "\nQUJD\n", 3},
    {"NoEndLineAfterWholeLine", kBegin + "\n" + kFull + "\n", 3},
    {"CutInsideEndLine", kBegin + "\nQUJD\n-----END TEST", 3},
    {"WhitespaceOnly", " \n\n", 3},
    {"Nothing", "", 1},
};

class ArmorRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(ArmorRefuses, WithTheLineOfTheFault) {
  const Refusal& r = GetParam();
  const Verdict expected = Refused(Msg::AgeArmorDamaged, std::to_string(r.line));
  EXPECT_EQ(VerdictOf([&] { Read(r.armor); }), expected);
  // The same in pieces of one byte: no fault slips through between two pieces.
  EXPECT_EQ(VerdictOf([&] {
              ArmorReader reader(kLabel);
              std::string out;
              for (char c : r.armor) reader.Update(&c, 1, out);
              reader.Final(out);
            }),
            expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, ArmorRefuses, testing::ValuesIn(kRefusals),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Armor, RefusesALongLineBeforeItsEnd) {
  // An input without line ends is refused once it is longer than any line, not held.
  ArmorReader reader(kLabel);
  std::string out;
  const std::string begin = kBegin + "\n";
  reader.Update(begin.data(), begin.size(), out);
  const std::string run(1000, 'A');
  EXPECT_EQ(VerdictOf([&] { reader.Update(run.data(), run.size(), out); }), Refused(Msg::AgeArmorDamaged, "2"));
}

}  // namespace
