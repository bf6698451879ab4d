/*
 * Sits between Qt's accessibility layer and a folded editor and converts offsets in both
 * directions: JoinedOffset on the way out, DocumentPosition, mostly by way of Cursor, on the way
 * in. Install registers a factory for such editors and an update handler, Translate, which
 * replaces caret, selection and text events with converted ones. Ranges are read with Span, so
 * folds vanish and line breaks come out as newlines. Edits go through the editor's own functions,
 * which keep long lines folded.
 */
#include "app/foldededitor/foldedaccessible.h"

#include <algorithm>

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/foldededitor/foldedtext.h"

namespace {

// The editor is recognised by its type, not by the class name Qt passes; null for other objects
// lets Qt go on to its other factories.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  auto* edit = qobject_cast<FoldedTextEdit*>(object);
  return edit ? new FoldedAccessible(edit) : nullptr;
}

// A plain string as a text interface: only what the base class's boundary searches
// read of it (the text and its length) means anything.
class PlainText : public QAccessibleTextInterface {
 public:
  explicit PlainText(const QString& text) : text_(text) {}
  QString text(int start, int end) const override { return text_.mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(text_.size()); }
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = *end = 0;
    return {};
  }

 private:
  // A reference, so the string must outlive this object; Boundary keeps both as locals of one
  // scope.
  const QString& text_;
};

// The handler that was in place before Translate, set once by Install; null sends Forward through
// Qt itself.
QAccessible::UpdateHandler previousHandler = nullptr;

// Hands event on to whoever would have had it without Translate.
void Forward(QAccessibleEvent* event) {
  if (previousHandler) {
    previousHandler(event);
    return;
  }
  // Without a handler before this one the event goes to the platform's bridge, which
  // only QAccessible itself reaches: it is sent again with this handler taken out.
  QAccessible::installUpdateHandler(nullptr);
  // Translate must be out during this call: otherwise the event would come straight back to it, be
  // converted again and recurse without end.
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&FoldedAccessible::Translate);
}

// What an event says went in at document position from (folds counted as characters),
// read back from the box with its folds joined; the end is kept within the text.
QString InsertedText(const FoldedTextEdit& edit, int from, const QString& inserted) {
  // Only the length of Qt's inserted text is used, as a distance in document positions. The
  // document counts one character more than it holds, for the end of its last block: "abc" counts
  // 4, so the end stops at 3.
  const int to = std::min(from + static_cast<int>(inserted.size()), edit.document()->characterCount() - 1);
  return edit.Span(from, to, u"\n");
}

}  // namespace

// A converted event is built on the stack and handed on in place of the original, which stays
// unchanged. With one fold before the caret, document position 100 goes out as 99.
void FoldedAccessible::Translate(QAccessibleEvent* event) {
  auto* edit = qobject_cast<FoldedTextEdit*>(event->object());
  if (!edit) {
    Forward(event);
    return;
  }
  switch (event->type()) {
    case QAccessible::TextCaretMoved: {
      QAccessibleTextCursorEvent moved(edit, edit->JoinedOffset(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition()));
      Forward(&moved);
      return;
    }
    case QAccessible::TextSelectionChanged: {
      const auto* selected = static_cast<QAccessibleTextSelectionEvent*>(event);
      QAccessibleTextSelectionEvent joined(edit, edit->JoinedOffset(selected->selectionStart()),
                                           edit->JoinedOffset(selected->selectionEnd()));
      // The constructor puts the cursor at the end of the selection, but in one made backwards it
      // stands at the start, so its real place is set here.
      joined.setCursorPosition(edit->JoinedOffset(selected->cursorPosition()));
      Forward(&joined);
      return;
    }
    case QAccessible::TextInserted: {
      const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
      const int from = inserted->changePosition();
      QAccessibleTextInsertEvent joined(edit, edit->JoinedOffset(from), InsertedText(*edit, from, inserted->textInserted()));
      Forward(&joined);
      return;
    }
    case QAccessible::TextRemoved: {
      // What was removed is gone; like Qt, the event tells only where and how much.
      const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
      QAccessibleTextRemoveEvent joined(edit, edit->JoinedOffset(removed->changePosition()), removed->textRemoved());
      Forward(&joined);
      return;
    }
    case QAccessible::TextUpdated: {
      const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
      const int from = updated->changePosition();
      QAccessibleTextUpdateEvent joined(edit, edit->JoinedOffset(from), updated->textRemoved(),
                                        InsertedText(*edit, from, updated->textInserted()));
      Forward(&joined);
      return;
    }
    default:
      Forward(event);
  }
}

