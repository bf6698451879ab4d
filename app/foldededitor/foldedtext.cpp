#include "app/foldededitor/foldedtext.h"

#include <algorithm>
#include <deque>
#include <iterator>

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "app/foldededitor/foldedaccessible.h"
#include "app/platform/secret.h"

namespace {

// How many paragraphs a long read goes through between its progress reports.
constexpr int kProgressBlocks = 4096;

// The mark lives in the block format, not in the block's user state: Qt's undo and
// redo restore block formats, and a merge of two blocks keeps the first one's format,
// which is what a line needs. A split copies the format to the new block; the edit
// handlers below correct that.
constexpr int kContinuation = QTextFormat::UserProperty + 1;

QTextBlockFormat ContinuationFormat() {
  QTextBlockFormat format;
  format.setProperty(kContinuation, true);
  return format;
}

// What QTextCursor::insertText takes for a paragraph break (U+FDD0 and U+FDD1 mark
// frames in rich text; in plain text they break lines too).
bool IsBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == u'\uFDD0' || c == u'\uFDD1';
}

// Where a line may be cut near want without splitting a surrogate pair.
qsizetype CutAt(QStringView text, qsizetype want) {
  return text[want].isLowSurrogate() ? want - 1 : want;
}

bool HasLongLine(QStringView text) {
  qsizetype run = 0;
  for (QChar c : text) {
    run = IsBreak(c) ? 0 : run + 1;
    if (run > FoldedTextEdit::kFold) return true;
  }
  return false;
}

// text for one insertText: its lines cut into pieces of at most kFold characters,
// pieces and lines separated alike, and the kind of every separator noted in breaks
// (true for a line break).
QString Folded(QStringView text, std::vector<bool>& breaks) {
  QString folded;
  folded.reserve(text.size() + text.size() / FoldedTextEdit::kFold + 1);
  for (qsizetype start = 0;;) {
    qsizetype end = start;
    while (end < text.size() && !IsBreak(text[end])) ++end;
    for (qsizetype piece = start; piece < end;) {
      if (piece > start) {
        folded += QChar::ParagraphSeparator;
        breaks.push_back(false);
      }
      const qsizetype next = end - piece > FoldedTextEdit::kFold ? CutAt(text, piece + FoldedTextEdit::kFold) : end;
      folded += text.sliced(piece, next - piece);
      piece = next;
    }
    if (end == text.size()) break;
    if (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
    folded += QChar::ParagraphSeparator;
    breaks.push_back(true);
    start = end + 1;
  }
  return folded;
}

// Cuts block into pieces of kFold characters if it is longer than kRefold; returns the
// number of blocks added after it.
int Refold(QTextCursor& cursor, const QTextBlock& block) {
  const QString text = block.text();
  if (text.size() <= FoldedTextEdit::kRefold) return 0;
  const int start = block.position();
  int added = 0;
  for (qsizetype cut = 0; text.size() - cut > FoldedTextEdit::kFold;) {
    cut = CutAt(text, cut + FoldedTextEdit::kFold);
    cursor.setPosition(start + static_cast<int>(cut) + added);
    cursor.insertBlock(ContinuationFormat());
    ++added;
  }
  return added;
}

}  // namespace

FoldedTextEdit::FoldedTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
  FoldedAccessible::Install();
  connect(document(), &QTextDocument::contentsChange, this, [this] {
    indexValid_ = false;
    ++changes_;
  });
}

bool FoldedTextEdit::IsContinuation(const QTextBlock& block) {
  return block.isValid() && block.previous().isValid() && block.blockFormat().boolProperty(kContinuation);
}

void FoldedTextEdit::setPlainText(const QString& text) {
  const bool folds = HasLongLine(text);
  QPlainTextEdit::setPlainText(folds ? QString() : text);
  if (!folds) return;
  // As QPlainTextEdit does it: a new text starts a new undo history, caret at the start.
  QTextDocument* doc = document();
  doc->setUndoRedoEnabled(false);
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  InsertFolded(cursor, text);
  cursor.endEditBlock();
  doc->setUndoRedoEnabled(true);
  moveCursor(QTextCursor::Start);
}

