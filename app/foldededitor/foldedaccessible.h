// What assistive technology sees of a folded editor: one text whose lines are the
// joined lines, with offsets that count a line break once and a fold not at all, so a
// screen reader reads a long line as one line, never its pieces.
#pragma once

#include <QAccessibleWidget>

class FoldedTextEdit;

class FoldedAccessible : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface {
 public:
  explicit FoldedAccessible(FoldedTextEdit* edit);

  // Makes Qt ask this class for every folded editor, and puts Translate in front of
  // the update handler; called by each editor, works once.
  static void Install();
  // Qt's editor reports caret, selection and text changes at document positions, which
  // count every fold; this passes them on at offsets of the joined text.
  static void Translate(QAccessibleEvent* event);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text type) const override;
  void setText(QAccessible::Text type, const QString& text) override;

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  FoldedTextEdit* Edit() const;
  // A document cursor from offset start to offset end.
  QTextCursor Cursor(int start, int end) const;
  // Runs one of QAccessibleTextInterface's boundary searches (-1 before, 0 at, 1 after)
  // over the lines next to offset's, not over the whole text.
  QString Boundary(int which, int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const;
};
