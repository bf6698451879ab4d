#include "app/commandstatus.h"


std::string DamageCountedLines::Get(std::size_t index) const {
  std::string line = source_.Get(index);
  damage_.Update(line);
  return line;
}

Said SaidOf(const Phrase& phrase) {
  if (!phrase) return {};
  return [phrase](Language language) { return QString::fromStdString(phrase(language)); };
}

QList<Said> SaidOf(const std::vector<Phrase>& phrases) {
  QList<Said> out;
  for (const Phrase& phrase : phrases) out << SaidOf(phrase);
  return out;
}

CheckedLines::CheckedLines(LineSink& target, const std::string& codePage)
    : target_(target), check_(codePage, TextCheck::Shape::OneLine) {}

void CheckedLines::Add(const std::string& line) {
  check_.CheckLine(added_ + 1, line);
  target_.Add(line);
  ++added_;
}

void KeptDecryption::Clear() {
  other.Clear();
  whole = false;
  from = 0;
}
