/*
 * Passes lines through unchanged while tallying damage or checking text, and wraps report phrases
 * for the status line.
 */
#include "app/commandstatus.h"

std::string DamageCountedLines::Get(std::size_t index) const {
  std::string line = source_.Get(index);
  damage_.Update(line);
  return line;
}

Said SaidOf(const Phrase& phrase) {
  if (!phrase) return {};
  // phrase is captured by value, so the result can outlive the argument.
  return [phrase](Language language) { return QString::fromStdString(phrase(language)); };
}

QList<Said> SaidOf(const std::vector<Phrase>& phrases) {
  QList<Said> out;
  for (const Phrase& phrase : phrases) out << SaidOf(phrase);
  return out;
}

CheckedLines::CheckedLines(LineSink& target, const std::string& codePage, std::uint64_t firstLine)
    : target_(target), check_(codePage, TextCheck::Shape::OneLine), codePage_(codePage), firstLine_(firstLine) {}

void CheckedLines::Add(const std::string& line) {
  // Only the first fault is weighed, with checked_ still excluding this line; a faulty line
  // reaches target_ too.
  const bool wasOk = check_.Ok();
  if (!check_.CheckLine(firstLine_ + added_, line) && wasOk)
    later_ = WeighLaterFault(check_.Result(), codePage_, line, checked_, true);
  checked_ += line.size();
  target_.Add(line);
  ++added_;
}

void KeptDecryption::Clear() {
  other.Clear();
  whole = false;
  from = 0;
}
