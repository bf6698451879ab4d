// The figures behind the text check's rule (formats/textcheck.h): how many real texts,
// decrypted with their own password, it refuses (must be none), and how often it
// catches a wrong password, by text length and code page. Beside the rule, two others
// for comparison: validity alone (every control character allowed) and the earlier
// rule (tab, CR and LF only). Then the other reading's hint ("it reads as CP949"): how
// often a wrong password gets it, and that real CP949 texts still do. Run by
// scripts/textcheck-figures.sh.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "crypto/algorithms/mcrijndael.h"
#include "formats/codepage.h"
#include "formats/lines.h"
#include "formats/otherreading.h"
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

// A list of cipher lines for the other reading.
class CipherLines : public LineSource {
 public:
  explicit CipherLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::size_t Count() const override { return lines_.size(); }
  std::string Get(std::size_t index) const override { return lines_[index]; }

 private:
  std::vector<std::string> lines_;
};

// Whether a decrypt in codePage with password (in that code page) gets the other
// reading's hint, as every front end gives it: a whole text, or cipher lines.
bool Hinted(TMC_rijndael& cipher, const std::string& cipherText, const std::vector<std::string>& cipherLines,
            const std::string& password, const std::string& codePage, bool* thin = nullptr) {
  OtherReading other;
  TextCheckResult own;
  if (cipherLines.empty()) {
    own = CheckText(DecryptWholeText(cipher, cipherText, password), codePage);
    if (WantsOtherReading(own, codePage))
      ReadWholeTextOtherWay(kWholeTextFormat, cipherText, true, password, codePage, Base64Reading::Lenient, other);
  } else {
    LineCipher decrypt(password);
    TextCheck check(codePage, TextCheck::Shape::OneLine);
    for (std::size_t i = 0; i < cipherLines.size(); ++i) check.CheckLine(i + 1, decrypt.DecryptLine(cipherLines[i]));
    own = check.Result();
    if (WantsOtherReading(own, codePage))
      ReadLinesOtherWay(kLinesFormat, CipherLines(cipherLines), password, codePage, Base64Reading::Lenient, other);
  }
  if (thin) *thin = other.thin;
  return OffersOtherReading(own, codePage, other);
}

// A random wrong password: ten ASCII letters, or two to four common Hangul syllables.
std::string WrongPassword(std::mt19937& rng, bool hangul, const std::string& codePage) {
  std::string password;
  if (!hangul) {
    for (int k = 0; k < 10; ++k) password += static_cast<char>('a' + rng() % 26);
    return password;
  }
  for (unsigned k = 0, n = 2 + rng() % 3; k < n; ++k) {
    password += static_cast<char>(0xB0 + rng() % 25);
    password += static_cast<char>(0xA1 + rng() % 94);
  }
  if (IsCp949Name(codePage)) return password;
  CodePageConverter toUtf8("CP949", "UTF-8");
  return ConvertWhole(toUtf8, password);
}

// (c) The hint given to wrong passwords: the share of decrypts that get it.
void WrongPasswordHints(int trials) {
  TMC_rijndael cipher;
  std::mt19937 rng(11);
  std::printf("Wrong passwords that get the other reading's hint, %d per row (targets: at most 1%% at 6 bytes,\n"
              "0.1%% from 16)\n",
              trials);
  std::printf("  %-6s %-6s %-7s %6s %10s %13s\n", "format", "read", "pass", "bytes", "hinted", "of them thin");
  struct Row {
    bool lines;
    const char* codePage;
    std::size_t bytes;
  };
  for (const Row& row : {Row{false, "UTF-8", 6}, Row{false, "UTF-8", 7}, Row{false, "UTF-8", 16},
                         Row{false, "UTF-8", 64}, Row{true, "UTF-8", 6}, Row{true, "UTF-8", 16},
                         Row{false, "CP949", 6}, Row{false, "CP949", 16}, Row{true, "CP949", 6}}) {
    for (const bool hangul : {false, true}) {
      std::string text;
      while (text.size() < row.bytes) text += InCodePage(Samples()[IsUtf8Name(row.codePage) ? 8 : 9]);
      text.resize(row.bytes);
      const std::string cipherText = EncryptWholeText(cipher, text, "right");
      std::vector<std::string> cipherLines;
      if (row.lines) {
        // Two lines of that many bytes each, as the line commands give them.
        LineCipher encrypt("right");
        cipherLines = {encrypt.EncryptLine(text), encrypt.EncryptLine(text)};
      }
      int hinted = 0, thin = 0;
      for (int i = 0; i < trials; ++i) {
        bool isThin = false;
        if (Hinted(cipher, cipherText, cipherLines, WrongPassword(rng, hangul, row.codePage), row.codePage, &isThin)) {
          ++hinted;
          thin += isThin;
        }
      }
      std::printf("  %-6s %-6s %-7s %6zu %9.3f%% %13d\n", row.lines ? "lines" : "whole", row.codePage,
                  hangul ? "Hangul" : "ASCII", row.bytes * (row.lines ? 2 : 1), 100.0 * hinted / trials, thin);
    }
  }
  std::printf("\n");
}

// (d) Real CP949 texts of two Hangul syllables or more, encrypted under a Hangul password
// in CP949 (as the old program did) and decrypted under UTF-8: each must get the hint.
int RealCp949Hints() {
  static const char* const kTexts[] = {"안녕", "회의", "감사합니다", "내일 봐요", "비밀번호는 1234",
                                       "회의는 아홉 시에 시작합니다.", "서울시 강남구, 전화 02-123-4567"};
  static const char* const kPasswords[] = {"비밀", "암호", "비밀번호", "가나다라", "한글암호123", "사랑해"};
  TMC_rijndael cipher;
  CodePageConverter toCp949("UTF-8", "CP949");
  int missed = 0, total = 0;
  std::printf("Real CP949 texts under Hangul passwords, decrypted under UTF-8\n");
  for (const char* utf8 : kTexts) {
    const std::string text = ConvertWhole(toCp949, utf8);
    int hinted = 0, thin = 0, tries = 0;
    for (const char* password : kPasswords) {
      const std::string cp949Password = ConvertWhole(toCp949, password);
      const std::string cipherText = EncryptWholeText(cipher, text, cp949Password);
      LineCipher encrypt(cp949Password);
      const std::string line = text.substr(0, text.find('\r'));
      for (const bool lines : {false, true}) {
        bool isThin = false;
        const bool got = Hinted(cipher, cipherText, lines ? std::vector<std::string>{encrypt.EncryptLine(line)}
                                                          : std::vector<std::string>{},
                                password, "UTF-8", &isThin);
        ++tries;
        hinted += got;
        thin += got && isThin;
      }
    }
    missed += tries - hinted;
    total += tries;
    std::printf("  %2zu bytes: hinted %d of %d (%d thin)  %s\n", text.size(), hinted, tries, thin, utf8);
  }
  std::printf("  missed: %d of %d\n\n", missed, total);
  return missed;
}

}  // namespace

int main(int argc, char** argv) {
  const int trials = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int refused = FalseRefusals();
  Detection("UTF-8", {8, 16, 32, 64}, trials);
  Detection("CP949", {8, 16, 32, 64}, trials);
  WrongPasswordHints(trials);
  const int missed = RealCp949Hints();
  return refused == 0 && missed == 0 ? 0 : 1;
}
