// The strict Base64 reader on arbitrary text: it accepts exactly the texts a plain
// rule written here accepts, gives the lenient decoding of what it keeps, and reads
// the same in two pieces, cut where the first byte says, as in one. The text check,
// which also works in pieces, gets the same bytes and the same cut, in UTF-8 and CP949,
// and gives on its portable path what it gives on the vector paths; as lines of the
// line format, it gives at once what it gives line by line.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "formats/base64reader.h"
#include "crypto/mcbase64.h"
#include "formats/textcheck.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The text without whitespace, padded to whole groups, if it is Base64.
std::optional<std::string> Reference(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (!IsSpace(c)) kept += c;
  std::size_t data = 0;
  while (data < kept.size() && IsAlphabet(kept[data])) ++data;
  const std::size_t pads = kept.size() - data;
  if (kept.find_first_not_of('=', data) != std::string::npos) return std::nullopt;  // "=" then more
  const std::size_t tail = data % 4;
  if (tail == 1) return std::nullopt;                                    // one character over
  if (pads > 0 && (tail == 0 || tail + pads > 4)) return std::nullopt;  // "=" outside the last group's end
  kept.append((4 - kept.size() % 4) % 4, '=');
  return kept;
}

std::optional<std::string> Strict(const std::string& text, std::size_t cut) {
  StrictBase64Reader reader;
  std::string clean;
  try {
    reader.Update(text.data(), cut, clean);
    reader.Update(text.data() + cut, text.size() - cut, clean);
    reader.Finish(clean);
  } catch (const Base64Error&) {
    return std::nullopt;
  }
  return clean;
}

bool SameResult(const TextCheckResult& a, const TextCheckResult& b) {
  return a.ok == b.ok && a.fault == b.fault && a.line == b.line && a.byte == b.byte && a.codePoint == b.codePoint &&
         a.otherwiseText == b.otherwiseText && a.nonAscii == b.nonAscii;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  const std::optional<std::string> whole = Strict(text, 0);
  const std::optional<std::string> split = Strict(text, cut);
  if (whole != split) std::abort();
  if (whole != Reference(text)) std::abort();
  const TextCheckResult once = CheckText(text);
  TextCheck pieces;
  pieces.Update(text.data(), cut);
  pieces.Update(text.data() + cut, size - cut);
  pieces.Finish();
  const TextCheckResult twice = pieces.Result();
  // The portable path (every feature off) and the AVX2 path give what the vector path
  // gives.
  TextCheck portable("UTF-8", TextCheck::Shape::Text, CpuFeatures{});
  portable.Update(text.data(), size);
  portable.Finish();
  if (!SameResult(once, twice) || !SameResult(once, portable.Result())) std::abort();
  CpuFeatures avx2 = Cpu();
  MaskCpuFeatures(avx2, "-avx512");
  auto inPieces = [&](const char* codePage, const CpuFeatures& cpu) {
    TextCheck check(codePage, TextCheck::Shape::Text, cpu);
    check.Update(text.data(), cut);
    check.Update(text.data() + cut, size - cut);
    check.Finish();
    return check.Result();
  };
  if (!SameResult(once, inPieces("UTF-8", avx2))) std::abort();
  // CP949, checked on its bytes: the same on every path. Not always in pieces as in one:
  // after A2 E8, iconv names the next byte only when the piece holds it, and the check
  // names what iconv names.
  const TextCheckResult cp949 = inPieces("CP949", Cpu());
  if (!SameResult(cp949, inPieces("CP949", avx2)) || !SameResult(cp949, inPieces("CP949", CpuFeatures{})))
    std::abort();
  // The same bytes as lines of the line format, checked at once and then, where that
  // says no, one by one, as the tool does: what each line checked alone gives. A LF at
  // a place the first byte picks ends a line; the others stay in their lines.
  const std::string joined = text + "\n";
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i + 1 < joined.size(); ++i)
    if (joined[i] == '\n' && (i + data[0]) % 3 != 0) ends.push_back(i);
  ends.push_back(joined.size() - 1);
  for (const char* codePage : {"UTF-8", "CP949"}) {
    TextCheck alone(codePage, TextCheck::Shape::OneLine), atOnce(codePage, TextCheck::Shape::OneLine);
    const bool all = atOnce.CheckLines(1, joined.data(), ends);
    for (std::size_t n = 0, at = 0; n < ends.size(); at = ends[n++] + 1) {
      const std::string line = joined.substr(at, ends[n] - at);
      alone.CheckLine(n + 1, line);
      if (!all) atOnce.CheckLine(n + 1, line);
    }
    const TextCheckResult a = alone.Result(), b = atOnce.Result();
    // CP949 is taken at once only where its bytes are checked without iconv.
    const bool exact = std::string(codePage) == "UTF-8";
    if (!SameResult(a, b) || a.offset != b.offset || (all && !a.ok) || (exact && all != a.ok)) std::abort();
  }

  if (whole) {
    try {
      if (StrictBase64DecodeStr(text) != Base64DecodeStr(*whole)) std::abort();
    } catch (const Base64Error&) {
      std::abort();
    }
  }
  return 0;
}
