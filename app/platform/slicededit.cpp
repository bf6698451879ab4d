#include "app/platform/slicededit.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QAbstractUndoItem>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocument>

#include "app/platform/secret.h"

namespace {

// What one slice inserts or removes at most: a millisecond or two of Qt's document
// work for short lines (a paragraph, its undo record and its layout entry each). Inside
// a long line the slices are longer, as many paragraphs of kFold characters, each of
// which costs Qt less than a short line's paragraph.
constexpr qsizetype kSliceCharacters = 1 << 14;
constexpr qsizetype kLongLineSlice = 512 * FoldedTextEdit::kFold;
constexpr int kSliceBlocks = 2048;

}  // namespace

// Shared with the markers, which stay in the document's undo history after the edit
// is gone: they act only while this edit is being taken back.
struct SlicedEdit::Rollback {
  RunningCommand* command = nullptr;
  bool running = false;
};

class SlicedEdit::Marker : public QAbstractUndoItem {
 public:
  explicit Marker(std::weak_ptr<Rollback> rollback) : rollback_(std::move(rollback)) {}
  void undo() override {
    if (const std::shared_ptr<Rollback> rollback = rollback_.lock(); rollback && rollback->running)
      rollback->command->KeepAnswering();
  }
  void redo() override {}

 private:
  std::weak_ptr<Rollback> rollback_;
};

BoxView BoxView::Of(const FoldedTextEdit& box) {
  return {box.textCursor().anchor(), box.textCursor().position(), box.horizontalScrollBar()->value(),
          box.verticalScrollBar()->value()};
}

void BoxView::Restore(FoldedTextEdit& box) const {
  QTextCursor caret = box.textCursor();
  caret.setPosition(anchor);
  caret.setPosition(position, QTextCursor::KeepAnchor);
  box.setTextCursor(caret);
  box.horizontalScrollBar()->setValue(horizontal);
  box.verticalScrollBar()->setValue(vertical);
}

SlicedEdit::SlicedEdit(FoldedTextEdit& box, RunningCommand& command)
    : box_(box), command_(command), cursor_(box.document()), rollback_(std::make_shared<Rollback>()) {
  rollback_->command = &command;
}

SlicedEdit::~SlicedEdit() {
  if (started_ && !finished_ && !command_.Closing()) TakeBack();
  ResumeScrollRange();
}

void SlicedEdit::Finish() {
  finished_ = true;
  ResumeScrollRange();
}

void SlicedEdit::ResumeScrollRange() {
  if (!deferred_) return;
  deferred_ = false;
  box_.setCenterOnScroll(centerOnScroll_);
}

void SlicedEdit::BeginSlice() {
  if (!started_) {
    before_ = BoxView::Of(box_);
    // A box that does not center sizes its scroll range by laying out the last screen
    // of the text, after every slice; a slice that ends the text anew leaves those
    // layouts (over a kilobyte a paragraph) with their paragraphs. A centering box
    // counts lines instead: the range is sized for real once, when the edit is through.
    centerOnScroll_ = box_.centerOnScroll();
    box_.setCenterOnScroll(true);
    deferred_ = true;
    cursor_.beginEditBlock();
    started_ = true;
  } else {
    cursor_.joinPreviousEditBlock();
  }
  box_.document()->appendUndoItem(new Marker(rollback_));
}

void SlicedEdit::RemoveBefore(int end) {
  QTextDocument* doc = box_.document();
  while (end > 0) {
    command_.Step(0, 0);
    // Whole paragraphs from the start: the first block keeps its kind, a line's start.
    const QTextBlock last = doc->findBlockByNumber(kSliceBlocks);
    const int to = last.isValid() ? std::min(end, last.position()) : end;
    BeginSlice();
    cursor_.setPosition(0);
    cursor_.setPosition(to, QTextCursor::KeepAnchor);
    box_.RemoveSelected(cursor_);
    cursor_.endEditBlock();
    end -= to;
  }
}

