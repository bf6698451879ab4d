// The text check: a table of texts and faults, pieces against one call, and the C
// library's iconv as the independent judge of UTF-8 and CP949 validity.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <vector>

#include "formats/codepage.h"
#include "crypto/algorithms/mcrijndael.h"
#include "tests/support/cpu_paths.h"
#include "tests/support/testutil.h"
#include "formats/textcheck.h"
#include "tests/formats/textcheck_paths.h"
#include "formats/wholetext.h"

namespace {

// Every path of the text check against the portable one and iconv.
MEMOCRYPT_CPU_PATHS(TextCheck, "textcheck");

struct Case {
  const char* name;
  std::string bytes;
  const char* finding;  // "": a text
  const char* codePage = "UTF-8";
  TextCheck::Shape shape = TextCheck::Shape::Text;
};

const Case kCases[] = {
    {"empty", "", ""},
    {"ascii_tab_crlf", "plain\ttext\r\nsecond line\r\n", ""},
    {"utf8_hangul_emoji_nbsp", "\xec\x95\x88\xeb\x85\x95\n\xf0\x9f\x98\x80\xc2\xa0", ""},
    // The controls that texts hold: a page break, overstrike, colours, a title, the
    // DOS end of file, a word processor's line break, DEL, NEL.
    {"text_controls", "page\f\nb\bbold\n\x1b[31mred\x1b[0m\x1b]0;title\x07\v\x7f\xc2\x85\x1a", ""},
    {"nul_on_line_3", std::string("a\nb\nc\0", 7), "line 3 holds a null character (U+0000)"},
    {"shift_out", "a\x0e", "line 1 holds a shift out (U+000E)"},
    {"group_separator", "a\n\n\x1d", "line 3 holds a group separator (U+001D)"},
    {"c1_control", "x\xc2\x80", "line 1 holds a C1 control character (U+0080)"},
    {"overlong", "\xc0\xaf", "line 1 holds a byte 0xC0 that is not UTF-8"},
    {"surrogate", "\xed\xa0\x80", "line 1 holds a byte 0xED that is not UTF-8"},
    {"past_10ffff", "\xf4\x90\x80\x80", "line 1 holds a byte 0xF4 that is not UTF-8"},
    {"stray_continuation", "ok\n\n\x80", "line 3 holds a byte 0x80 that is not UTF-8"},
    {"ff_in_cp949", "ab\xff", "line 1 holds a byte 0xFF that is not CP949", "CP949"},
    {"cut_at_end", "euro \xe2\x82", "line 1 ends inside a UTF-8 character"},
    {"lead_then_ascii", "\xe2\x82x", "line 1 holds a byte 0xE2 that is not UTF-8"},
    {"lf_in_one_line", "a\nb", "line 1 holds a line feed (U+000A)", "UTF-8", TextCheck::Shape::OneLine},
    {"cr_in_one_line", "a\rb", "", "UTF-8", TextCheck::Shape::OneLine},
    {"cp949_hangul", "\xbe\xc8\xb3\xe7\r\n\f", "", "CP949"},
    {"cp949_invalid_on_line_2", "\xbe\xc8\n\x80", "line 2 holds a byte 0x80 that is not CP949", "CP949"},
    {"cp949_control", "\xbe\xc8\x01", "line 1 holds a start of heading (U+0001)", "CP949"},
    {"cp949_cut_at_end", "\xbe\xc8\xbe", "line 1 holds a byte 0xBE that is not CP949", "CP949"},
};

TEST(TextCheck, TableOfTextsAndFindings) {
  for (const Case& k : kCases) {
    const TextCheckResult r = CheckText(k.bytes, k.codePage, k.shape);
    EXPECT_EQ(r.ok, *k.finding == '\0') << k.name;
    EXPECT_EQ(TextCheckFinding(r, k.codePage), k.finding) << k.name;
  }
}

// A control character in a text that is otherwise text may be the text's own; one in
// bytes that are not text is a wrong password's.
TEST(TextCheck, SaysWhetherTheRestIsText) {
  const struct {
    std::string bytes;
    const char* codePage;
    bool otherwiseText;
  } cases[] = {
      {std::string("a\0b\n\xc3\xa9", 6), "UTF-8", true},
      {std::string("a\0b\n\xc3", 5), "UTF-8", false},  // cut at the end
      {std::string("a\x01\x02\xff", 4), "UTF-8", false},
      {std::string("\x01\xbe\xc8", 3), "CP949", true},
      {std::string("\x01\xbe\xc8\x80", 4), "CP949", false},
  };
  for (const auto& k : cases) {
    const TextCheckResult r = CheckText(k.bytes, k.codePage);
    EXPECT_EQ(r.fault, TextCheckResult::Fault::Control) << ToHex(k.bytes);
    EXPECT_EQ(r.otherwiseText, k.otherwiseText) << ToHex(k.bytes);
  }
  EXPECT_TRUE(CheckText("\xc3\xa9").nonAscii);
  EXPECT_TRUE(CheckText("\xbe\xc8", "CP949").nonAscii);
  EXPECT_FALSE(CheckText("plain\f").nonAscii);
}

// Pieces cut anywhere give what one call gives.
TEST(TextCheck, PiecesEqualOneCallAtEverySplit) {
  for (const Case& k : kCases) {
    const TextCheckResult whole = CheckText(k.bytes, k.codePage, k.shape);
    for (std::size_t cut = 0; cut <= k.bytes.size(); ++cut) {
      TextCheck check(k.codePage, k.shape);
      check.Update(k.bytes.data(), cut);
      check.Update(k.bytes.data() + cut, k.bytes.size() - cut);
      check.Finish();
      EXPECT_TRUE(SameResult(check.Result(), whole)) << k.name << " cut at " << cut;
    }
  }
}

// The UTF-8 a check hands out, appended to what the caller has, is iconv's conversion
// of the text, however the pieces cut its characters.
TEST(TextCheck, GivesTheTextInUtf8AtEverySplit) {
  for (const Case& k : kCases) {
    if (*k.finding != '\0') continue;
    iconv_t cd = iconv_open("UTF-8", k.codePage);
    std::string expected(k.bytes.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(k.bytes.data());
    char* o = expected.data();
    std::size_t inLeft = k.bytes.size(), outLeft = expected.size();
    ASSERT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<std::size_t>(-1)) << k.name;
    iconv_close(cd);
    expected.resize(static_cast<std::size_t>(o - expected.data()));
    for (std::size_t cut = 0; cut <= k.bytes.size(); ++cut) {
      TextCheck check(k.codePage, k.shape);
      std::string utf8 = "before|";
      check.Update(k.bytes.data(), cut, &utf8);
      check.Update(k.bytes.data() + cut, k.bytes.size() - cut, &utf8);
      EXPECT_TRUE(check.Finish(&utf8)) << k.name << " cut at " << cut;
      EXPECT_EQ(utf8, "before|" + expected) << k.name << " cut at " << cut;
    }
  }
}

// Each kind of fault, and a valid character, at every place of a text long enough for
// the 32-byte steps: the fault is found on its own line, a character is text.
TEST(TextCheck, EveryPlaceOfALongText) {
  std::string text;
  for (int i = 0; text.size() < 150; ++i) text += (i % 5 == 4) ? '\n' : static_cast<char>('a' + i % 26);
  text += "\t\r";
  const struct {
    std::string bytes;
    bool fault;
  } inserts[] = {{std::string(1, '\0'), true}, {"\x1f", true},  {"\x0e", true},  {"\x80", true},
                 {"\xff", true},                {"\xc3\x28", true}, {"\xc2\x9f", true}, {"\x1b", false},
                 {"\x7f", false},               {"\f", false},     {"\xc2\x85", false}, {" ", false},
                 {"~", false},                   {"\xc3\xa9", false}, {"\xf0\x9f\x98\x80", false}};
  for (const auto& insert : inserts) {
    for (std::size_t at = 0; at <= text.size(); ++at) {
      const std::string bytes = text.substr(0, at) + insert.bytes + text.substr(at);
      const std::uint64_t line = 1 + static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + at, '\n'));
      const TextCheckResult r = CheckText(bytes);
      ASSERT_EQ(r.ok, !insert.fault) << "at " << at;
      ASSERT_EQ(r.line, insert.fault ? line : 0) << "at " << at;
    }
  }
  // A LF anywhere in one line of the line format is its fault.
  std::string one = text;
  std::replace(one.begin(), one.end(), '\n', ' ');
  ASSERT_TRUE(CheckText(one, "UTF-8", TextCheck::Shape::OneLine).ok);
  for (std::size_t at = 0; at <= one.size(); ++at)
    ASSERT_FALSE(CheckText(one.substr(0, at) + "\n" + one.substr(at), "UTF-8", TextCheck::Shape::OneLine).ok) << at;
}