FoldedAccessible::FoldedAccessible(FoldedTextEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

void FoldedAccessible::Install() {
  // A local static is initialised on the first call only, however many editors are made. A second
  // run would get Translate back as the previous handler, and Forward would then call it
  // endlessly.
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    previousHandler = QAccessible::installUpdateHandler(&Translate);
    return true;
  }();
  (void)installed;
}

// The cast relies on the constructor, which takes nothing but a FoldedTextEdit.
FoldedTextEdit* FoldedAccessible::Edit() const { return static_cast<FoldedTextEdit*>(widget()); }

// Each base class has its own address inside the object, and the caller casts the void pointer
// straight back to the interface it asked for, so the pointer must be converted to that interface
// first.
void* FoldedAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State FoldedAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiLine = true;
  state.selectableText = true;
  if (Edit()->isReadOnly()) state.readOnly = true;
  else state.editable = true;
  return state;
}

QString FoldedAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Value) return Edit()->toPlainText();
  return QAccessibleWidget::text(type);
}

void FoldedAccessible::setText(QAccessible::Text type, const QString& text) {
  if (type != QAccessible::Value) {
    QAccessibleWidget::setText(type, text);
    return;
  }
  // A read-only box ignores the request silently, as replaceText does. The editor's setPlainText
  // folds long lines and starts a new undo history, so unlike replaceText this cannot be undone.
  if (!Edit()->isReadOnly()) Edit()->setPlainText(text);
}

// Offsets are clamped to the text: with 10 characters, -3 becomes 0 and 50 becomes 10. start
// becomes the anchor and end the position, so a start beyond end selects backwards; text()
// therefore reads from selectionStart to selectionEnd. An offset at a fold lands at the start of
// the later piece.
QTextCursor FoldedAccessible::Cursor(int start, int end) const {
  const int count = characterCount();
  QTextCursor cursor(Edit()->document());
  cursor.setPosition(Edit()->DocumentPosition(std::clamp(start, 0, count)));
  if (end != start) cursor.setPosition(Edit()->DocumentPosition(std::clamp(end, 0, count)), QTextCursor::KeepAnchor);
  return cursor;
}

void FoldedAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  const QTextCursor cursor = Edit()->textCursor();
  // The editor has one selection, index 0; any other index, or no selection, leaves both offsets
  // at 0.
  if (selectionIndex != 0 || !cursor.hasSelection()) return;
  *startOffset = Edit()->JoinedOffset(cursor.selectionStart());
  *endOffset = Edit()->JoinedOffset(cursor.selectionEnd());
}

int FoldedAccessible::selectionCount() const { return Edit()->textCursor().hasSelection() ? 1 : 0; }

// With a single selection to hold, adding one replaces what was selected.
void FoldedAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void FoldedAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex != 0) return;
  QTextCursor cursor = Edit()->textCursor();
  // The anchor moves to the caret, which stays where it is. textCursor() gives a copy, so the
  // change takes effect only when it is set back.
  cursor.clearSelection();
  Edit()->setTextCursor(cursor);
}

void FoldedAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex == 0) Edit()->setTextCursor(Cursor(startOffset, endOffset));
}

int FoldedAccessible::cursorPosition() const { return Edit()->JoinedOffset(Edit()->textCursor().position()); }

void FoldedAccessible::setCursorPosition(int position) { Edit()->setTextCursor(Cursor(position, position)); }

QString FoldedAccessible::text(int startOffset, int endOffset) const {
  const QTextCursor range = Cursor(startOffset, endOffset);
  return Edit()->Span(range.selectionStart(), range.selectionEnd(), u"\n");
}

QString FoldedAccessible::Boundary(int which, int offset, QAccessible::TextBoundaryType type, int* startOffset,
                                   int* endOffset) const {
  *startOffset = *endOffset = -1;
  if (offset == -2) offset = cursorPosition();  // the caret, as assistive technology may ask
  // The end itself is allowed, since the caret can stand after the last character. Beyond it the
  // offsets stay -1 and the text empty.
  if (offset < 0 || offset > characterCount()) return {};
  // The line of offset with the lines before and after it is all a search for the
  // line, word or character at, before or after offset needs.
  FoldedTextEdit& edit = *Edit();
  const int line = edit.LineOfBlock(edit.document()->findBlock(edit.DocumentPosition(offset)).blockNumber());
  const int first = std::max(0, line - 1), last = std::min(edit.LineCount() - 1, line + 1);
  const int start = edit.JoinedOffset(edit.document()->findBlockByNumber(edit.FirstBlockOfLine(first)).position());
  QString lines;
  for (int i = first; i <= last; ++i) lines += (i > first ? QStringLiteral("\n") : QString()) + edit.Line(i);
  // If more lines follow, the window's last line needs its break too; without it that line would
  // look like the end of the text.
  if (last < edit.LineCount() - 1) lines += u'\n';

  const PlainText near(lines);
  QString found = which < 0 ? near.textBeforeOffset(offset - start, type, startOffset, endOffset)
                  : which > 0 ? near.textAfterOffset(offset - start, type, startOffset, endOffset)
                              : near.textAtOffset(offset - start, type, startOffset, endOffset);
  // A negative offset means nothing was found and must not be shifted into a valid-looking one.
  if (*startOffset >= 0) *startOffset += start;
  if (*endOffset >= 0) *endOffset += start;
  return found;
}

