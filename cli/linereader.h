// Splits the input into lines at LF (a CR just before the LF belongs to the line
// break) and hands each line out in pieces, so that no line has to be held whole.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

class Input;
class Progress;

class LineReader {
 public:
  // A piece holds at most this many bytes: the buffer's size. A caller reserves room
  // for the largest piece up front, so that no buffer of text grows.
  static constexpr std::size_t kMaxPiece = 256 * 1024;

  struct Piece {
    const char* data;  // valid until the next call of Next
    std::size_t size;
    bool lineEnds;     // the last piece of its line (it may be empty)
  };

  // beforeRead, when given, runs before every read of the input, that is whenever
  // every complete line read so far has been handed out: a filter flushes its output
  // there, so each line goes out before the input may block, and bulk input still
  // goes through in large writes.
  LineReader(Input& input, Progress& progress, std::function<void()> beforeRead = {});
  ~LineReader();  // wipes the buffer: it held text

  // The next piece of the current line. A last line without LF is a line when it is
  // not empty. False at the end of the input.
  bool Next(Piece& piece);
  // Whether the next piece is a whole line read already: Next gives it without reading
  // the input (and without running beforeRead).
  bool LineBuffered() const;

 private:
  Input& input_;
  Progress& progress_;
  std::function<void()> beforeRead_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool atEnd_ = false;
  bool lineOpen_ = false;  // part of the current line has been handed out
};
