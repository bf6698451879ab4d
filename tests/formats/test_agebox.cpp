// An age text in a box: the armor found in a pasted mail, read with its lines counted
// in the box, and the box's line ends as an age text holds them.
#include <gtest/gtest.h>

#include <string>

#include "formats/agebox.h"
#include "formats/agetext.h"
#include "tests/formats/age/verdict.h"

namespace {

const std::string kBegin = "-----BEGIN AGE ENCRYPTED FILE-----";
const std::string kEnd = "-----END AGE ENCRYPTED FILE-----";

TEST(AgeBox, FindsTheArmorInText) {
  const std::string block = kBegin + "\nYWJj\n" + kEnd + "\n";
  struct Case {
    const char* name;
    std::string text;
    bool found;
    std::size_t begin, end;
    std::uint64_t linesBefore;
    bool surrounded;
  };
  const Case cases[] = {
      {"alone", block, true, 0, block.size(), 0, false},
      {"blank around", "\n  \r\n" + block + "\n\n", true, 5, 5 + block.size(), 2, false},
      {"indented", "\t " + block, true, 0, 2 + block.size(), 0, false},
      {"in a mail", "Hi,\r\nhere it is:\r\n" + block + "Bye\r\n", true, 18, 18 + block.size(), 2, true},
      {"no line end after END", "x\n" + kBegin + "\nYWJj\n" + kEnd, true, 2, 2 + block.size() - 1, 1, true},
      {"no END line: to the end", "note\n" + kBegin + "\nYWJj\n", true, 5, 5 + kBegin.size() + 6, 1, true},
      {"the first of two", block + block, true, 0, block.size(), 0, true},
      {"BEGIN inside a line", "> " + block, false, 0, 0, 0, false},
      {"no armor", "Zm9vYmFy", false, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    const std::optional<ArmorInText> armor = FindAgeArmor(c.text);
    ASSERT_EQ(armor.has_value(), c.found) << c.name;
    if (!armor) continue;
    EXPECT_EQ(armor->begin, c.begin) << c.name;
    EXPECT_EQ(armor->end, c.end) << c.name;
    EXPECT_EQ(armor->linesBefore, c.linesBefore) << c.name;
    EXPECT_EQ(armor->surrounded, c.surrounded) << c.name;
  }
}

// What the whole stack says of an armor in a mail: its text, or the verdict, a damaged
// line numbered as the box shows it.
TEST(AgeBox, ReadsTheArmorInAMail) {
  const std::string plain = "first\nsecond 둘째\n";
  const std::string armored = EncryptText(kAgeFormat, plain, "secret", {.workFactor = 10});
  const std::string mail = "Hi,\r\nhere it is:\r\n\r\n" + armored + "\r\nBye\r\n";
  const std::optional<ArmorInText> armor = FindAgeArmor(mail);
  ASSERT_TRUE(armor);
  EXPECT_TRUE(armor->surrounded);
  EXPECT_EQ(DecryptAgeArmor(mail, *armor, "secret"), plain);
  EXPECT_EQ(VerdictOf([&] { DecryptAgeArmor(mail, *armor, "wrong"); }), Refused(Msg::AgeWrongPassphrase));
  // A character outside Base64 in the second body line: the armor's third line, the
  // mail's sixth.
  std::string damaged = mail;
  damaged[damaged.find('\n', armor->begin + kBegin.size() + 1) + 1] = '!';
  EXPECT_EQ(VerdictOf([&] { DecryptAgeArmor(damaged, *armor, "secret"); }), Refused(Msg::AgeArmorDamaged, "6"));
}

// Both ways: LF for the age text, CR LF for the box; a CR LF stays, a lone CR too.
TEST(AgeBox, LineEndsBetweenBoxAndAgeText) {
  const struct {
    std::string box, age;
  } cases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb\n"},
      {"lone\rcr\r\nlf", "lone\rcr\nlf"},
      {"\r\n\r\n\r", "\n\n\r"},
  };
  for (const auto& c : cases) {
    std::string text = c.box;
    ToLfLineEnds(text);
    EXPECT_EQ(text, c.age) << c.box;
    EXPECT_EQ(ToCrlfLineEnds(c.age), c.box) << c.box;
  }
  EXPECT_EQ(ToCrlfLineEnds("a\r\nb\n"), "a\r\nb\r\n");
}

}  // namespace
