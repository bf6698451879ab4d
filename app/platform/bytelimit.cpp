#include "app/platform/bytelimit.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QLineEdit>

#include "app/platform/secret.h"
#include "app/platform/windowcodepage.h"

namespace {

// i, or the start of the surrogate pair that i would cut in two.
qsizetype WholeCharacter(const QString& text, qsizetype i) {
  return i > 0 && i < text.size() && text[i - 1].isHighSurrogate() && text[i].isLowSurrogate() ? i - 1 : i;
}

}  // namespace

ByteLimit::ByteLimit(QLineEdit* edit, std::size_t maxBytes, Secret secret, const WindowCodePage& codePage)
    : QValidator(edit), maxBytes_(maxBytes), secret_(secret), codePage_(codePage) {
  edit->setValidator(this);
  connect(edit, &QLineEdit::textChanged, this, &ByteLimit::TextChanged);
}

ByteLimit::~ByteLimit() { Wipe(uncut_); }

QValidator::State ByteLimit::validate(QString& input, int& pos) const {
  // The edit lets go of the text it held before a cut once the change is through.
  if (uncut_.isDetached()) Wipe(uncut_);
  const qsizetype size = Measure(input);
  if (size < 0 || static_cast<std::size_t>(size) <= maxBytes_) return Acceptable;

  // The insertion ends at the caret, and what follows the caret was there before it,
  // so it fits. (A text set whole has the caret at its end.)
  qsizetype end = pos;
  QString rest = input.sliced(end);
  const qsizetype restSize = Measure(rest);
  Wipe(rest);
  if (restSize < 0 || static_cast<std::size_t>(restSize) > maxBytes_) end = input.size();

  // The text with what lies between keep and end left out.
  auto cutAt = [&](qsizetype keep) {
    QString cut;
    cut.reserve(keep + input.size() - end);  // one block, wiped whole
    cut.append(QStringView(input).first(keep)).append(QStringView(input).sliced(end));
    return cut;
  };
  auto fits = [&](qsizetype keep) {
    QString candidate = cutAt(keep);
    const qsizetype n = Measure(candidate);
    Wipe(candidate);
    return n >= 0 && static_cast<std::size_t>(n) <= maxBytes_;
  };
  // The longest start of the text up to the caret that fits with the rest: every
  // character takes a byte at least, so it is no longer than 2 * maxBytes UTF-16 units.
  qsizetype low = 0;  // fits: the rest alone
  qsizetype high = std::min(end, static_cast<qsizetype>(2 * maxBytes_));
  while (low < high) {
    const qsizetype middle = low + (high - low + 1) / 2;
    if (fits(WholeCharacter(input, middle)))
      low = middle;
    else
      high = middle - 1;
  }
  const qsizetype keep = WholeCharacter(input, low);

  Wipe(uncut_);
  QString cut = cutAt(keep);
  uncut_ = std::move(input);  // shares the edit's buffer, which is wiped once it is let go
  input = std::move(cut);
  pos = static_cast<int>(keep);
  cut_ = true;
  return Acceptable;
}

qsizetype ByteLimit::Measure(const QString& text) const {
  try {
    std::string bytes = codePage_.ToBytes(text, secret_);
    const auto size = static_cast<qsizetype>(bytes.size());
    Wipe(bytes);
    return size;
  } catch (...) {
    return -1;
  }
}

void ByteLimit::TextChanged() { emit Changed(std::exchange(cut_, false)); }
