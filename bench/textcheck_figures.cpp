// The figures behind the text check's rule (formats/textcheck.h): how many real texts,
// decrypted with their own password, it refuses (must be none), and how often it
// catches a wrong password, by text length and code page. Beside the rule, two others
// for comparison: validity alone (every control character allowed) and the earlier
// rule (tab, CR and LF only). Run by scripts/textcheck-figures.sh.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "crypto/algorithms/mcrijndael.h"
#include "formats/codepage.h"
#include "formats/lines.h"
#include "formats/textcheck.h"
#include "formats/wholetext.h"

namespace {

struct Sample {
  const char* what;
  std::string utf8;  // the text as UTF-8; CP949 samples are converted
  const char* codePage;
};

// Texts as they come: printed manuals, terminal captures, DOS files, word processor
// exports, mainframe records, Korean memos in both code pages.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = {
      {"manual page with overstrike and page breaks", "N\bNA\bAM\bME\bE\n     ls - list\n\f\nS\bSE\bEE\bE A\bAL\bLS\bSO\b\n", "UTF-8"},
      {"coloured log (ESC)", "\x1b[1;32mINFO\x1b[0m started\n\x1b[31mERROR\x1b[0m disk full\n", "UTF-8"},
      {"terminal capture: title, bell, DEL", "\x1b]0;user@host: ~\x07$ pass\x7f\x7fwd\r\n\x07Done.\r\n", "UTF-8"},
      {"DOS file ending in ^Z", "Line one\r\nLine two\r\n\x1a", "UTF-8"},
      {"source with form feeds", "int a;\n\f\n/* page 2 */\nint b;\n\f", "UTF-8"},
      {"word processor export (VT line breaks)", "Name\vStreet 1\vCity\r\nTabs\tand\ttabs\r\n", "UTF-8"},
      {"mainframe records (NEL)", "RECORD 1\xc2\x85RECORD 2\xc2\x85", "UTF-8"},
      {"accents and a form feed", "Gr\xc3\xbc\xc3\x9f" "e aus M\xc3\xbcnchen\f\n", "UTF-8"},
      {"Korean memo, FF, ESC, ^Z (UTF-8)",
       "\xed\x9a\x8c\xec\x9d\x98\xeb\xa1\x9d\f\n\x1b[1m\xec\x95\x88\xeb\x85\x95\x1b[0m\r\n\x1a", "UTF-8"},
      {"Korean memo, FF, ESC, ^Z (CP949)",
       "\xed\x9a\x8c\xec\x9d\x98\xeb\xa1\x9d\f\n\x1b[1m\xec\x95\x88\xeb\x85\x95\x1b[0m\r\n\x1a", "CP949"},
      {"Korean printout with backspace and VT (CP949)",
       "\xea\xb0\x80\b\xea\xb0\x80\xeb\x82\x98\v\xeb\x8b\xa4\xeb\x9d\xbc\t\xeb\xa7\x88\r\n\f", "CP949"},
  };
  return samples;
}

std::string InCodePage(const Sample& s) {
  if (IsUtf8Name(s.codePage)) return s.utf8;
  CodePageConverter converter("UTF-8", s.codePage);
  return ConvertWhole(converter, s.utf8);
}

// (a) Every sample through both formats with its own password: refused or not.
int FalseRefusals() {
  TMC_rijndael cipher;
  int refused = 0;
  std::printf("Real texts decrypted with their own password\n");
  for (const Sample& s : Samples()) {
    const std::string bytes = InCodePage(s);
    const std::string whole = DecryptWholeText(cipher, EncryptWholeText(cipher, bytes, "right"), "right");
    TextCheckResult r = CheckText(whole, s.codePage);
    // The line format: each line on its own, as the line commands give them.
    LineCipher encrypt("right"), decrypt("right");
    std::size_t start = 0;
    for (std::size_t end; r.ok && start < bytes.size(); start = end + 1) {
      end = bytes.find('\n', start);
      if (end == std::string::npos) end = bytes.size();
      std::string line = bytes.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      r = CheckText(decrypt.DecryptLine(encrypt.EncryptLine(line)), s.codePage, TextCheck::Shape::OneLine);
    }
    refused += !r.ok;
    std::printf("  %-50s %-6s %s\n", s.what, s.codePage, r.ok ? "read" : TextCheckFinding(r, s.codePage).c_str());
  }
  std::printf("  refused: %d of %zu\n\n", refused, Samples().size());
  return refused;
}

// The controls the earlier rule refused and this one allows.
bool HoldsNewlyAllowed(const std::string& bytes, bool utf8) {
  for (unsigned char c : bytes)
    if (c == 0x07 || c == 0x08 || c == 0x0B || c == 0x0C || c == 0x1A || c == 0x1B || c == 0x7F) return true;
  return utf8 && bytes.find("\xc2\x85") != std::string::npos;
}

// (b) Wrong passwords: the share of decrypted texts each rule catches.
void Detection(const char* codePage, std::initializer_list<std::size_t> lengths, int trials) {
  TMC_rijndael cipher;
  std::mt19937 rng(7);
  std::printf("Wrong passwords caught, %s, %d passwords per length\n", codePage, trials);
  std::printf("  %6s %16s %16s %16s\n", "bytes", "validity alone", "this rule", "tab, CR, LF only");
  for (const std::size_t length : lengths) {
    std::string text;
    while (text.size() < length) text += InCodePage(Samples()[IsUtf8Name(codePage) ? 8 : 9]);
    text.resize(length);
    const std::string cipherText = EncryptWholeText(cipher, text, "right");
    int validity = 0, rule = 0, earlier = 0;
    for (int i = 0; i < trials; ++i) {
      std::string password;
      for (int k = 0; k < 10; ++k) password += static_cast<char>('a' + rng() % 26);
      const std::string plain = DecryptWholeText(cipher, cipherText, password);
      const TextCheckResult r = CheckText(plain, codePage);
      const bool caught = !r.ok;
      const bool onlyByControl = r.fault == TextCheckResult::Fault::Control && r.otherwiseText;
      rule += caught;
      validity += caught && !onlyByControl;
      earlier += caught || HoldsNewlyAllowed(plain, IsUtf8Name(codePage));
    }
    auto percent = [trials](int n) { return 100.0 * n / trials; };
    std::printf("  %6zu %15.3f%% %15.3f%% %15.3f%%\n", length, percent(validity), percent(rule), percent(earlier));
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int trials = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int refused = FalseRefusals();
  Detection("UTF-8", {8, 16, 32, 64}, trials);
  Detection("CP949", {8, 16, 32, 64}, trials);
  return refused == 0 ? 0 : 1;
}
