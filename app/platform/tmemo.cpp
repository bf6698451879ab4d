#include "tmemo.h"

#include <QTextCursor>
#include <QTextDocument>

#include "secret.h"
#include "windowcodepage.h"

namespace {

constexpr char16_t kLineBreak[] = u"\r\n";

std::string_view UpToNul(const std::string& s) {
  const std::size_t nul = s.find('\0');
  return std::string_view(s).substr(0, nul);
}

}  // namespace

TMemo::TMemo(QWidget* parent) : FoldedTextEdit(parent), Lines(new TStrings(*this)) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

TMemo::~TMemo() { delete Lines; }

// A block's own text is read, not toPlainText of the document, which would turn
// no-break spaces into spaces.
QString TMemo::JoinedText() const { return Span(0, document()->characterCount() - 1, kLineBreak); }

std::string TMemo::Text() const {
  QString text = JoinedText();
  WipeOnExit wipe(text);
  return windowcodepage::ToBytes(text);
}

void TMemo::SetText(const std::string& text) {
  const QString shown = windowcodepage::FromBytes(UpToNul(text));
  if (shown == JoinedText()) return;
  setPlainText(shown);
}

void TMemo::CheckText() const {
  std::string bytes = Text();
  Wipe(bytes);
}

std::size_t TStrings::Count() const {
  return static_cast<std::size_t>(memo_.LineCount() - (memo_.LastLineEmpty() ? 1 : 0));
}

std::string TStrings::Strings(std::size_t index) const {
  QString line = index < Count() ? memo_.Line(static_cast<int>(index)) : QString();
  WipeOnExit wipe(line);
  return windowcodepage::ToBytes(line);
}

void TStrings::Add(const std::string& s) {
  const std::string_view kept = UpToNul(s);
  const bool cut = kept.size() < s.size();
  const QString line = windowcodepage::FromBytes(kept);

  QTextCursor cursor(memo_.document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  if (memo_.LastLineEmpty())  // fill it
    memo_.InsertFolded(cursor, cut ? line : line + u'\n');
  else
    memo_.InsertFolded(cursor, u'\n' + line);
  cursor.endEditBlock();
}
