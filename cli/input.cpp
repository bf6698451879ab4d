/*
 * Reads one descriptor, standard input or a file opened here, through a read-ahead store.
 * PeekFirstLine fills the store and Read drains it before touching the descriptor, so a peek made
 * before the first Read loses no bytes.
 */
#include "cli/input.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/diagnostics.h"
#include "cli/failure.h"

Input::Input(const std::string& path, Language language)
    : fd_(0), owned_(path != "-"), name_(InputName(path, language)) {
  if (owned_) {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw SystemFailure(Msg::CannotOpen, errno, {{"name", name_}});
  }
  if (fstat(fd_, &status_) != 0) throw SystemFailure(Msg::CannotRead, errno, {{"name", name_}});
  if (S_ISDIR(status_.st_mode)) throw SystemFailure(Msg::CannotRead, EISDIR, {{"name", name_}});
}

Input::~Input() {
  if (owned_) close(fd_);
}

std::size_t Input::Read(char* buffer, std::size_t size) {
  // The bytes read ahead come first, with a read behind them as the reader would have
  // made it: the pieces are then as large as they would have been.
  if (aheadAt_ < ahead_.size()) {
    const std::size_t n = std::min(size, ahead_.size() - aheadAt_);
    std::memcpy(buffer, ahead_.data() + aheadAt_, n);
    aheadAt_ += n;
    if (n == size) return n;
    // The store is drained now, so this goes to the descriptor: with 10 bytes ahead and a size of
    // 4096 it asks for 4086, and at the end of input 10 is returned.
    return n + Read(buffer + n, size - n);
  }
  for (;;) {
    const ssize_t n = read(fd_, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw SystemFailure(Msg::CannotRead, errno, {{"name", name_}});
  }
}

std::string_view Input::PeekFirstLine(std::size_t most) {
  // Once filled, the store is returned as it is, even for a larger most or after Read has drained
  // it.
  if (ahead_.empty()) {
    char c = 0;
    while (ahead_.size() < most && c != '\n') {
      const ssize_t n = read(fd_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw SystemFailure(Msg::CannotRead, errno, {{"name", name_}});
      if (n == 0) break;
      ahead_ += c;
    }
  }
  return ahead_;
}

std::uint64_t Input::RegularSize() const {
  return S_ISREG(status_.st_mode) ? static_cast<std::uint64_t>(status_.st_size) : 0;
}