// One undo of the whole step, which passes a marker every slice and lets the event
// loop run there; the box does not paint a document that is half taken back. The redo
// step it leaves is dropped: the box's history is as it was before the first slice.
void SlicedEdit::TakeBack() noexcept {
  QTextDocument* doc = box_.document();
  box_.viewport()->setUpdatesEnabled(false);
  rollback_->running = true;
  doc->undo();
  rollback_->running = false;
  doc->clearUndoRedoStacks(QTextDocument::RedoStack);
  box_.viewport()->setUpdatesEnabled(true);
  before_.Restore(box_);
}

namespace {

class AppendedStep : public QAbstractUndoItem {
 public:
  // append is run by the first redo, while AppendAsOneStep runs; it is gone after.
  AppendedStep(FoldedTextEdit& box, std::weak_ptr<std::function<void()>> append)
      : box_(&box), from_(box.document()->characterCount() - 1), append_(std::move(append)) {}
  ~AppendedStep() override { Wipe(removed_); }

  void undo() override {
    if (!box_) return;
    QTextDocument* doc = box_->document();
    const int to = doc->characterCount() - 1;
    if (to <= from_) return;
    removed_ = box_->Span(from_, to, u"\n");
    QTextCursor cursor(doc);
    cursor.setPosition(from_);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    box_->RemoveSelected(cursor);
  }
  void redo() override {
    if (const std::shared_ptr<std::function<void()>> append = append_.lock(); append && *append) {
      const std::function<void()> run = std::move(*append);
      *append = nullptr;
      run();
      return;
    }
    if (!box_ || removed_.isEmpty()) return;
    QTextCursor cursor(box_->document());
    cursor.movePosition(QTextCursor::End);
    box_->InsertFolded(cursor, removed_);
    Wipe(removed_);
  }

 private:
  QPointer<FoldedTextEdit> box_;
  const int from_;  // where the appended text starts
  std::weak_ptr<std::function<void()>> append_;
  QString removed_;  // the appended text, while it is undone
};

}  // namespace

void AppendAsOneStep(FoldedTextEdit& box, RunningCommand& command, std::vector<QString>& pieces,
                     const std::function<void(QString&)>& done) {
  // Nothing to append makes no undo step, as an edit that inserts nothing makes none.
  if (std::all_of(pieces.begin(), pieces.end(), [](const QString& piece) { return piece.isEmpty(); })) return;
  QTextDocument* doc = box.document();
  const BoxView before = BoxView::Of(box);
  std::exception_ptr stopped;
  // Runs inside Qt's redo, which must not be left by an exception.
  const auto append = std::make_shared<std::function<void()>>([&] {
    try {
      QTextCursor cursor(doc);
      for (QString& piece : pieces) {
        bool inLine = false;  // the slice before ended inside a line
        for (qsizetype from = 0; from < piece.size();) {
          command.Step(static_cast<std::size_t>(from), static_cast<std::size_t>(piece.size()));
          const qsizetype end =
              FoldedTextEdit::SliceEnd(piece, from, inLine ? kLongLineSlice : kSliceCharacters);
          cursor.movePosition(QTextCursor::End);
          QString slice = piece.sliced(from, end - from);
          WipeOnExit wipe(slice);
          box.InsertFolded(cursor, slice, inLine);
          inLine = FoldedTextEdit::EndsInLine(slice);
          from = end;
        }
        done(piece);
      }
    } catch (...) {
      stopped = std::current_exception();
    }
  });
  // The item goes in as a step of its own, is undone before anything is in, and its
  // redo appends: Qt records nothing while it runs an undo item.
  doc->appendUndoItem(new AppendedStep(box, append));
  doc->undo();
  box.viewport()->setUpdatesEnabled(false);  // the box does not paint a document mid-edit
  doc->redo();
  // A document without undo drops the item at once: the append is then an edit it
  // does not record anyway.
  if (*append) std::exchange(*append, nullptr)();
  box.viewport()->setUpdatesEnabled(true);
  if (!stopped) return;
  if (!command.Closing()) {
    doc->undo();
    doc->clearUndoRedoStacks(QTextDocument::RedoStack);
    before.Restore(box);
  }
  std::rethrow_exception(stopped);
}
