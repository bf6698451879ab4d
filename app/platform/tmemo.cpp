#include "tmemo.h"

#include <QScrollBar>
#include <QTextBlock>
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

// The box's text with CR LF between its paragraphs. A block's own text is taken, not
// toPlainText, which would turn no-break spaces into spaces.
QString JoinedText(const QTextDocument& document) {
  QString text;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block != document.begin()) text += kLineBreak;
    text += block.text();
  }
  return text;
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent), Lines(new TStrings(*this)) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

TMemo::~TMemo() { delete Lines; }

std::string TMemo::Text() const {
  QString text = JoinedText(*document());
  WipeOnExit wipe(text);
  return windowcodepage::ToBytes(text);
}

void TMemo::SetText(const std::string& text) {
  const QString shown = windowcodepage::FromBytes(UpToNul(text));
  if (shown == JoinedText(*document())) return;
  setPlainText(shown);
}

void TMemo::CheckText() const {
  std::string bytes = Text();
  Wipe(bytes);
}

std::size_t TStrings::Count() const {
  const QTextDocument& document = *memo_.document();
  const std::size_t blocks = static_cast<std::size_t>(document.blockCount());
  return document.lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

std::string TStrings::Strings(std::size_t index) const {
  QString line = memo_.document()->findBlockByNumber(static_cast<int>(index)).text();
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
  if (cursor.block().length() <= 1)  // the last line is empty: fill it
    cursor.insertText(cut ? line : line + u'\n');
  else
    cursor.insertText(u'\n' + line);
  cursor.endEditBlock();
}