TEST(TextCheck, LinesOfTheLineFormatCarryTheirNumbers) {
  TextCheck check("UTF-8", TextCheck::Shape::OneLine);
  for (std::uint64_t line = 1; line <= 3; ++line) {
    check.StartLine(line);
    check.Update(line == 3 ? "b\x00" : "ok", 2);
    check.Finish();
  }
  EXPECT_FALSE(check.Ok());
  EXPECT_EQ(check.Result().line, 3u);
}

// iconv's verdict (and the code points it gives) against the check, on short random
// strings from bytes that make every kind of sequence.
bool IconvText(const std::string& bytes, const char* codePage) {
  iconv_t cd = iconv_open("UTF-32LE", codePage);
  std::string out(bytes.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(bytes.data());
  char* o = out.data();
  std::size_t inLeft = bytes.size(), outLeft = out.size();
  const bool valid = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  if (!valid) return false;
  for (const char* p = out.data(); p < o; p += 4) {
    const std::uint32_t c = static_cast<std::uint8_t>(p[0]) | static_cast<std::uint8_t>(p[1]) << 8 |
                            static_cast<std::uint8_t>(p[2]) << 16;
    const bool textControl = c == '\t' || c == '\r' || c == '\n' || c == 0x07 || c == 0x08 || c == 0x0B ||
                             c == 0x0C || c == 0x1A || c == 0x1B || c == 0x7F || c == 0x85;
    const bool control = (c < 0x20 || (c >= 0x7F && c <= 0x9F)) && !textControl;
    if (control) return false;
  }
  return true;
}

TEST(TextCheck, AgreesWithIconvOnUtf8AndCp949) {
  const std::uint8_t kinds[] = {0x00, 0x09, 0x0a, 0x0c, 0x1b, 0x1f, 0x41, 0x7f, 0x80, 0x85, 0x8f, 0x90, 0x9f, 0xa0, 0xa1,
                                0xbf, 0xc0, 0xc2, 0xc8, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xfe, 0xff};
  TestRng rng(11);
  for (int i = 0; i < 40000; ++i) {
    // Every other string is longer and mostly plain ASCII, for the runs checked 32 and 8
    // bytes at a time.
    const bool longer = i % 2 == 1;
    std::string bytes;
    for (std::uint32_t n = longer ? 8 + rng.Below(72) : rng.Below(7); n > 0; --n)
      bytes += static_cast<char>(longer && rng.Below(8) != 0 ? 0x20 + rng.Below(0x5f)
                                                             : kinds[rng.Below(sizeof kinds)]);
    const TextCheckResult r = CheckText(bytes);
    ASSERT_EQ(r.ok, IconvText(bytes, "UTF-8")) << ToHex(bytes);
    ASSERT_EQ(CheckText(bytes, "CP949").ok, IconvText(bytes, "CP949")) << ToHex(bytes);
  }
}

// What the check is for: a wrong password gives bytes that are not text.
TEST(TextCheck, WrongPasswordsAreCaught) {
  TMC_rijndael cipher;
  TestRng rng(3);
  const std::string text = "Meeting at nine.\r\n회의는 아홉 시에.\r\n";
  for (int i = 0; i < 200; ++i) {
    const std::string cipherText = EncryptWholeText(cipher, text, "right");
    ASSERT_TRUE(CheckText(DecryptWholeText(cipher, cipherText, "right")).ok);
    EXPECT_FALSE(CheckText(DecryptWholeText(cipher, cipherText, rng.Next(8))).ok) << i;
  }
}

// The vector paths against the portable one, in two pieces: every field of the result
// is the same.
TextCheckResult OnPath(const CpuFeatures& cpu, const std::string& bytes, std::size_t cut,
                       TextCheck::Shape shape = TextCheck::Shape::Text, const char* codePage = "UTF-8") {
  TextCheck check(codePage, shape, cpu);
  check.Update(bytes.data(), cut);
  check.Update(bytes.data() + cut, bytes.size() - cut);
  check.Finish();
  return check.Result();
}

void ExpectSamePaths(const std::string& bytes, std::size_t cut, TextCheck::Shape shape,
                     const char* codePage = "UTF-8") {
  static const std::vector<CpuFeatures> paths = TextCheckPaths();
  const TextCheckResult portable = OnPath(paths.back(), bytes, cut, shape, codePage);
  for (std::size_t n = 0; n + 1 < paths.size(); ++n) {
    const TextCheckResult vector = OnPath(paths[n], bytes, cut, shape, codePage);
    ASSERT_TRUE(SameResult(vector, portable)) << "path " << n << ", " << codePage << " cut at " << cut << ": "
                                        << ToHex(bytes) << "\n"
                                        << TextCheckFinding(vector, codePage) << " / "
                                        << TextCheckFinding(portable, codePage);
  }
}

// The places where the vector paths change step: their blocks (32 and 64 bytes) and
// the chunks of blocks they check at once (512 bytes).
constexpr std::size_t kEdges[] = {32, 64, 512, 1024};

// Every byte pair over each edge; every byte value, and the sequences each UTF-8 fault
// is made of, written over and put in at every place of the first three blocks and
// around the later edges, in ASCII lines and in Hangul lines (whose characters the
// bytes cut).
TEST(TextCheck, VectorPathEqualsPortableAroundBlockEdges) {
  std::string ascii, hangul;
  while (ascii.size() < 1100) ascii += "short line\twith\r\n";
  while (hangul.size() < 1100) hangul += "\xed\x95\x9c\xea\xb8\x80 ab \xec\x84\xb8\xea\xb3\x84\n";
  std::vector<std::string> inserts;
  for (int b = 0; b < 256; ++b) inserts.emplace_back(1, static_cast<char>(b));
  for (const char* s : {"\xc2\x80", "\xc2\x85", "\xc2\x9f", "\xc2\xa0", "\xc1\xbf", "\xdf\xbf", "\xe0\x9f\xbf",
                        "\xe0\xa0\x80", "\xed\x9f\xbf", "\xed\xa0\x80", "\xef\xbf\xbf", "\xf0\x8f\xbf\xbf",
                        "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xe2\x82",
                        "\xf0\x9f\x98", "\x80\x80", "\xe2\x82\xac\xac"})
    inserts.emplace_back(s);
  for (const std::size_t edge : kEdges) {
    for (int pair = 0; pair < 0x10000; ++pair) {
      std::string bytes(edge + 32, 'x');
      bytes[edge - 1] = static_cast<char>(pair >> 8), bytes[edge] = static_cast<char>(pair & 0xFF);
      ExpectSamePaths(bytes, bytes.size(), TextCheck::Shape::Text);
    }
  }
  std::vector<std::size_t> places;
  for (std::size_t at = 0; at <= 100; ++at) places.push_back(at);
  for (const std::size_t edge : {std::size_t{512}, std::size_t{1024}})
    for (std::size_t at = edge - 8; at <= edge + 4; ++at) places.push_back(at);
  for (const std::string* base : {&ascii, &hangul}) {
    for (const std::size_t at : places) {
      // Long enough for whole chunks up to the place, and a little past it.
      const std::string text = base->substr(0, std::max<std::size_t>(at + 40, 80));
      for (const std::string& insert : inserts) {
        std::string over = text;
        over.replace(at, std::min(insert.size(), over.size() - at), insert);
        const std::string in = text.substr(0, at) + insert + text.substr(at);
        for (const TextCheck::Shape shape : {TextCheck::Shape::Text, TextCheck::Shape::OneLine}) {
          ExpectSamePaths(over, over.size(), shape);
          ExpectSamePaths(in, at, shape);
        }
      }
    }
  }
}

// Random texts of Hangul, ASCII, controls and bytes of every kind, in random pieces,
// in both code pages; and lines of the line format, each with its number.
TEST(TextCheck, VectorPathEqualsPortableOnRandomTexts) {
  TestRng rng(28);
  auto randomText = [&rng](std::uint32_t parts) {
    const char* const kParts[] = {"\xea\xb0\x80", "\xed\x9e\xa3", "abc ", "\n", "\r\n", "\t", "\x1b", "\xc2\x85",
                                  "\xf0\x9f\x98\x80", "\xbe\xc8", "\x7f"};
    std::string bytes;
    for (std::uint32_t n = rng.Below(parts); n > 0; --n) {
      if (rng.Below(40) == 0) bytes += static_cast<char>(rng.Below(256));
      else bytes += kParts[rng.Below(sizeof kParts / sizeof kParts[0])];
    }
    return bytes;
  };
  for (int i = 0; i < 20000; ++i) {
    // Every tenth text is long enough for the chunks of the vector paths.
    const std::string bytes = randomText(i % 10 == 0 ? 900 : 120);
    const std::size_t cut = rng.Below(static_cast<std::uint32_t>(bytes.size() + 1));
    ExpectSamePaths(bytes, cut, i % 2 == 0 ? TextCheck::Shape::Text : TextCheck::Shape::OneLine,
                    i % 8 == 0 ? "CP949" : "UTF-8");
  }
  // Lines of the line format: one check, each line started with its number.
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::string> lines(1 + rng.Below(5));
    for (std::string& line : lines) line = randomText(30);
    auto run = [&](const CpuFeatures& cpu) {
      TextCheck check("UTF-8", TextCheck::Shape::OneLine, cpu);
      for (std::size_t n = 0; n < lines.size(); ++n) {
        check.StartLine(n + 1);
        check.Update(lines[n].data(), lines[n].size());
        check.Finish();
      }
      return check.Result();
    };
    for (const CpuFeatures& cpu : TextCheckPaths()) ASSERT_TRUE(SameResult(run(cpu), run(CpuFeatures{}))) << i;
  }
}

