// The text box: a plain-text editor without wrapping, read and written as bytes in the
// window's code page, whole or line by line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>

#include "app/foldededitor/foldedtext.h"

#include "formats/lines.h"

class RunningCommand;
class QMimeData;
class TMemo;
class WindowCodePage;

// The lines of a box. A line is one whole CR LF line of the box's text (the editor
// never wraps, and the pieces of a folded line are one line). The empty rest after a
// final line break is not a line.
class TStrings : public LineSink {
 public:
  explicit TStrings(TMemo& memo) : memo_(memo) {}

  std::size_t Count() const;
  // Line index without its break, in the code page. Raises Exception when a character
  // of the line has no byte form there.
  std::string Strings(std::size_t index) const;
  // s becomes the new last line; the text before it stays as it is. s ends at its
  // first NUL, and then no line break follows it: the next Add starts with one.
  void Add(const std::string& s) override;

 private:
  TMemo& memo_;
};

// The lines of a box read once, for a command that works through all of them: the
// box's text is taken whole when it is made, so reading many lines costs no lookup in
// the document each. Every line is checked against the code page at once, so a bad
// character stops a command before it asks for anything. Reading the box reports to
// reading, and reads of lines to the command given to ReportTo; either may raise
// EAbort there.
class TStringsSnapshot : public LineSource {
 public:
  explicit TStringsSnapshot(const TMemo& memo, RunningCommand* reading = nullptr);
  ~TStringsSnapshot() override;

  void ReportTo(RunningCommand* command) { command_ = command; }
  // Lets go of the copy when the lines have been read, before the target grows.
  void Release();

  std::size_t Count() const override { return starts_.size() - 1; }
  // The lines joined by LF, with one more at the end; empty after Release.
  QStringView Joined() const { return text_; }
  std::string Get(std::size_t index) const override;

 private:
  QString text_;                  // the lines joined by '\n', one more '\n' at the end
  const WindowCodePage& codePage_;
  std::vector<qsizetype> starts_;  // where every line starts, and one past the last
  RunningCommand* command_ = nullptr;
};

// Lines appended to a box in one edit. Add follows the rules of TStrings::Add against
// the box's text as it will be; Commit puts the lines in as one edit, one undo step,
// in slices with the command's steps between them (AppendAsOneStep) when there is one.
// Until Commit is done the box is as it was, so a command that stops early changes
// nothing.
class TStringsAppend : public LineSink {
 public:
  // The lines are held in pieces of about pieceCharacters, each let go of as soon as
  // Commit has put it in (tests make them small).
  static constexpr qsizetype kPiece = 1 << 20;
  explicit TStringsAppend(TMemo& memo, qsizetype pieceCharacters = kPiece);
  ~TStringsAppend() override;

  void Add(const std::string& s) override;
  // How many lines Add was given.
  std::size_t Added() const { return added_; }
  void Commit(RunningCommand* command = nullptr);
  // The block of the first line Commit puts in.
  int FirstBlock() const { return firstBlock_; }

 private:
  TMemo& memo_;
  const qsizetype pieceCharacters_;
  // What Commit inserts at the end of the box, in pieces that end between lines.
  std::vector<QString> pending_;
  bool lastLineEmpty_;
  int firstBlock_;
  std::size_t added_ = 0;
};

class TMemo : public FoldedTextEdit {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);
  ~TMemo() override;

  // The code page the box's text is read and written in. The form sets it, before the
  // box is read or written, to the one it owns; it must outlive the box.
  void SetCodePage(const WindowCodePage& codePage) { codePage_ = &codePage; }
  const WindowCodePage& CodePage() const {
    Q_ASSERT(codePage_);
    return *codePage_;
  }
  // How the memory a large edit freed goes back to the system (TForm::MemoryRelease);
  // the form sets it.
  void SetMemoryRelease(std::function<void()> release) { release_ = std::move(release); }
  void ReleaseFreedMemory() const {
    if (release_) release_();
  }

  // The lines joined by CR LF, in the code page; raises Exception (and the box stays
  // as it is) when a character has no byte form there. A long text is read with the
  // steps of command, which may raise EAbort.
  std::string Text(RunningCommand* command = nullptr) const;
  // The same of a text already read with Joined, for a command that needs both.
  std::string Bytes(const QString& joined, RunningCommand* command = nullptr) const;
  // Shows text up to its first NUL byte, as a new undo history. Writing the text the
  // box holds does nothing, so the cursor and the scroll position stay. With a
  // command, the text goes in with its steps between slices, and a cancelled command
  // leaves the box as it was (AppendAsOneStep, SlicedEdit).
  // With History::OneStep the text is one more undo step instead of a new undo
  // history, and one undo brings back the text it replaced (a loaded file).
  enum class History { New, OneStep };
  void SetText(const std::string& text, RunningCommand* command = nullptr, History history = History::New);
  // The same of a text as the box shows it (no code page in between: an age text's
  // UTF-8); the caller wipes shown.
  void SetShownText(const QString& shown, RunningCommand* command = nullptr, History history = History::New);

  // New output in view: ShowStart scrolls to the start of the text; ShowLine scrolls
  // to the start of the line held by the given block, unless it is in view already.
  void ShowStart();
  void ShowLine(int block);

  // The lines joined by CR LF, as the box shows them; a long text is read with the
  // steps of command.
  QString Joined(RunningCommand* command = nullptr) const;

  TStrings* const Lines;

  // Whether held is the box's own copy of its selection (what Ctrl+C, a drag or, on
  // X11, merely selecting puts on the clipboard), while that copy lives.
  bool MadeCopy(const QMimeData* held) const;

 signals:
  // Files were dropped on the box: the form loads them, by the rules of the code page.
  // Any other drop (text) is the editor's own.
  void FilesDropped(const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  mutable QPointer<QMimeData> copy_;  // the last copy made; the clipboard deletes it
  const WindowCodePage* codePage_ = nullptr;
  std::function<void()> release_;
};
