// A plain-text editor that never holds a long line as one paragraph. Qt lays out and
// paints a paragraph whole, so a line of megabytes (what whole-text encryption writes)
// would freeze the box on every paint and keystroke. Here such a line is kept as
// several paragraphs of at most a thousand characters or so; every paragraph but the
// first of a line is marked as continuing the one before, and every read of the box
// joins them again. Caret, selection, undo and input methods stay Qt's.
//
// What every change must keep true (read this before changing the editor):
// 1. A block is a continuation exactly when its block format carries the continuation
//    property (the first block is never read as one, whatever it carries). It is the only
//    record of the folds: there is no other list of them to keep in step.
// 2. No block is longer than kRefold characters once an edit is through. Text put in
//    by this editor (setPlainText, InsertFolded, a paste) is folded as it goes in;
//    an edit of Qt's own (typing, Enter, an input method) is mended afterwards (Mend),
//    inside the same undo step, so one undo takes back the edit and its folds.
// 3. A block that an edit of Qt's own begins inside the inserted text was made by a
//    typed line break, so it is a line of its own, whatever format Qt copied into it.
// 4. Every read of the box (toPlainText, Span, Line, the accessible text) joins a
//    continuation to the block before it with nothing between; offsets seen from
//    outside (JoinedOffset, DocumentPosition) count a fold as no character.
// 5. lineStarts_ is a cache: it is trusted only while indexValid_ holds and the
//    document's block and character counts are those it was built from, since Qt's
//    own handlers of a change can ask for a line before this editor hears of it.
#pragma once

#include <functional>
#include <vector>

#include <QPlainTextEdit>
#include <QTextBlock>

class FoldedTextEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  // A line is loaded, pasted or typed in pieces of kFold characters; a piece that edits
  // make longer than kRefold is cut again, so typing rarely has to fold anything. Qt
  // shapes every visible piece whole, so the pieces are short enough for a box scrolled
  // to a new place to lay out within a frame, and long enough that a 13 MB line is no
  // more than 26,000 blocks (docs/PERFORMANCE.md has the measurements).
  static constexpr int kFold = 512;
  static constexpr int kRefold = 2 * kFold;

  explicit FoldedTextEdit(QWidget* parent = nullptr);

  // True when block continues the line of the block before it (no break between).
  static bool IsContinuation(const QTextBlock& block);

  // The whole text, lines separated by '\n'. These hide QPlainTextEdit's own, which
  // would show and read the folds as line breaks.
  QString toPlainText() const { return Span(0, document()->characterCount() - 1, u"\n"); }
  void setPlainText(const QString& text);

  // The text between two document positions with lineBreak between its lines. A long
  // text reports progress(done, total), in document positions, every few thousand
  // paragraphs; it may raise to stop the reading.
  QString Span(int from, int to, QStringView lineBreak, const std::function<void(int, int)>& progress = {}) const;
  // Whether the whole text, lines separated by lineBreak, is text. Read in place and
  // only as far as the first difference, with progress as for Span.
  bool Holds(QStringView text, QStringView lineBreak, const std::function<void(int, int)>& progress = {}) const;
  // Inserts text at cursor ('\n', '\r', CR LF or U+2029 break lines), folded; a text
  // without long lines goes in without a copy. With newPiece, text continues the line
  // at cursor in a piece of its own.
  void InsertFolded(QTextCursor& cursor, const QString& text, bool newPiece = false);
  // Where a slice of text that starts at from and holds at most size characters ends,
  // for a text inserted in slices: after a line break, or where folding the whole text
  // would cut its line. Each slice then folds as the whole would, the slice after a
  // cut inside a line inserted with newPiece.
  static qsizetype SliceEnd(QStringView text, qsizetype from, qsizetype size);
  // Whether slice ends inside a line, so the next one continues it.
  static bool EndsInLine(QStringView slice);

  // Removes cursor's selection. The block it starts in keeps its kind (a line of its own
  // or a continuation), whichever block's format Qt's merge keeps.
  void RemoveSelected(QTextCursor& cursor);

  // The lines of the text, the empty one after a final break included: never 0.
  int LineCount() const;
  QString Line(int index) const;
  // Whether the last line is empty (the box is empty or ends in a line break).
  bool LastLineEmpty() const;

  // Offsets in the joined text, where a line break counts one and a fold nothing (what
  // assistive technology sees), to and from positions in the document. An offset at a
  // fold maps to the start of the later piece.
  int JoinedOffset(int position) const;
  int DocumentPosition(int offset) const;
  // The line that block number belongs to, and the block number where a line starts.
  int LineOfBlock(int number) const;
  int FirstBlockOfLine(int line) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Runs a Qt edit and then mends the folds of what it touched, as part of the same
  // undo step.
  template <class Edit>
  void Mended(Edit edit);
  void Mend(int from, int to);
  void BuildIndex() const;
  // Home, End, word moves and word deletes across the pieces of a folded line; false
  // when the key is not one of them or Qt's own handling is right.
  bool MoveInLine(QKeyEvent* event);
  // Where a word move from position lands within its line, or position itself at the
  // line's edge.
  int WordMove(int position, bool forward) const;

  bool madeOwnFolds_ = false;
  unsigned changes_ = 0;  // contentsChange signals so far
  // First block number of every line; rebuilt after a change, when a line is asked for.
  mutable std::vector<int> lineStarts_;
  mutable bool indexValid_ = false;
  mutable int indexBlocks_ = 0, indexCharacters_ = 0;
};