QString FoldedTextEdit::Span(int from, int to, QStringView lineBreak,
                             const std::function<void(int, int)>& progress) const {
  QString text;
  text.reserve(std::max(0, to - from));
  // Most of the text is read from one copy of the document's, whose indices are its
  // positions: a block's text() is a copy of its own, which for many short lines costs
  // more than the reading itself.
  QString whole = to - from > document()->characterCount() / 2 ? document()->toRawText() : QString();
  WipeOnExit wipeWhole(whole);
  QTextBlock block = document()->findBlock(from);
  // Positions are counted along, not asked of every block: asking costs a tree walk.
  for (int start = block.position(), count = 0; block.isValid() && start <= to; ++count) {
    if (progress && count % kProgressBlocks == 0) {
      try {
        progress(start - from, to - from);
      } catch (...) {
        Wipe(text);  // the box's text read so far
        throw;
      }
    }
    const int end = start + block.length() - 1;  // the break after the block not counted
    const int first = std::max(from, start), last = std::min(to, end);
    if (last > first)
      text += whole.isNull() ? QStringView(block.text()).mid(first - start, last - first)
                             : QStringView(whole).sliced(first, last - first);
    start += block.length();
    block = block.next();
    if (block.isValid() && start <= to && !IsContinuation(block)) text += lineBreak;
  }
  return text;
}

bool FoldedTextEdit::Holds(QStringView text, QStringView lineBreak,
                           const std::function<void(int, int)>& progress) const {
  const int total = document()->characterCount() - 1;
  qsizetype at = 0;  // how much of text the blocks so far matched
  int count = 0, start = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next(), ++count) {
    if (progress && count % kProgressBlocks == 0) progress(start, total);
    if (count > 0 && !IsContinuation(block)) {
      if (!text.sliced(at).startsWith(lineBreak)) return false;
      at += lineBreak.size();
    }
    QString piece = block.text();
    WipeOnExit wipe(piece);
    if (!text.sliced(at).startsWith(piece)) return false;
    at += piece.size();
    start += block.length();
  }
  return at == text.size();
}

void FoldedTextEdit::InsertFolded(QTextCursor& cursor, const QString& text, bool newPiece) {
  madeOwnFolds_ = true;
  // The whole text goes in with one insertText, which is many times faster than a
  // piece at a time. A text without long lines (what the line commands append) goes in
  // as it is, without a folded copy: insertText breaks lines where IsBreak does.
  std::vector<bool> breaks;
  const bool folds = newPiece || HasLongLine(text);
  QString folded = folds ? Folded(text, breaks) : QString();
  if (newPiece) {
    folded.prepend(QChar::ParagraphSeparator);
    breaks.insert(breaks.begin(), false);
  }

  // insertText gives every block it makes the format of the block it starts in: that
  // block takes, for the moment, the format most new blocks need, and the others are
  // set one by one afterwards.
  const bool mostlyFolds = std::count(breaks.begin(), breaks.end(), false) > static_cast<std::ptrdiff_t>(breaks.size() / 2);
  cursor.beginEditBlock();
  const int firstNumber = cursor.blockNumber();
  const QTextBlockFormat own = cursor.blockFormat();
  cursor.setBlockFormat(mostlyFolds ? ContinuationFormat() : QTextBlockFormat());
  cursor.insertText(folds ? folded : text);
  QTextBlock block = document()->findBlockByNumber(firstNumber);
  QTextCursor marker(block);
  marker.setBlockFormat(own);
  for (bool lineBreak : breaks) {
    block = block.next();
    if (lineBreak != mostlyFolds) continue;
    marker.setPosition(block.position());
    marker.setBlockFormat(lineBreak ? QTextBlockFormat() : ContinuationFormat());
  }
  // What went in is short, but the first and the last block also hold text that was
  // there before, so either may now be long.
  Refold(marker, cursor.block());
  if (cursor.blockNumber() != firstNumber) Refold(marker, document()->findBlockByNumber(firstNumber));
  cursor.endEditBlock();
}

