#include "cli/linereader.h"

#include <cstring>

#include "cli/input.h"
#include "cli/progress.h"
#include "crypto/wipe.h"

LineReader::LineReader(Input& input, Progress& progress, std::function<void()> beforeRead)
    : input_(input), progress_(progress), beforeRead_(std::move(beforeRead)), buffer_(kMaxPiece) {}

LineReader::~LineReader() { SecureWipe(buffer_.data(), buffer_.size()); }

bool LineReader::LineBuffered() const {
  return !lineOpen_ && std::memchr(buffer_.data() + begin_, '\n', end_ - begin_) != nullptr;
}

bool LineReader::Next(Piece& piece) {
  for (;;) {
    const char* p = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    if (available > 0) {
      if (const char* lf = static_cast<const char*>(std::memchr(p, '\n', available))) {
        const std::size_t length = static_cast<std::size_t>(lf - p);
        const bool cr = length > 0 && p[length - 1] == '\r';
        piece = {p, cr ? length - 1 : length, true};
        begin_ += length + 1;
        lineOpen_ = false;
        return true;
      }
      // A CR at the end of what is read may turn out to be part of the line break.
      const std::size_t give = (!atEnd_ && p[available - 1] == '\r') ? available - 1 : available;
      if (give > 0) {
        piece = {p, give, false};
        begin_ += give;
        lineOpen_ = true;
        return true;
      }
    }
    if (atEnd_) {
      if (!lineOpen_) return false;
      piece = {p, 0, true};
      lineOpen_ = false;
      return true;
    }
    // Keep what is left (a held-back CR at most) and read more behind it.
    std::memmove(buffer_.data(), p, available);
    begin_ = 0;
    end_ = available;
    if (beforeRead_) beforeRead_();
    const std::size_t n = input_.Read(buffer_.data() + end_, buffer_.size() - end_);
    progress_.Advance(n);
    if (n == 0) atEnd_ = true;
    end_ += n;
  }
}
