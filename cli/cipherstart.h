// The start of a decrypt's input, kept for the other reading (formats/otherreading.h):
// when the text check fails within it, the tool decrypts it again the other way and,
// when that reads, names the option that reads the text. Cipher text only, nothing
// secret, and at most kSize bytes: a huge input is tried on its start.
#pragma once

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/format.h"

class CipherStart {
 public:
  static constexpr std::size_t kSize = 1 << 20;

  // Whole text: the next bytes read.
  void Add(const char* data, std::size_t size) {
    bytes_.append(data, std::min(size, Room()));
    read_ += size;
  }
  // Line format: the next piece of a cipher line, and whether it ends the line. Only
  // the lines that fit whole are kept.
  void AddLinePiece(const char* data, std::size_t size, bool lineEnds) {
    const bool fits = size <= Room();
    if (fits) bytes_.append(data, size);
    read_ += size;
    if (!fits) full_ = true;
    if (lineEnds && !full_) lines_.push_back(std::move(bytes_));
    if (lineEnds) bytes_.clear();
  }
  void End() { ended_ = true; }

  bool Ended() const { return ended_; }
  // Every byte read so far is kept: a fault found so far lies within the start.
  bool HoldsAll() const { return read_ <= kSize && !full_; }
  // What HoldsAll said once line (from 1) had ended: every line up to it is kept.
  bool HeldAllThrough(std::uint64_t line) const { return lines_.size() >= line; }
  bool Whole() const { return ended_ && HoldsAll(); }
  const std::string& Bytes() const { return bytes_; }

  // Whether the rest of the start may be read now, to try a short input whole after a
  // fault in its first piece: a file always; a pipe or a terminal only while it gives
  // more (or its end) within a second of the first call, so that neither a live pipe
  // nor one that trickles holds the message back longer than that.
  bool MoreSoon(int fd, const struct stat& status) {
    if (S_ISREG(status.st_mode)) return true;
    const auto now = std::chrono::steady_clock::now();
    if (!waiting_) {
      waiting_ = true;
      until_ = now + std::chrono::seconds(1);
    }
    if (now >= until_) return false;
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until_ - now).count();
    return poll(&p, 1, static_cast<int>(left) + 1) > 0;
  }

  // The complete lines kept, as the other reading takes them.
  class Lines : public LineSource {
   public:
    explicit Lines(const std::vector<std::string>& lines) : lines_(lines) {}
    std::size_t Count() const override { return lines_.size(); }
    std::string Get(std::size_t index) const override { return lines_[index]; }

   private:
    const std::vector<std::string>& lines_;
  };
  Lines CompleteLines() const { return Lines(lines_); }

 private:
  std::size_t Room() const { return read_ < kSize ? kSize - read_ : 0; }

  std::string bytes_;  // whole text: the bytes; lines: the line under way
  std::vector<std::string> lines_;
  std::size_t read_ = 0;
  bool full_ = false;  // lines: a line did not fit
  bool ended_ = false;
  bool waiting_ = false;  // MoreSoon has begun its second
  std::chrono::steady_clock::time_point until_;
};
