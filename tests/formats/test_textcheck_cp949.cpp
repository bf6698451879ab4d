// The text check on CP949 bytes against the check it replaced: iconv's conversion to
// UTF-8, whose faults name the line and byte iconv stops at, and the UTF-8 check of
// what it converted for the controls. Every field of the result is the same, on every
// path, for every byte pair and around the vector path's block edges; and the UTF-8
// the check gives its caller is iconv's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/codepage.h"
#include "formats/textcheck.h"
#include "tests/support/cpu_paths.h"
#include "tests/formats/textcheck_paths.h"
#include "tests/support/testutil.h"

namespace {

// Every path of the text check against iconv.
MEMOCRYPT_CPU_PATHS(TextCheckCp949, "textcheck");

// The check by conversion, in two pieces cut at cut, as it ran before.
TextCheckResult ByConversion(const std::string& bytes, std::size_t cut, TextCheck::Shape shape) {
  TextCheck controls("UTF-8", shape, CpuFeatures{});
  CodePageConverter converter("CP949", "UTF-8");
  bool invalid = false;
  TextCheckResult fault;
  auto step = [&](auto convert) {
    const TextCheckResult r = controls.Result();
    if (invalid || (!r.ok && !r.otherwiseText)) return;
    std::string utf8;
    try {
      convert(utf8);
    } catch (const CodePageError& e) {
      invalid = true, fault.line = e.line, fault.byte = e.byte;
    }
    controls.Update(utf8.data(), utf8.size());  // what converted before a fault
  };
  step([&](std::string& out) { converter.Convert(bytes.data(), cut, out); });
  step([&](std::string& out) { converter.Convert(bytes.data() + cut, bytes.size() - cut, out); });
  step([&](std::string& out) { converter.Finish(out); });
  controls.Finish();
  TextCheckResult r = controls.Result();
  if (invalid) {
    if (r.ok) r.ok = false, r.fault = TextCheckResult::Fault::NotInCodePage, r.line = fault.line, r.byte = fault.byte;
    r.otherwiseText = false;
  }
  return r;
}

void ExpectAsConversion(const std::string& bytes, std::size_t cut, TextCheck::Shape shape = TextCheck::Shape::Text) {
  static const std::vector<CpuFeatures> paths = TextCheckPaths();
  const TextCheckResult expected = ByConversion(bytes, cut, shape);
  for (std::size_t n = 0; n < paths.size(); ++n) {
    TextCheck check("CP949", shape, paths[n]);
    check.Update(bytes.data(), cut);
    check.Update(bytes.data() + cut, bytes.size() - cut);
    check.Finish();
    ASSERT_TRUE(SameResult(check.Result(), expected))
        << "path " << n << ", cut at " << cut << ": " << ToHex(bytes.data(), bytes.size()) << "\n"
        << TextCheckFinding(check.Result(), "CP949") << " / " << TextCheckFinding(expected, "CP949");
  }
}

// Hangul syllables in CP949: two of the common set (B0-C8 A1-FE) and two of the
// extension, one with a letter for its trail.
const std::string kHangul = "\xbe\xc8\xb3\xe7 \x81\x41\x9f\xa1 ab\n";

// The UTF-8 the check gives, in two pieces cut at cut; empty on a fault.
std::string Utf8Of(const std::string& bytes, std::size_t cut, const CpuFeatures& cpu) {
  TextCheck check("CP949", TextCheck::Shape::Text, cpu);
  std::string utf8;
  check.Update(bytes.data(), cut, &utf8);
  check.Update(bytes.data() + cut, bytes.size() - cut, &utf8);
  return check.Finish(&utf8) ? utf8 : std::string();
}

// Every byte pair, alone, after ASCII and after Hangul, across the first block edge and
// within a block, and cut between two pieces; each character converts as iconv
// converts it.
TEST(TextCheckCp949, EveryPairAsIconvReadsIt) {
  std::string hangul;
  while (hangul.size() < 96) hangul += kHangul;
  CodePageConverter converter("CP949", "UTF-8");
  for (int pair = 0; pair < 0x10000; ++pair) {
    const std::string bytes{static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
    ExpectAsConversion(bytes, 2);
    ExpectAsConversion(bytes, 1);
    if (CheckText(bytes, "CP949").ok) {
      const std::string expected = ConvertWhole(converter, "a" + bytes + "b");
      for (const CpuFeatures& cpu : TextCheckPaths())
        for (const std::size_t cut : {std::size_t{1}, std::size_t{2}, std::size_t{3}})
          ASSERT_EQ(Utf8Of("a" + bytes + "b", cut, cpu), expected) << ToHex(bytes.data(), 2) << " cut at " << cut;
    }
    for (const std::size_t at : {std::size_t{30}, std::size_t{31}, std::size_t{32}}) {
      std::string ascii(70, 'x');
      ascii.replace(at, 2, bytes);
      ExpectAsConversion(ascii, ascii.size());
      std::string text = hangul;
      text.replace(at, 2, bytes);
      ExpectAsConversion(text, at + 1);
    }
  }
}

// Every byte value and the pairs that need a word, over and into ASCII and Hangul
// lines at every place of three blocks, in both shapes.
TEST(TextCheckCp949, EveryByteAroundBlockEdges) {
  std::string ascii, hangul;
  while (ascii.size() < 110) ascii += "short line\twith\r\n";
  while (hangul.size() < 110) hangul += kHangul;
  std::vector<std::string> inserts;
  for (int b = 0; b < 256; ++b) inserts.emplace_back(1, static_cast<char>(b));
  for (const char* s : {"\xa2\xe8", "\xa2\xe8x", "\xc6\x41", "\xc6\x53", "\xc9\xa1", "\xfe\xa1", "\xa1\xa1",
                        "\xca\xa1", "\xb0\x0a", "\x81\x7b", "\xc8\xff", "\x80\x41", "\xff\xa1"})
    inserts.emplace_back(s);
  for (const std::string* base : {&ascii, &hangul}) {
    for (std::size_t at = 0; at <= 100; ++at) {
      for (const std::string& insert : inserts) {
        std::string over = *base;
        over.replace(at, std::min(insert.size(), over.size() - at), insert);
        const std::string in = base->substr(0, at) + insert + base->substr(at);
        for (const TextCheck::Shape shape : {TextCheck::Shape::Text, TextCheck::Shape::OneLine}) {
          ExpectAsConversion(over, over.size(), shape);
          ExpectAsConversion(in, at, shape);
        }
      }
    }
  }
}

// Random texts of CP949 characters of every kind, controls and stray bytes, in two
// pieces cut anywhere.
TEST(TextCheckCp949, RandomTextsAsIconvReadsThem) {
  TestRng rng(949);
  const char* const kParts[] = {"\xbe\xc8", "\xb3\xe7", "\x81\x41", "\xa0\xfe", "\xc5\x7a", "\xc6\x52", "\xc8\xfe",
                                "\xa1\xa1", "\xca\xa1", "\xfd\xfe", "abc ",     "\n",       "\r\n",     "\t",
                                "\x1b",     "\x7f",     "\x01",     "\xa2\xe8", "\xc9",     "\xb0",     "\x80"};
  for (int i = 0; i < 20000; ++i) {
    std::string bytes;
    for (std::uint32_t n = rng.Below(i % 10 == 0 ? 600 : 80); n > 0; --n) {
      if (rng.Below(20) == 0) bytes += static_cast<char>(rng.Below(256));
      else if (rng.Below(30) == 0) bytes += kParts[16 + rng.Below(5)];  // the faults
      else bytes += kParts[rng.Below(16)];
    }
    const std::size_t cut = rng.Below(static_cast<std::uint32_t>(bytes.size() + 1));
    ExpectAsConversion(bytes, cut, i % 2 == 0 ? TextCheck::Shape::Text : TextCheck::Shape::OneLine);
  }
}

// A caller that takes the UTF-8 gets iconv's conversion of the checked text, cut
// anywhere.
TEST(TextCheckCp949, GivesTheConversionToUtf8) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += kHangul;
  for (const CpuFeatures& cpu : TextCheckPaths()) {
    for (std::size_t cut = 0; cut <= text.size(); cut += 7) {
      CodePageConverter converter("CP949", "UTF-8");
      ASSERT_EQ(Utf8Of(text, cut, cpu), ConvertWhole(converter, text)) << cut;
    }
  }
}

}  // namespace
