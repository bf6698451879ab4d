// What the front ends see of a format: which listed format decrypts an input, and the
// one-shot forms through the descriptor against each format's own functions.
#include <gtest/gtest.h>

#include <string>

#include "crypto/algorithms/mcrijndael.h"
#include "formats/format.h"
#include "formats/lines.h"
#include "formats/wholetext.h"

namespace {

// A whole-text format with a mark of its own, as a third format plugs in.
bool MarkedStart(std::string_view start) { return start.starts_with("MARK\n"); }
const Format kMarked{.name = "marked",
                     .traits = {.shape = FormatShape::WholeText, .authenticated = true, .base64 = false},
                     .encryptor = kWholeTextFormat.encryptor,
                     .decryptor = kWholeTextFormat.decryptor,
                     .recognises = MarkedStart,
                     .recognitionBytes = 5};
const Format* const kListed[] = {&kWholeTextFormat, &kLinesFormat, &kMarked};

TEST(Format, DecryptionTakesTheListedFormatWhoseMarkTheInputBears) {
  struct Case {
    const char* start;
    const Format* asked;
    const Format* taken;
  };
  const Case cases[] = {
      {"MARK\nrest", &kWholeTextFormat, &kMarked},
      {"MARK", &kWholeTextFormat, &kWholeTextFormat},  // shorter than the mark
      {"QUJD", &kWholeTextFormat, &kWholeTextFormat},
      {"", &kWholeTextFormat, &kWholeTextFormat},
      // A line format is never read as a whole-text one, whatever its first line.
      {"MARK\nrest", &kLinesFormat, &kLinesFormat},
  };
  for (const Case& c : cases) EXPECT_EQ(&FormatToDecrypt(kListed, *c.asked, c.start), c.taken) << c.start;
  const Format* const unlisted[] = {&kWholeTextFormat, &kLinesFormat};
  EXPECT_EQ(&FormatToDecrypt(unlisted, kWholeTextFormat, "MARK\nrest"), &kWholeTextFormat);
  EXPECT_EQ(RecognitionBytes(kListed), 5u);
  EXPECT_EQ(RecognitionBytes(unlisted), 0u);
}

// The descriptor's streams are the format's own: the same cipher text, also with the
// window's cipher component keyed in place of one of the stream's own.
TEST(Format, TheDescriptorsStreamsAreTheFormatsOwn) {
  const std::string text = std::string(1000, 'x') + "é\r\nend";
  TMC_rijndael component;
  const std::string cipher = EncryptWholeText(component, text, "pw");
  EXPECT_EQ(EncryptText(kWholeTextFormat, text, "pw"), cipher);
  EXPECT_EQ(DecryptText(kWholeTextFormat, cipher, "pw", {.component = &component}), text);
  EXPECT_THROW(DecryptText(kWholeTextFormat, cipher + "!", "pw", {.reading = Base64Reading::Strict}), Base64Error);

  LineCipher reference("pw");
  const std::string line = "a line of the line format";
  const std::unique_ptr<LineStream> run = kLinesFormat.lines("pw");
  std::string piecewise;
  run->BeginLine();
  run->EncryptPiece(line.data(), 5, piecewise);
  run->EncryptPiece(line.data() + 5, line.size() - 5, piecewise);
  run->EndEncryptedLine(piecewise);
  EXPECT_EQ(piecewise, reference.EncryptLine(line));
}

}  // namespace
