// Edits of a box too large to make in one go: they are made in slices, with a long
// command's Step between them, so the window answers and Cancel works throughout. Undo
// takes all the slices as one step. An edit that is not finished is taken back, with
// the box's text, undo history, caret and scroll position as they were before.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QStringView>
#include <QTextCursor>

#include "app/foldededitor/foldedtext.h"
#include "app/platform/runningcommand.h"

// Runs work(slice) on text a slice at a time (whole lines, or pieces of a long line
// that split no character: FoldedTextEdit::SliceEnd), with the command's steps between.
template <class Work>
void InSlices(QStringView text, RunningCommand& command, Work work) {
  constexpr qsizetype kSlice = 1 << 18;
  for (qsizetype from = 0; from < text.size();) {
    command.Step(static_cast<std::size_t>(from), static_cast<std::size_t>(text.size()));
    const qsizetype end = FoldedTextEdit::SliceEnd(text, from, kSlice);
    work(text.sliced(from, end - from));
    from = end;
  }
}

// Where a box's caret and scroll stand, to be put back when an edit is taken back: a
// removal moves the caret, and undo does not move it back.
struct BoxView {
  static BoxView Of(const FoldedTextEdit& box);
  // The caret goes first, as setting it may scroll.
  void Restore(FoldedTextEdit& box) const;

  int anchor = 0, position = 0, horizontal = 0, vertical = 0;
};

// Appends pieces at the end of the box in slices, with the command's steps between, as
// one undo step that Qt's document does not record paragraph by paragraph: Qt keeps two
// undo records of 32 bytes for every paragraph an edit makes, 64 MB for a million
// lines. The step is an undo item of our own instead, which undo runs to take the
// appended text out (keeping it for redo) and redo to put it back, both with Qt's
// recording off; the first redo is the append itself. done(piece) runs once a piece is
// in. A cancelled command leaves the box, its undo history, caret and scroll position
// as they were, and the window's closing leaves it as it is.
// With removeBefore, the text before that document position goes too once the pieces
// are in, in slices as well and in the same step: the pieces take the place of the
// box's text, and one undo brings that text back (the step keeps it for that).
void AppendAsOneStep(FoldedTextEdit& box, RunningCommand& command, std::vector<QString>& pieces,
                     const std::function<void(QString&)>& done, int removeBefore = 0);

class SlicedEdit {
 public:
  SlicedEdit(FoldedTextEdit& box, RunningCommand& command);
  // Takes the slices back unless Finish was called, or the window is closing (then
  // nobody sees the box again, and the program ends without waiting for it).
  ~SlicedEdit();
  SlicedEdit(const SlicedEdit&) = delete;
  SlicedEdit& operator=(const SlicedEdit&) = delete;

  // Removes the text before document position end, from the start of the box.
  void RemoveBefore(int end);
  // The edit stays: undo takes it back, as one step.
  void Finish();

 private:
  struct Rollback;
  class Marker;
  // Opens the edit block for a slice: the first slice starts the undo step, every
  // later one joins it, and each leaves a marker in it that lets the event loop run
  // when undo passes it while the edit is taken back.
  void BeginSlice();
  void TakeBack() noexcept;
  // The box sizes its scroll range again, once, for all the slices.
  void ResumeScrollRange();

  FoldedTextEdit& box_;
  RunningCommand& command_;
  QTextCursor cursor_;
  std::shared_ptr<Rollback> rollback_;
  bool started_ = false, finished_ = false;
  bool deferred_ = false, centerOnScroll_ = false;  // the box's own setting, while deferred_
  BoxView before_;  // the caret and the scroll position before the first slice
};
