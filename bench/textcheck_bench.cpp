// The text check on 64 MiB of short lines mixing Hangul and ASCII, the texts of the
// program's users, in UTF-8 and in CP949. MEMOCRYPT_CPU=portable gives the portable
// path for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "formats/codepage.h"
#include "formats/textcheck.h"

namespace {

constexpr std::size_t kSize = 64 << 20;

void AppendUtf8(std::string& out, char32_t c) {
  out += static_cast<char>(0xE0 | (c >> 12));
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

// Lines of 10 to 60 bytes: Hangul words of two to four syllables, ASCII words and
// digits between them, as in notes and chat logs.
std::string HangulText() {
  std::mt19937 random(28);
  std::string text;
  text.reserve(kSize + 64);
  while (text.size() < kSize) {
    const std::size_t end = text.size() + 10 + random() % 51;
    while (text.size() < end) {
      if (random() % 3 != 0) {
        for (unsigned n = 2 + random() % 3; n > 0; --n) AppendUtf8(text, 0xAC00 + random() % 11172);
      } else {
        for (unsigned n = 2 + random() % 6; n > 0; --n) text += static_cast<char>('a' + random() % 26);
      }
      text += random() % 8 == 0 ? ", " : " ";
    }
    text += '\n';
  }
  text.resize(text.rfind('\n', kSize) + 1);
  return text;
}

const std::string& Utf8Text() {
  static const std::string text = HangulText();
  return text;
}

const std::string& Cp949Text() {
  static const std::string text = [] {
    CodePageConverter convert("UTF-8", "CP949");
    std::string out;
    convert.Convert(Utf8Text().data(), Utf8Text().size(), out);
    convert.Finish(out);
    return out;
  }();
  return text;
}

void Check(benchmark::State& state, const std::string& text, const char* codePage) {
  for (auto _ : state) {
    const TextCheckResult result = CheckText(text, codePage);
    if (!result.ok) state.SkipWithError("the text check refused the text");
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void TextCheck_HangulUtf8(benchmark::State& state) { Check(state, Utf8Text(), "UTF-8"); }
void TextCheck_HangulCp949(benchmark::State& state) { Check(state, Cp949Text(), "CP949"); }

// The check as the tool runs it on --encoding CP949: in pieces of 256 KiB, giving the
// UTF-8 it writes (iconv's conversion of the checked bytes).
void TextCheck_HangulCp949ToUtf8(benchmark::State& state) {
  const std::string& text = Cp949Text();
  constexpr std::size_t kPiece = 256 * 1024;
  std::string utf8;
  utf8.reserve(4 * kPiece);
  for (auto _ : state) {
    TextCheck check("CP949");
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
      utf8.clear();
      check.Update(text.data() + at, std::min(kPiece, text.size() - at), &utf8);
      benchmark::DoNotOptimize(utf8.data());
    }
    if (!check.Finish(&utf8)) state.SkipWithError("the text check refused the text");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(TextCheck_HangulUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(TextCheck_HangulCp949)->Unit(benchmark::kMillisecond);
BENCHMARK(TextCheck_HangulCp949ToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
