/*
 * Expands the .def files into one table and composes messages from it. The header's enum expands
 * the same files, so a Msg value is the index of its entry, and the two include lists must keep
 * the same order. Text gets a wording from Form, then copies it from left to right, replacing each
 * braced name by the argument of that name.
 */
#include "messages/catalogue.h"

#include <cstdlib>

namespace {

constexpr MessageEntry kEntries[] = {
#define MESSAGE(name, english, plural, korean) {#name, english, plural, korean},
#include "messages/common.def"
#include "messages/age.def"
#include "messages/window.def"
#include "messages/tool.def"
#include "messages/page.def"
#undef MESSAGE
};

const MessageArg* Find(std::span<const MessageArg> args, std::string_view name) {
  for (const MessageArg& arg : args) {
    if (arg.Name() == name) return &arg;
  }
  return nullptr;
}

}  // namespace

std::span<const MessageEntry> AllMessages() { return kEntries; }

const MessageEntry& Entry(Msg message) { return kEntries[static_cast<std::size_t>(message)]; }

std::string MessageArg::Grouped(long long number) {
  // Negating as unsigned keeps the smallest long long from overflowing.
  const std::string digits = std::to_string(number < 0 ? -static_cast<unsigned long long>(number)
                                                       : static_cast<unsigned long long>(number));
  std::string out = number < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 12345 the comma falls at i = 2, where three digits remain.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string_view Form(Language language, Msg message, std::span<const MessageArg> args) {
  const MessageEntry& entry = Entry(message);
  if (language == Language::Korean) return entry.korean;
  if (entry.englishPlural.empty()) return entry.english;
  const MessageArg* n = Find(args, "n");
  // Here -1 is singular like 1; an n that is missing or given as text takes the plural.
  return n != nullptr && n->IsNumber() && std::llabs(n->Number()) == 1 ? entry.english : entry.englishPlural;
}

std::string Text(Language language, Msg message, std::initializer_list<MessageArg> args) {
  return Text(language, message, std::span<const MessageArg>(args.begin(), args.size()));
}

std::string Text(Language language, Msg message, std::span<const MessageArg> args) {
  const std::string_view form = Form(language, message, args);
  std::string out;
  out.reserve(form.size());
  std::size_t at = 0;
  while (at < form.size()) {
    const std::size_t open = form.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : form.find('}', open);
    // With no brace left, or one that is not closed, the rest is copied as it stands.
    if (close == std::string_view::npos) {
      out.append(form.substr(at));
      break;
    }
    out.append(form.substr(at, open - at));
    const MessageArg* arg = Find(args, form.substr(open + 1, close - open - 1));
    out.append(arg != nullptr ? std::string_view(arg->Value()) : form.substr(open, close - open + 1));
    at = close + 1;
  }
  return out;
}
