// The catalogue itself: every message complete in both languages with the same
// parameters, plurals where a message counts, and the language found as gettext finds it.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "messages/catalogue.h"
#include "messages/language.h"
#include "messages/messageerror.h"

namespace {

// Gathers the names between braces, so "Read as {codepage}" gives {"codepage"} and a text without
// braces gives an empty set. Being a set, it drops order and repetition: two languages may place
// the same parameters differently and still compare equal.
std::set<std::string> Parameters(std::string_view form) {
  std::set<std::string> names;
  static const std::regex kParameter("\\{([^{}]*)\\}");
  // The regex iterator walks a std::string and its matches point into it, so this copy has to
  // outlive the loop.
  const std::string text(form);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kParameter); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  return names;
}

// Judges by the first byte of a three-byte character alone. Hanja of the main CJK block start with
// E4 to E9 and so do not count as Hangul. A text shorter than three bytes gives false, and writing
// the bound as i + 2 keeps the unsigned size from wrapping below zero.
bool HasHangul(std::string_view text) {
  // Hangul syllables U+AC00..U+D7A3 are EA B0 80 .. ED 9E A3 in UTF-8.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    // Where char is signed, 0xEA would be negative and never reach the comparison below without
    // this cast.
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0xEA && b <= 0xED) return true;
  }
  return false;
}

TEST(Catalogue, EveryMessageHasBothLanguagesAndTheSameParametersInEachForm) {
  std::set<std::string_view> names;
  for (const MessageEntry& entry : AllMessages()) {
    SCOPED_TRACE(std::string(entry.name));
    EXPECT_TRUE(names.insert(entry.name).second) << "named twice";
    // An empty text ends the whole test here, while the EXPECT checks let the loop go on to report
    // further entries.
    ASSERT_FALSE(entry.english.empty());
    ASSERT_FALSE(entry.korean.empty());
    const std::set<std::string> english = Parameters(entry.english);
    EXPECT_EQ(Parameters(entry.korean), english);
    // An empty plural marks a message that does not count, so only the others must carry {n}.
    if (!entry.englishPlural.empty()) {
      EXPECT_EQ(Parameters(entry.englishPlural), english);
      EXPECT_TRUE(english.count("n")) << "a message with a plural counts {n}";
    }
    // Korean is Korean, unless the entry is only names and signs (a code page's name).
    const bool onlyNames = entry.korean == entry.english;
    EXPECT_TRUE(HasHangul(entry.korean) || onlyNames) << entry.korean;
    // The one exemption is an English text containing 전체; Hangul in any other English text fails.
    EXPECT_FALSE(HasHangul(entry.english) && entry.english.find("전체") == std::string_view::npos)
        << "English text holds Hangul: " << entry.english;
  }
}

// In English only 1 takes the singular here, and 0 takes the plural. Numbers passed as arguments
// come out grouped in threes, in Korean as well.
TEST(Catalogue, FillsParametersAndChoosesThePlural) {
  EXPECT_EQ(Text(Language::English, Msg::CountLines, {{"n", 1}}), "1 line");
  EXPECT_EQ(Text(Language::English, Msg::CountLines, {{"n", 0}}), "0 lines");
  EXPECT_EQ(Text(Language::English, Msg::CountCharacters, {{"n", 12345}}), "12,345 characters");
  EXPECT_EQ(Text(Language::Korean, Msg::CountCharacters, {{"n", 1234567}}), "문자 1,234,567개");
  EXPECT_EQ(Text(Language::Korean, Msg::CountLines, {{"n", 1}}), "1줄");
  EXPECT_EQ(Text(Language::English, Msg::ReadAsCodePage, {{"codepage", "CP949"}}), "Read as CP949");
  EXPECT_EQ(Text(Language::Korean, Msg::ReadAsCodePage, {{"codepage", "CP949"}}), "CP949로 읽기");
  // A missing parameter stays visible rather than vanishing.
  EXPECT_EQ(Text(Language::English, Msg::ReadAsCodePage), "Read as {codepage}");
  // The sign is not counted as a digit: -1000 has four digits and gets one comma, while 999 is the
  // largest value without one.
  EXPECT_EQ(MessageArg::Grouped(-1000), "-1,000");
  EXPECT_EQ(MessageArg::Grouped(999), "999");
}

