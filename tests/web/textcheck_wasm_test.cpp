// The text check's wasm SIMD path against its byte-wise path, in the page's core: each
// generated text checked whole (long runs go 16 bytes at a time) and in pieces of 15
// bytes (too short for a block, so byte by byte) gives the same result. The texts are
// mostly well-formed, with rare faults: controls, stray and cut bytes, overlong forms,
// surrogates, C1 controls, line breaks. Prints the first difference and fails on it.
// Built and run by scripts/web-test.sh (Node.js).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/textcheck.h"

namespace {

std::uint64_t state = 0x9E3779B97F4A7C15u;
std::uint64_t Next() {  // xorshift64: the same texts every run
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

TextCheckResult InPieces(const std::string& text, TextCheck::Shape shape) {
  TextCheck check("UTF-8", shape);
  for (std::size_t at = 0; at < text.size(); at += 15)
    check.Update(text.data() + at, std::min<std::size_t>(15, text.size() - at));
  check.Finish();
  return check.Result();
}

bool Same(const TextCheckResult& a, const TextCheckResult& b) {
  return a.ok == b.ok && a.fault == b.fault && a.line == b.line && a.offset == b.offset && a.byte == b.byte &&
         a.codePoint == b.codePoint && a.otherwiseText == b.otherwiseText && a.nonAscii == b.nonAscii;
}

}  // namespace

int main() {
  // The usual pieces first (ASCII, then Hangul, é, an emoji), then the rare ones.
  static const char* const kPieces[] = {
      "a", "Z", " ", "\xea\xb0\x80", "\xc3\xa9", "\xf0\x9f\x98\x80",  // usual
      "\t", "\r", "\n", "\x07", "\x1b", "\x7f", "\x01", "\xc2\x85", "\xc2\x9a", "\xc2\xa0", "\xe0\xa0\x80",
      "\xed\x9f\xbf", "\xf4\x8f\xbf\xbf", "\x80", "\xc0\xaf", "\xe0\x80\x80", "\xed\xa0\x80",
      "\xf4\x90\x80\x80", "\xf5", "\xff", "\xe3\x81", "\xf0\x9f\x98", "\xc3"};
  constexpr std::size_t kUsual = 6, kAll = sizeof kPieces / sizeof *kPieces;
  for (int k = 0; k < 20000; ++k) {
    std::string text;
    const std::size_t length = Next() % 700;
    const std::uint64_t rare = (Next() % 4) * 3;  // per mille of the pieces
    while (text.size() < length) {
      const std::uint64_t r = Next();
      text += kPieces[r % 1000 < rare ? kUsual + (r >> 16) % (kAll - kUsual) : (r >> 16) % kUsual];
    }
    for (const TextCheck::Shape shape : {TextCheck::Shape::Text, TextCheck::Shape::OneLine}) {
      if (!Same(CheckText(text, "UTF-8", shape), InPieces(text, shape))) {
        std::printf("text %d (%zu bytes), shape %d: the whole and the pieces differ\n", k, text.size(),
                    static_cast<int>(shape));
        return 1;
      }
    }
  }
  std::printf("the text check's two paths agree on 20000 texts\n");
  return 0;
}