qsizetype FoldedTextEdit::SliceEnd(QStringView text, qsizetype from, qsizetype size) {
  const qsizetype limit = from + size;
  if (text.size() <= limit) return text.size();
  qsizetype lineStart = limit;
  while (lineStart > from && !IsBreak(text[lineStart - 1])) --lineStart;
  if (lineStart - from >= size / 2) return lineStart + (text[lineStart - 1] == u'\r' && text[lineStart] == u'\n');
  // A line that starts before from was cut at from (a slice starts a line or a piece),
  // so its pieces are counted from there, as Folded counts them.
  qsizetype cut = lineStart;
  while (cut + kFold < limit) cut = CutAt(text, cut + kFold);
  return cut;
}

bool FoldedTextEdit::EndsInLine(QStringView slice) { return !slice.isEmpty() && !IsBreak(slice.back()); }

// What Qt's own edits insert goes in at the caret, so the caret before and after
// bounds it. (The document's change signal does not: input methods mark whole blocks
// as changed while they compose.)
template <class Edit>
void FoldedTextEdit::Mended(Edit edit) {
  const int before = textCursor().selectionStart();
  const unsigned changes = changes_;
  madeOwnFolds_ = false;
  edit();
  // A key that only moved the caret (Down into the next piece) inserted nothing; a
  // paste was folded as it went in.
  if (changes_ == changes || madeOwnFolds_) return;
  const int after = textCursor().position();
  Mend(std::min(before, after), after);  // a deletion inserted nothing: from == to
}

// After an edit of Qt's own (typing, Enter, input method): every block that begins
// inside what was inserted was made by a typed line break, so it starts a line of its
// own; blocks made too long are cut again.
void FoldedTextEdit::Mend(int from, int to) {
  QTextDocument* doc = document();
  QTextCursor cursor(doc);
  bool editing = false;
  auto edit = [&] {
    if (!editing) cursor.joinPreviousEditBlock();
    editing = true;
  };
  int last = doc->findBlock(to).blockNumber();
  for (QTextBlock block = doc->findBlock(from); block.isValid() && block.blockNumber() <= last;) {
    if (block.position() > from && IsContinuation(block)) {
      edit();
      cursor.setPosition(block.position());
      cursor.setBlockFormat(QTextBlockFormat());
    }
    int added = 0;
    if (block.length() - 1 > kRefold) {
      edit();
      added = Refold(cursor, block);
      last += added;
    }
    block = doc->findBlockByNumber(block.blockNumber() + added + 1);
  }
  if (editing) cursor.endEditBlock();
}

void FoldedTextEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  if (MoveInLine(event)) return;
  // A fold is no character: keys that delete or step over one character skip it first,
  // so they reach the character beyond as in an unfolded line.
  QTextCursor cursor = textCursor();
  const bool forward = event->matches(QKeySequence::Delete) || event->matches(QKeySequence::MoveToNextChar) ||
                       event->matches(QKeySequence::SelectNextChar);
  const bool backward = (event->key() == Qt::Key_Backspace && !(event->modifiers() & Qt::ControlModifier)) ||
                        event->matches(QKeySequence::MoveToPreviousChar) ||
                        event->matches(QKeySequence::SelectPreviousChar);
  const bool selecting = event->matches(QKeySequence::SelectNextChar) || event->matches(QKeySequence::SelectPreviousChar);
  const bool deleting = event->key() == Qt::Key_Backspace || event->matches(QKeySequence::Delete);
  if (!(deleting && cursor.hasSelection()) && (forward || backward)) {
    const auto mode = selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    const int position = cursor.position();
    while (forward && cursor.atBlockEnd() && IsContinuation(cursor.block().next()))
      cursor.movePosition(QTextCursor::NextCharacter, mode);
    while (backward && cursor.atBlockStart() && IsContinuation(cursor.block()))
      cursor.movePosition(QTextCursor::PreviousCharacter, mode);
    if (cursor.position() != position) setTextCursor(cursor);
  }
  Mended([&] { QPlainTextEdit::keyPressEvent(event); });
}

void FoldedTextEdit::RemoveSelected(QTextCursor& cursor) {
  const bool continuation = IsContinuation(document()->findBlock(cursor.selectionStart()));
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  if (IsContinuation(cursor.block()) != continuation)
    cursor.setBlockFormat(continuation ? ContinuationFormat() : QTextBlockFormat());
  cursor.endEditBlock();
}