QString FoldedAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const {
  // NoBoundary concerns the text as a whole, which a window of three lines cannot stand for, so
  // here and in the two functions below the base class answers from the full text.
  if (boundaryType == QAccessible::NoBoundary)
    return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
  return Boundary(-1, offset, boundaryType, startOffset, endOffset);
}

QString FoldedAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                          int* endOffset) const {
  if (boundaryType == QAccessible::NoBoundary)
    return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
  return Boundary(1, offset, boundaryType, startOffset, endOffset);
}

QString FoldedAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                       int* endOffset) const {
  if (boundaryType == QAccessible::NoBoundary)
    return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
  return Boundary(0, offset, boundaryType, startOffset, endOffset);
}

int FoldedAccessible::characterCount() const {
  // The end mark of the last block is left out, then every fold. A line in pieces of 50 and 10
  // characters counts 62 in the document: 61 without the mark, 60 without the fold.
  return Edit()->JoinedOffset(Edit()->document()->characterCount() - 1);
}

QRect FoldedAccessible::characterRect(int offset) const {
  FoldedTextEdit& edit = *Edit();
  QTextCursor cursor = Cursor(offset, offset);
  QRect rect = edit.cursorRect(cursor);
  // The cursor's rectangle is only the caret's; the character reaches to just before the next
  // caret place. Since an offset at a fold maps to the later piece, a block end here is the end of
  // a line, with no character to measure, and the caret's rectangle stands.
  if (!cursor.atBlockEnd()) {
    cursor.movePosition(QTextCursor::NextCharacter);
    rect.setRight(edit.cursorRect(cursor).left() - 1);
  }
  return QRect(edit.viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int FoldedAccessible::offsetAtPoint(const QPoint& point) const {
  FoldedTextEdit& edit = *Edit();
  const QPoint local = edit.viewport()->mapFromGlobal(point);
  // Checked first because cursorForPosition gives the nearest position even for a point outside.
  if (!edit.viewport()->rect().contains(local)) return -1;
  return edit.JoinedOffset(edit.cursorForPosition(local).position());
}

// Brings the start of the range into view without moving the caret. Without wrapping a
// block is one line, and the vertical scroll bar counts lines.
void FoldedAccessible::scrollToSubstring(int startIndex, int) {
  FoldedTextEdit& edit = *Edit();
  const QTextCursor cursor = Cursor(startIndex, startIndex);
  const QRect view = edit.viewport()->rect();
  const QRect at = edit.cursorRect(cursor);
  if (at.top() < view.top() || at.bottom() > view.bottom()) edit.verticalScrollBar()->setValue(cursor.blockNumber());
  // Scrolls sideways so that the start lands in the middle: with the bar at 0, a view 400 wide and
  // the start at 900, the bar goes to 700 and the start appears at 200.
  if (at.left() < view.left() || at.right() > view.right())
    edit.horizontalScrollBar()->setValue(edit.horizontalScrollBar()->value() + at.left() - view.width() / 2);
}

QString FoldedAccessible::attributes(int, int* startOffset, int* endOffset) const {
  // Plain text: one run without attributes.
  *startOffset = 0;
  *endOffset = characterCount();
  return {};
}

// Deleting is replacing with nothing, and inserting is replacing an empty range, so the read-only
// check and the folding are in replaceText alone.
void FoldedAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void FoldedAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void FoldedAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  FoldedTextEdit& edit = *Edit();
  if (edit.isReadOnly()) return;
  QTextCursor cursor = Cursor(startOffset, endOffset);
  // The outer edit block makes the removal and the insertion one undo step.
  cursor.beginEditBlock();
  // The removal comes first and leaves the cursor at the gap for the insertion. It also keeps the
  // first block's kind, a line's start or a continuation, which a plain removal could change.
  edit.RemoveSelected(cursor);
  edit.InsertFolded(cursor, text);  // folds what is long, the pieces joined by the removal included
  cursor.endEditBlock();
}