// Lines checked at once (TextCheck::CheckLines, then line by line where it says no, as
// the tool does) against each line checked alone: the same result, offset included, and
// the same UTF-8, for batches of every size, on every path. The lines hold faults at
// their first and last bytes, characters cut at their ends and begun at their starts,
// LFs of their own, and runs long enough for the vector paths' chunks.
TEST(TextCheck, LinesAtOnceEqualLineByLine) {
  using Lines = std::vector<std::string>;
  struct Checked {
    TextCheckResult result;
    std::string utf8;
  };
  auto alone = [](const Lines& lines, const char* codePage, const CpuFeatures& cpu) {
    TextCheck check(codePage, TextCheck::Shape::OneLine, cpu);
    std::string utf8;
    for (std::size_t n = 0; n < lines.size() && check.Ok(); ++n) {
      check.StartLine(n + 1);
      check.Update(lines[n].data(), lines[n].size(), &utf8);
      if (check.Finish(&utf8)) utf8 += '\n';
    }
    return Checked{check.Result(), check.Ok() ? utf8 : ""};
  };
  auto atOnce = [](const Lines& lines, const char* codePage, const CpuFeatures& cpu, std::size_t batchSize) {
    TextCheck check(codePage, TextCheck::Shape::OneLine, cpu);
    std::string utf8;
    for (std::size_t first = 0; first < lines.size() && check.Ok(); first += batchSize) {
      const std::size_t end = std::min(lines.size(), first + batchSize);
      std::string joined;
      std::vector<std::size_t> ends;
      for (std::size_t n = first; n < end; ++n) {
        joined += lines[n];
        ends.push_back(joined.size());
        joined += '\n';
      }
      if (check.CheckLines(first + 1, joined.data(), ends, &utf8)) continue;
      for (std::size_t n = first; n < end && check.Ok(); ++n) {
        check.StartLine(n + 1);
        check.Update(lines[n].data(), lines[n].size(), &utf8);
        if (check.Finish(&utf8)) utf8 += '\n';
      }
    }
    return Checked{check.Result(), check.Ok() ? utf8 : ""};
  };
  const std::string run(600, 'r');
  const std::string hangul = "\xed\x95\x9c\xea\xb8\x80 ";
  const struct {
    Lines lines;
    const char* codePage;
  } table[] = {
      {{"\xff bad first", "good", "good"}, "UTF-8"},
      {{"good", "good", "bad last \x01"}, "UTF-8"},
      {{"good", "cut \xe2\x82", "\xac begun"}, "UTF-8"},
      {{"good", "a\nb", "good"}, "UTF-8"},
      {{"", "", std::string("\0", 1)}, "UTF-8"},
      {{run + hangul, run + "\xc2\x9f", run}, "UTF-8"},
      {{hangul, hangul + "\xf0\x9f\x98\x80", "\x1b[1m text \x7f"}, "UTF-8"},
      {{"\xbe\xc8", "cut \xbe", "\xc8 begun"}, "CP949"},
      {{"\xbe\xc8", "good", "\x80"}, "CP949"},
      {{run + "\xbe\xc8", "a\nb"}, "CP949"},
      {{"caf\xe9", "\x01"}, "ISO-8859-1"},  // converted through iconv: line by line
      {{"caf\xe9", "cr\xe8me"}, "ISO-8859-1"},
  };
  const std::vector<CpuFeatures> paths = TextCheckPaths();
  auto expectSame = [&](const Lines& lines, const char* codePage, const std::string& name) {
    for (const CpuFeatures& cpu : paths) {
      const Checked expected = alone(lines, codePage, cpu);
      for (const std::size_t batchSize : {std::size_t{1}, std::size_t{2}, std::size_t{3}, lines.size()}) {
        const Checked got = atOnce(lines, codePage, cpu, std::max<std::size_t>(batchSize, 1));
        ASSERT_TRUE(SameResult(got.result, expected.result) && got.result.offset == expected.result.offset)
            << name << ", batches of " << batchSize << ": " << TextCheckFinding(got.result, codePage) << " / "
            << TextCheckFinding(expected.result, codePage);
        ASSERT_EQ(got.utf8, expected.utf8) << name << ", batches of " << batchSize;
      }
    }
  };
  for (const auto& k : table) expectSame(k.lines, k.codePage, ToHex(k.lines.back()));
  // Random lines of good parts, with now and then any byte (a LF among them).
  const char* const kParts[] = {"\xea\xb0\x80", "abc ", "\t", "\r", "\xc2\x85", "\xf0\x9f\x98\x80",
                                "\xbe\xc8", "\xb0\xa1", "\x1b", "\x7f"};
  TestRng rng(38);
  for (int i = 0; i < 3000; ++i) {
    Lines lines(1 + rng.Below(8));
    for (std::string& line : lines) {
      const bool longLine = rng.Below(10) == 0;
      for (std::uint32_t n = rng.Below(longLine ? 400 : 12); n > 0; --n) {
        if (rng.Below(60) == 0) line += static_cast<char>(rng.Below(256));
        else line += kParts[rng.Below(sizeof kParts / sizeof kParts[0])];
      }
    }
    expectSame(lines, i % 3 == 0 ? "CP949" : "UTF-8", "random " + std::to_string(i));
  }
}

TEST(TextCheck, UnknownCodePageIsRefused) { EXPECT_THROW(TextCheck("NO-SUCH-CODE-PAGE"), UnknownCodePage); }

}  // namespace