bool FoldedTextEdit::MoveInLine(QKeyEvent* event) {
  enum Move { kStart, kEnd, kWord };
  static const struct {
    QKeySequence::StandardKey key;
    Move move;
    bool forward, select, remove;
  } kKeys[] = {
      {QKeySequence::MoveToStartOfLine,   kStart, false, false, false},
      {QKeySequence::MoveToStartOfBlock,  kStart, false, false, false},
      {QKeySequence::SelectStartOfLine,   kStart, false, true,  false},
      {QKeySequence::SelectStartOfBlock,  kStart, false, true,  false},
      {QKeySequence::MoveToEndOfLine,     kEnd,   true,  false, false},
      {QKeySequence::MoveToEndOfBlock,    kEnd,   true,  false, false},
      {QKeySequence::SelectEndOfLine,     kEnd,   true,  true,  false},
      {QKeySequence::SelectEndOfBlock,    kEnd,   true,  true,  false},
      {QKeySequence::MoveToNextWord,      kWord,  true,  false, false},
      {QKeySequence::SelectNextWord,      kWord,  true,  true,  false},
      {QKeySequence::MoveToPreviousWord,  kWord,  false, false, false},
      {QKeySequence::SelectPreviousWord,  kWord,  false, true,  false},
      {QKeySequence::DeleteEndOfWord,     kWord,  true,  true,  true },
      {QKeySequence::DeleteStartOfWord,   kWord,  false, true,  true },
  };
  const auto* key = std::find_if(std::begin(kKeys), std::end(kKeys), [event](const auto& k) { return event->matches(k.key); });
  if (key == std::end(kKeys)) return false;
  QTextCursor cursor = textCursor();
  const QTextBlock block = cursor.block();
  // Qt's own keys are right in an unfolded line, and a word delete with a selection
  // deletes the selection (or, read-only, nothing).
  if ((key->remove && (cursor.hasSelection() || isReadOnly())) || (!IsContinuation(block) && !IsContinuation(block.next())))
    return false;

  int target = cursor.position();
  if (key->move == kWord) {
    target = WordMove(cursor.position(), key->forward);
    if (target == cursor.position()) return false;  // at the line's edge: on to the next line, as Qt does
  } else {
    QTextBlock edge = block;
    if (key->forward) {
      while (IsContinuation(edge.next())) edge = edge.next();
      target = edge.position() + edge.length() - 1;
    } else {
      while (IsContinuation(edge)) edge = edge.previous();
      target = edge.position();
    }
  }
  const auto mode = key->select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
  if (key->remove) {
    Mended([&] {
      cursor.setPosition(target, mode);
      RemoveSelected(cursor);
      setTextCursor(cursor);
    });
  } else {
    cursor.setPosition(target, mode);
    setTextCursor(cursor);
  }
  ensureCursorVisible();
  return true;
}

int FoldedTextEdit::WordMove(int position, bool forward) const {
  const QTextBlock here = document()->findBlock(position);
  // Qt's word rules run over the pieces around position, joined; the window doubles
  // until the move ends inside it or the line ends, so a long word costs a few passes,
  // not one per piece.
  for (int span = 1;; span *= 2) {
    std::deque<QTextBlock> pieces{here};
    for (int i = 0; i < span; ++i) {
      if (forward && IsContinuation(pieces.back().next())) pieces.push_back(pieces.back().next());
      else if (!forward && IsContinuation(pieces.front())) pieces.push_front(pieces.front().previous());
      else break;
    }
    const bool more = forward ? IsContinuation(pieces.back().next()) : IsContinuation(pieces.front());
    QString text;
    int offset = 0;
    for (const QTextBlock& piece : pieces) {
      if (piece == here) offset = static_cast<int>(text.size()) + position - here.position();
      text += piece.text();
    }
    QTextLayout layout(text);
    int moved = forward ? layout.nextCursorPosition(offset, QTextLayout::SkipWords)
                        : layout.previousCursorPosition(offset, QTextLayout::SkipWords);
    if (more && moved == (forward ? static_cast<int>(text.size()) : 0)) continue;
    for (const QTextBlock& piece : pieces) {
      const int length = piece.length() - 1;
      if (moved <= length) return piece.position() + moved;
      moved -= length;
    }
    return position;
  }
}

