// Every message the program composes, each defined once in English and Korean. The
// entries live in the .def files beside this one, grouped by who says them:
//   common.def  what the window, the page and the tool all say (the text check, the
//               other reading, code pages, Base64, the commands' summaries and warnings)
//   age.def     what they all say of an age text (its verdicts)
//   window.def  the window's own (tooltips, accessible names, the code-page box, ...)
//   tool.def    memocrypt-cli's own (its errors, warnings and --help)
//   page.def    the browser page's own
// The page's table is generated from the same files when the page is built
// (web/tools/messages_table.py), so it carries no wording of its own.
//
// An entry is MESSAGE(Name, "English", "English plural", "Korean"). Parameters are
// named in braces, "{line}", and stand in every form. A message that counts has the
// parameter {n}: English takes the first form when n is 1 and the plural otherwise
// (which is empty for a message that does not count); Korean has one form for every
// count. Texts are UTF-8; a brace is always a parameter.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "messages/language.h"

enum class Msg : std::uint16_t {
#define MESSAGE(name, english, plural, korean) name,
#include "messages/common.def"
#include "messages/age.def"
#include "messages/window.def"
#include "messages/tool.def"
#include "messages/page.def"
#undef MESSAGE
};

struct MessageEntry {
  std::string_view name;
  std::string_view english;
  std::string_view englishPlural;  // empty unless the message counts {n}
  std::string_view korean;
};

// Every entry, in the order of the .def files (Msg's values index it).
std::span<const MessageEntry> AllMessages();
const MessageEntry& Entry(Msg message);

// One parameter of a message: a text, or a whole number, which is written with group
// separators ("12,345") and, named n, chooses the plural.
class MessageArg {
 public:
  MessageArg(std::string_view name, std::string_view text) : name_(name), text_(text) {}
  MessageArg(std::string_view name, const char* text) : name_(name), text_(text) {}
  MessageArg(std::string_view name, const std::string& text) : name_(name), text_(text) {}
  template <class Number, std::enable_if_t<std::is_integral_v<Number>, int> = 0>
  MessageArg(std::string_view name, Number number)
      : name_(name), text_(Grouped(static_cast<long long>(number))), number_(static_cast<long long>(number)),
        counts_(true) {}

  std::string_view Name() const { return name_; }
  const std::string& Value() const { return text_; }
  bool IsNumber() const { return counts_; }
  long long Number() const { return number_; }

  // "12,345", "-7": how messages write a number in both languages.
  static std::string Grouped(long long number);

 private:
  std::string name_;
  std::string text_;
  long long number_ = 0;
  bool counts_ = false;
};

// The form of the message for the language and the count, parameters unfilled.
std::string_view Form(Language language, Msg message, std::span<const MessageArg> args = {});

// The message in the language with its parameters filled in. A parameter the message
// names but args lack stays as "{name}"; one args has but the message lacks is unused.
std::string Text(Language language, Msg message, std::initializer_list<MessageArg> args = {});
std::string Text(Language language, Msg message, std::span<const MessageArg> args);
