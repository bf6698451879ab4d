#include "app/platform/tmemo.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "crypto/exception.h"
#include "app/widgets/longcommand.h"
#include "app/platform/secret.h"
#include "app/platform/windowcodepage.h"

namespace {

constexpr char16_t kLineBreak[] = u"\r\n";
// A box holding more characters than this gives its memory back when replaced.
constexpr int kLargeText = 1 << 20;

std::string_view UpToNul(const std::string& s) {
  const std::size_t nul = s.find('\0');
  return std::string_view(s).substr(0, nul);
}

// Appends to piece what Lines.Add(s) inserts at the end of a text whose last line is
// empty (lastEmpty) or not, and returns whether the last line is empty afterwards. A
// NUL ends s, and then no line break follows it.
bool AppendAdded(QString& piece, bool lastEmpty, const std::string& s) {
  const std::string_view kept = UpToNul(s);
  const bool cut = kept.size() < s.size();
  QString line = windowcodepage::FromBytes(kept);
  WipeOnExit wipe(line);
  if (lastEmpty) {  // fill it
    piece += line;
    if (!cut) piece += u'\n';
    return !cut || line.isEmpty();
  }
  piece += u'\n';
  piece += line;
  return line.isEmpty();
}

void InsertAtEnd(TMemo& memo, const QString& piece) {
  if (piece.isEmpty()) return;
  QTextCursor cursor(memo.document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  memo.InsertFolded(cursor, piece);
  cursor.endEditBlock();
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
  const bool large = document()->characterCount() > kLargeText;
  setPlainText(shown);
  if (large) ReleaseFreedMemory();
}

void TMemo::ShowStart() {
  horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
  verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void TMemo::ShowLine(int block) {
  horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
  const QTextBlock line = document()->findBlockByNumber(block);
  if (!line.isValid()) return;
  const QRectF at = blockBoundingGeometry(line).translated(contentOffset());
  if (at.top() >= 0 && at.bottom() <= viewport()->height()) return;
  // Without wrapping the vertical bar counts blocks: the line goes to the top, with as
  // many of the lines after it as fit.
  verticalScrollBar()->setValue(block);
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
  QString piece;
  WipeOnExit wipe(piece);
  AppendAdded(piece, memo_.LastLineEmpty(), s);
  InsertAtEnd(memo_, piece);
}

TStringsSnapshot::TStringsSnapshot(const TMemo& memo) : text_(memo.Span(0, memo.document()->characterCount() - 1, u"\n")) {
  // Raises what reading the lines one by one would raise, before anything is read.
  std::string bytes = windowcodepage::ToBytes(text_);
  Wipe(bytes);
  starts_.push_back(0);
  for (qsizetype at = text_.indexOf(u'\n'); at >= 0; at = text_.indexOf(u'\n', at + 1)) starts_.push_back(at + 1);
  // The empty rest after a final break is no line; any other last line is.
  if (starts_.back() < text_.size()) {
    text_ += u'\n';
    starts_.push_back(text_.size());
  }
}

TStringsSnapshot::~TStringsSnapshot() { Wipe(text_); }

void TStringsSnapshot::Release() {
  Wipe(text_);
  starts_ = std::vector<qsizetype>{0};  // a new vector: assigning would keep the capacity
}

std::string TStringsSnapshot::Get(std::size_t index) const {
  if (command_) command_->Step(index, Count());
  if (index >= Count()) return {};
  QString line = text_.sliced(starts_[index], starts_[index + 1] - starts_[index] - 1);
  WipeOnExit wipe(line);
  return windowcodepage::ToBytes(line);
}

void TStringsSnapshot::Add(const std::string&) { throw Exception("A snapshot of a box is only read"); }

// A last line that is empty is filled by the first Add; any other gets a break first.
TStringsAppend::TStringsAppend(TMemo& memo)
    : memo_(memo),
      lastLineEmpty_(memo.LastLineEmpty()),
      firstBlock_(memo.document()->blockCount() - (lastLineEmpty_ ? 1 : 0)) {}

TStringsAppend::~TStringsAppend() { Wipe(pending_); }

std::size_t TStringsAppend::Count() const { return memo_.Lines->Count(); }

std::string TStringsAppend::Get(std::size_t index) const { return memo_.Lines->Strings(index); }

void TStringsAppend::Add(const std::string& s) { lastLineEmpty_ = AppendAdded(pending_, lastLineEmpty_, s); }

void TStringsAppend::Commit() {
  pending_.squeeze();  // the spare room of its growth, given back before the box grows
  InsertAtEnd(memo_, pending_);
  Wipe(pending_);
}
