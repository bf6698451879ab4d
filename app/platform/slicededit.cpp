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

// A text put in place of the box's: undo and redo each swap the text shown with the one
// kept. The first redo is the replacement itself; until it is through, the step keeps
// nothing and swaps nothing.
class ReplacedStep : public QAbstractUndoItem {
 public:
  struct Kept {
    QString text;
    bool ready = false;
  };
  ReplacedStep(FoldedTextEdit& box, std::weak_ptr<std::function<void()>> replace, std::shared_ptr<Kept> kept)
      : box_(&box), replace_(std::move(replace)), kept_(std::move(kept)) {}
  ~ReplacedStep() override { Wipe(kept_->text); }

  // The text shown and the kept one change places, unrecorded when it runs in undo or redo.
  static void Swap(FoldedTextEdit& box, Kept& kept) {
    QTextDocument* doc = box.document();
    QString shown = box.Span(0, doc->characterCount() - 1, u"\n");
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    box.RemoveSelected(cursor);
    box.InsertFolded(cursor, kept.text);
    Wipe(kept.text);
    kept.text.swap(shown);
  }

  void undo() override { Swap(); }
  void redo() override {
    if (const std::shared_ptr<std::function<void()>> replace = replace_.lock(); replace && *replace) {
      const std::function<void()> run = std::move(*replace);
      *replace = nullptr;
      run();
      return;
    }
    Swap();
  }

 private:
  void Swap() {
    if (box_ && kept_->ready) Swap(*box_, *kept_);
  }

  QPointer<FoldedTextEdit> box_;
  std::weak_ptr<std::function<void()>> replace_;
  std::shared_ptr<Kept> kept_;
};

// The steps a box could redo, kept as the texts they lead to, so that a command that
// is cancelled can give them back: any new undo step (the command's own) drops Qt's.
// Read by redoing them all and undoing them again, which only a box with something to
// redo pays for; the caret and the scroll go back to where they were.
class RedoHistory {
 public:
  explicit RedoHistory(FoldedTextEdit& box) : box_(box) {
    QTextDocument* doc = box.document();
    if (!doc->isRedoAvailable()) return;
    const BoxView view = BoxView::Of(box);
    box.viewport()->setUpdatesEnabled(false);
    while (doc->isRedoAvailable()) {
      doc->redo();
      texts_.push_back(box.Span(0, doc->characterCount() - 1, u"\n"));
    }
    for (std::size_t i = 0; i < texts_.size(); ++i) doc->undo();
    box.viewport()->setUpdatesEnabled(true);
    view.Restore(box);
  }
  ~RedoHistory() {
    for (QString& text : texts_) Wipe(text);
  }

  // Puts the steps back as steps of whole texts, each redone and undone once: undo
  // records nothing while it runs a step of ours.
  void Restore() {
    if (texts_.empty()) return;
    QTextDocument* doc = box_.document();
    const BoxView view = BoxView::Of(box_);
    box_.viewport()->setUpdatesEnabled(false);
    for (QString& text : texts_) {
      auto kept = std::make_shared<ReplacedStep::Kept>();
      kept->text = std::exchange(text, QString());
      // The step's first redo shows its text; its undo, below, the one before.
      const auto show = std::make_shared<std::function<void()>>([this, kept] {
        kept->ready = true;
        ReplacedStep::Swap(box_, *kept);
      });
      doc->appendUndoItem(new ReplacedStep(box_, show, kept));
      doc->undo();
      doc->redo();
    }
    for (std::size_t i = 0; i < texts_.size(); ++i) doc->undo();
    texts_.clear();
    box_.viewport()->setUpdatesEnabled(true);
    view.Restore(box_);
  }

 private:
  FoldedTextEdit& box_;
  std::vector<QString> texts_;
};

}  // namespace

void AppendAsOneStep(FoldedTextEdit& box, RunningCommand& command, std::vector<QString>& pieces,
                     const std::function<void(QString&)>& done, int removeBefore) {
  // Nothing to append makes no undo step, as an edit that inserts nothing makes none.
  if (std::all_of(pieces.begin(), pieces.end(), [](const QString& piece) { return piece.isEmpty(); })) return;
  QTextDocument* doc = box.document();
  RedoHistory redoable(box);
  const BoxView before = BoxView::Of(box);
  std::exception_ptr stopped;
  const auto kept = std::make_shared<ReplacedStep::Kept>();
  int removed = 0;  // how much of the old text went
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
      if (removeBefore > 0) {
        kept->text = box.Span(0, removeBefore - 1, u"\n");
        for (int end = removeBefore; end > 0;) {
          command.Step(0, 0);
          // Whole paragraphs from the start, as SlicedEdit removes them.
          const QTextBlock last = doc->findBlockByNumber(kSliceBlocks);
          const int to = last.isValid() ? std::min(end, last.position()) : end;
          cursor.setPosition(0);
          cursor.setPosition(to, QTextCursor::KeepAnchor);
          box.RemoveSelected(cursor);
          end -= to;
          removed += to;
        }
        kept->ready = true;
      }
    } catch (...) {
      stopped = std::current_exception();
      // A replacement is taken back here, unrecorded: the box gets its old text back
      // whole when part of it went, or else loses what came in after it.
      if (removeBefore > 0 && !command.Closing()) {
        QTextCursor cursor(doc);
        if (removed > 0) {
          cursor.select(QTextCursor::Document);
          box.RemoveSelected(cursor);
          box.InsertFolded(cursor, kept->text);
          Wipe(kept->text);
        } else {
          cursor.setPosition(removeBefore - 1);
          cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
          box.RemoveSelected(cursor);
        }
      }
    }
  });
  // The item goes in as a step of its own, is undone before anything is in, and its
  // redo appends: Qt records nothing while it runs an undo item.
  if (removeBefore > 0) doc->appendUndoItem(new ReplacedStep(box, append, kept));
  else doc->appendUndoItem(new AppendedStep(box, append));
  doc->undo();
  box.viewport()->setUpdatesEnabled(false);  // the box does not paint a document mid-edit
  doc->redo();
  // A document without undo drops the item at once: the append is then an edit it
  // does not record anyway.
  if (*append) std::exchange(*append, nullptr)();
  box.viewport()->setUpdatesEnabled(true);
  if (!stopped) return;
  if (!command.Closing()) {
    doc->undo();  // the step goes; a replacement's swaps nothing, as it kept nothing
    doc->clearUndoRedoStacks(QTextDocument::RedoStack);
    redoable.Restore();
    before.Restore(box);
  }
  std::rethrow_exception(stopped);
}