void FoldedTextEdit::inputMethodEvent(QInputMethodEvent* event) {
  Mended([&] { QPlainTextEdit::inputMethodEvent(event); });
}

void FoldedTextEdit::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly() || !source || !source->hasText()) return;
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  InsertFolded(cursor, source->text());
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
}

QMimeData* FoldedTextEdit::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  auto* mime = new QMimeData;
  mime->setText(Span(cursor.selectionStart(), cursor.selectionEnd(), u"\n"));
  return mime;
}

int FoldedTextEdit::LineCount() const {
  BuildIndex();
  return static_cast<int>(lineStarts_.size());
}

QString FoldedTextEdit::Line(int index) const {
  BuildIndex();
  if (index < 0 || index >= LineCount()) return {};
  QTextBlock block = document()->findBlockByNumber(lineStarts_[static_cast<std::size_t>(index)]);
  QString line = block.text();
  for (block = block.next(); IsContinuation(block); block = block.next()) line += block.text();
  return line;
}

bool FoldedTextEdit::LastLineEmpty() const {
  for (QTextBlock block = document()->lastBlock(); block.length() <= 1; block = block.previous())
    if (!IsContinuation(block)) return true;
  return false;
}

int FoldedTextEdit::LineOfBlock(int number) const {
  BuildIndex();
  return static_cast<int>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), number) - lineStarts_.begin()) - 1;
}

int FoldedTextEdit::FirstBlockOfLine(int line) const {
  BuildIndex();
  return lineStarts_.at(static_cast<std::size_t>(std::clamp(line, 0, LineCount() - 1)));
}

// Every block before number that continues a line is a fold, and a fold is the one
// document position the joined text does not have.
int FoldedTextEdit::JoinedOffset(int position) const {
  const int number = document()->findBlock(position).blockNumber();
  return position - (number - LineOfBlock(number));
}

int FoldedTextEdit::DocumentPosition(int offset) const {
  // The last block that starts at or before offset, found by halving.
  int low = 0, high = document()->blockCount() - 1;
  auto startOf = [this](int number) {
    return document()->findBlockByNumber(number).position() - (number - LineOfBlock(number));
  };
  while (low < high) {
    const int middle = low + (high - low + 1) / 2;
    if (startOf(middle) <= offset) low = middle;
    else high = middle - 1;
  }
  const QTextBlock block = document()->findBlockByNumber(low);
  return block.position() + std::clamp(offset - startOf(low), 0, block.length() - 1);
}

void FoldedTextEdit::BuildIndex() const {
  // The counts catch a change the index has not heard of yet: Qt's own handlers of a
  // change (its accessibility events among them) run before this editor's.
  const QTextDocument* doc = document();
  if (indexValid_ && indexBlocks_ == doc->blockCount() && indexCharacters_ == doc->characterCount()) return;
  indexBlocks_ = doc->blockCount();
  indexCharacters_ = doc->characterCount();
  lineStarts_.clear();
  int number = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next(), ++number)
    if (!IsContinuation(block)) lineStarts_.push_back(number);
  indexValid_ = true;
}

// A small chevron after a piece that the next one continues, so that a folded line
// does not pass for several.
void FoldedTextEdit::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  const QPointF offset = contentOffset();
  const int height = viewport()->height();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF box = blockBoundingGeometry(block).translated(offset);
    if (box.top() > height) break;
    if (!block.isVisible() || !IsContinuation(block.next()) || block.layout()->lineCount() == 0) continue;
    const QTextLine line = block.layout()->lineAt(block.layout()->lineCount() - 1);
    const qreal x = box.left() + line.naturalTextWidth() + 3;
    const qreal mid = box.top() + line.y() + line.height() / 2;
    const qreal h = std::max<qreal>(2, line.height() / 5);
    painter.drawLine(QPointF(x, mid - h), QPointF(x + h, mid));
    painter.drawLine(QPointF(x + h, mid), QPointF(x, mid + h));
  }
}
