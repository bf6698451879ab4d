#include "app/platform/tmemo.h"

#include <algorithm>

#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/platform/runningcommand.h"
#include "app/platform/secret.h"
#include "app/platform/slicededit.h"
#include "app/platform/windowcodepage.h"
#include "formats/addedline.h"

namespace {

constexpr char16_t kLineBreak[] = u"\r\n";
// A box holding more characters than this gives its memory back when replaced.
constexpr int kLargeText = 1 << 20;

std::string_view UpToNul(const std::string& s) {
  const std::size_t nul = s.find('\0');
  return std::string_view(s).substr(0, nul);
}

// Appends to piece what Lines.Add(s) inserts at the end of a text whose last line is
// empty (lastEmpty) or not, by the rule the page follows too (AddLine), and returns
// whether the last line is empty afterwards.
bool AppendAdded(QString& piece, bool lastEmpty, const std::string& s, const WindowCodePage& codePage) {
  const AddedLine added = AddLine(lastEmpty, s);
  QString line = codePage.FromBytes(added.text);
  WipeOnExit wipe(line);
  if (added.breakBefore) piece += u'\n';
  piece += line;
  if (added.breakAfter) piece += u'\n';
  return added.lastEmpty;
}

// A long read that reports to command, if there is one.
std::function<void(int, int)> StepsOf(RunningCommand* command) {
  if (!command) return {};
  return [command](int done, int total) {
    command->Step(static_cast<std::size_t>(done), static_cast<std::size_t>(total));
  };
}

// The bytes of text in the code page, converted with the steps of command between
// slices when there is one. The bytes grow into a new string when they outgrow their
// room, and the old one is wiped.
std::string StepwiseBytes(const QString& text, const WindowCodePage& codePage, RunningCommand* command) {
  if (!command) return codePage.ToBytes(text);
  std::string bytes;
  try {
    InSlices(text, *command, [&bytes, &codePage](QStringView slice) {
      QString piece = slice.toString();
      WipeOnExit wipePiece(piece);
      std::string converted = codePage.ToBytes(piece);
      WipeOnExit wipeConverted(converted);
      if (bytes.size() + converted.size() > bytes.capacity()) {
        std::string larger;
        larger.reserve(2 * (bytes.size() + converted.size()));
        larger = bytes;
        Wipe(bytes);
        bytes.swap(larger);
      }
      bytes += converted;
    });
  } catch (...) {
    Wipe(bytes);
    throw;
  }
  return bytes;
}

// The local files a drag carries; empty for anything else.
QStringList LocalFiles(const QMimeData* mime) {
  QStringList files;
  if (!mime || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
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

void TMemo::dragEnterEvent(QDragEnterEvent* event) {
  if (LocalFiles(event->mimeData()).isEmpty()) return FoldedTextEdit::dragEnterEvent(event);
  event->acceptProposedAction();
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
  if (LocalFiles(event->mimeData()).isEmpty()) return FoldedTextEdit::dragMoveEvent(event);
  event->acceptProposedAction();
}

void TMemo::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (files.isEmpty()) return FoldedTextEdit::dropEvent(event);
  event->acceptProposedAction();
  emit FilesDropped(files);
}

QMimeData* TMemo::createMimeDataFromSelection() const {
  QMimeData* copy = FoldedTextEdit::createMimeDataFromSelection();
  copy_ = copy;
  return copy;
}

bool TMemo::MadeCopy(const QMimeData* held) const { return held && held == copy_.data(); }

// A block's own text is read, not toPlainText of the document, which would turn
// no-break spaces into spaces.
QString TMemo::Joined(RunningCommand* command) const {
  return Span(0, document()->characterCount() - 1, kLineBreak, StepsOf(command));
}

std::string TMemo::Text(RunningCommand* command) const {
  QString text = Joined(command);
  WipeOnExit wipe(text);
  return Bytes(text, command);
}

std::string TMemo::Bytes(const QString& joined, RunningCommand* command) const {
  return StepwiseBytes(joined, CodePage(), command);
}

void TMemo::SetText(const std::string& text, RunningCommand* command, History history) {
  QString shown = CodePage().FromBytes(UpToNul(text));
  WipeOnExit wipeShown(shown);
  SetShownText(shown, command, history);
}

void TMemo::SetShownText(const QString& shown, RunningCommand* command, History history) {
  // Compared in place: a new cipher text differs from the old one in its first lines.
  if (Holds(shown, kLineBreak, StepsOf(command))) return;
  const bool large = document()->characterCount() > kLargeText;
  const bool oneStep = history == History::OneStep;
  if (!command && oneStep) {
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    RemoveSelected(cursor);
    InsertFolded(cursor, shown);
    cursor.endEditBlock();
    moveCursor(QTextCursor::Start);
  } else if (!command) {
    setPlainText(shown);
  } else {
    // The new text goes in after the old, which then goes: until the last slice the
    // old text is all there, and a cancelled command takes the new one back. The new
    // text goes in unrecorded (AppendAsOneStep), as the history is replaced anyway;
    // the old one goes as an edit of Qt's, which a Cancel undoes. As one more step,
    // the old text goes within AppendAsOneStep's step, which keeps it for undo.
    const int oldEnd = document()->characterCount() - 1;
    const BoxView before = BoxView::Of(*this);
    std::vector<QString> pieces;
    if (oldEnd > 0) pieces.emplace_back(u'\n');
    pieces.push_back(shown);  // shares shown's text, which its owner wipes
    // The old text and the break after it go; an empty box has neither (removing one
    // character there would take the first of the new text).
    AppendAsOneStep(*this, *command, pieces, [](QString& piece) { Wipe(piece); },
                    oneStep && oldEnd > 0 ? oldEnd + 1 : 0);
    if (oldEnd > 0 && !oneStep) {
      try {
        SlicedEdit edit(*this, *command);
        edit.RemoveBefore(oldEnd + 1);
        edit.Finish();
      } catch (...) {
        if (!command->Closing()) {  // the removal was taken back; the new text goes too
          document()->undo();
          document()->clearUndoRedoStacks(QTextDocument::RedoStack);
          before.Restore(*this);
        }
        throw;
      }
    }
    // As setPlainText: a new undo history (unless the text is one more step), the
    // caret at the start.
    if (!oneStep) document()->clearUndoRedoStacks();
    moveCursor(QTextCursor::Start);
  }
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
  return memo_.CodePage().ToBytes(line);
}

void TStrings::Add(const std::string& s) {
  QString piece;
  WipeOnExit wipe(piece);
  AppendAdded(piece, memo_.LastLineEmpty(), s, memo_.CodePage());
  InsertAtEnd(memo_, piece);
}

TStringsSnapshot::TStringsSnapshot(const TMemo& memo, RunningCommand* reading)
    : text_(memo.Span(0, memo.document()->characterCount() - 1, u"\n", StepsOf(reading))),
      codePage_(memo.CodePage()) {
  try {
    // Raises what reading the lines one by one would raise, before anything is read.
    std::string bytes = StepwiseBytes(text_, codePage_, reading);
    Wipe(bytes);
    starts_.push_back(0);
    for (qsizetype at = text_.indexOf(u'\n'); at >= 0; at = text_.indexOf(u'\n', at + 1)) {
      starts_.push_back(at + 1);
      if (reading && starts_.size() % 65536 == 0)
        reading->Step(static_cast<std::size_t>(at), static_cast<std::size_t>(text_.size()));
    }
  } catch (...) {
    Wipe(text_);  // no destructor runs for an object that was never made
    throw;
  }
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
  return codePage_.ToBytes(line);
}

// A last line that is empty is filled by the first Add; any other gets a break first.
TStringsAppend::TStringsAppend(TMemo& memo, qsizetype pieceCharacters)
    : memo_(memo),
      pieceCharacters_(pieceCharacters),
      lastLineEmpty_(memo.LastLineEmpty()),
      firstBlock_(memo.document()->blockCount() - (lastLineEmpty_ ? 1 : 0)) {}

TStringsAppend::~TStringsAppend() {
  for (QString& piece : pending_) Wipe(piece);
}

// A new piece starts between two Adds, so every piece ends between lines and goes into
// the box as it would have as part of the whole. Its room is reserved at once: a piece
// that grows moves, and leaves what it held behind in freed memory.
void TStringsAppend::Add(const std::string& s) {
  // The line is at most as many characters as it has bytes, with a line break on
  // either side: a line that would not fit in the room left starts a piece of its own.
  const qsizetype need = static_cast<qsizetype>(s.size()) + 2;
  if (pending_.empty() || pending_.back().size() >= pieceCharacters_ ||
      pending_.back().size() + need > pending_.back().capacity()) {
    pending_.emplace_back();
    pending_.back().reserve(std::max<qsizetype>(pieceCharacters_ + pieceCharacters_ / 16, need));
  }
  lastLineEmpty_ = AppendAdded(pending_.back(), lastLineEmpty_, s, memo_.CodePage());
  ++added_;
}

// Each piece is let go of once it is in the box, and its memory given back, so the box
// does not grow on top of a second copy of everything it takes in.
void TStringsAppend::Commit(RunningCommand* command) {
  auto release = [this](QString& piece) {
    Wipe(piece);
    memo_.ReleaseFreedMemory();
  };
  if (command) {
    AppendAsOneStep(memo_, *command, pending_, release);
  } else if (std::any_of(pending_.begin(), pending_.end(), [](const QString& piece) { return !piece.isEmpty(); })) {
    QTextCursor cursor(memo_.document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();  // one edit, one undo step
    for (QString& piece : pending_) {
      memo_.InsertFolded(cursor, piece);
      release(piece);
    }
    cursor.endEditBlock();
  }
  pending_.clear();
}