// what() gives the English text, yet ErrorText can still produce the Korean one, so the error must
// keep the message and its arguments and not just the finished string.
TEST(Catalogue, AnErrorFromTheCatalogueSpeaksTheFrontEndsLanguage) {
  const MessageError error(Msg::ReadAsCodePage, {{"codepage", "UTF-8"}});
  EXPECT_STREQ(error.what(), "Read as UTF-8");
  EXPECT_EQ(ErrorText(error, Language::Korean), "UTF-8로 읽기");
  // An exception made from plain text has no translation to look up, so its words come back
  // unchanged.
  EXPECT_EQ(ErrorText(Exception("as it stands"), Language::Korean), "as it stands");
  EXPECT_EQ(ErrorText(Exception(""), Language::Korean), Text(Language::Korean, Msg::UnexpectedError));
}

// The locale's variables as a test sets them.
std::map<std::string, std::string> g_environment;
// Answers as getenv does: null for a variable that is not set, but an empty string for one set to
// nothing. The pointer leads into g_environment and is good only until that map is next changed.
const char* Lookup(const char* name) {
  const auto it = g_environment.find(name);
  return it == g_environment.end() ? nullptr : it->second.c_str();
}

// The rows fix the precedence: LC_ALL beats LC_MESSAGES, which beats LANG, and a LANGUAGE list
// goes before them all unless the locale they give is C.
TEST(Language, IsFoundInTheLocaleAsGettextFindsIt) {
  struct Case {
    std::map<std::string, std::string> environment;
    Language expected;
  };
  const Case cases[] = {
      {{}, Language::English},
      {{{"LANG", "ko_KR.UTF-8"}}, Language::Korean},
      {{{"LANG", "ko_KR.eucKR"}}, Language::Korean},
      {{{"LANG", "de_DE.UTF-8"}}, Language::English},  // not spoken: the fallback
      {{{"LANG", "ko_KR.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, Language::English},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ko_KR.UTF-8"}}, Language::Korean},
      {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LC_ALL", "ko_KR.UTF-8"}}, Language::Korean},
      {{{"LC_ALL", ""}, {"LANG", "ko_KR.UTF-8"}}, Language::Korean},  // empty counts as unset
      {{{"LANGUAGE", "ko"}, {"LANG", "en_US.UTF-8"}}, Language::Korean},
      {{{"LANGUAGE", "fr:ko:en"}, {"LANG", "en_US.UTF-8"}}, Language::Korean},  // the first we speak
      {{{"LANGUAGE", "en"}, {"LC_ALL", "ko_KR.UTF-8"}}, Language::English},
      {{{"LANGUAGE", "ko"}, {"LANG", "C"}}, Language::English},  // gettext passes LANGUAGE over in C
      {{{"LANGUAGE", "ko"}, {"LANG", "C.UTF-8"}}, Language::English},
      {{{"LANGUAGE", "ko"}}, Language::English},  // no locale at all is "C" too
  };
  for (const Case& c : cases) {
    // Replaces the whole map, so no variable of the previous row leaks into this one.
    g_environment = c.environment;
    std::string shown;
    for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
    EXPECT_EQ(LanguageFromLocale(&Lookup), c.expected) << shown;
  }
  // The program's own variable is set against a locale of the other language, so the result shows
  // which of the two decided.
  g_environment = {{"MEMOCRYPT_LANGUAGE", "ko"}, {"LANG", "en_US.UTF-8"}};
  EXPECT_EQ(LanguageFromEnvironment(&Lookup, "MEMOCRYPT_LANGUAGE"), Language::Korean);
  for (const char* tag : {"KO", "Ko", "ko-KR", "KO_kr.UTF-8"}) {  // tags are read without regard to case
    g_environment = {{"MEMOCRYPT_LANGUAGE", tag}, {"LANG", "en_US.UTF-8"}};
    EXPECT_EQ(LanguageFromEnvironment(&Lookup, "MEMOCRYPT_LANGUAGE"), Language::Korean) << tag;
  }
  g_environment = {{"MEMOCRYPT_LANGUAGE", "EN"}, {"LANG", "ko_KR.UTF-8"}};
  EXPECT_EQ(LanguageFromEnvironment(&Lookup, "MEMOCRYPT_LANGUAGE"), Language::English);
  g_environment = {{"MEMOCRYPT_LANGUAGE", "xx"}, {"LANG", "ko_KR.UTF-8"}};  // unknown: the locale decides
  EXPECT_EQ(LanguageFromEnvironment(&Lookup, "MEMOCRYPT_LANGUAGE"), Language::Korean);
  // The map is global to the test program, so it is left empty for whatever runs next.
  g_environment.clear();
}

}  // namespace
