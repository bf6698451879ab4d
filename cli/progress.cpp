/*
 * Counts the bytes handed to Advance and, when the display is shown, redraws one line on standard
 * error at most every 250 ms. Each drawing starts with a carriage return and so overwrites the one
 * before.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

#include "cli/cleanup.h"
#include "cli/input.h"

namespace {

constexpr std::uint64_t kThreshold = 64ull << 20;
constexpr auto kRefresh = std::chrono::milliseconds(250);

void Put(const char* text, int size) {
  if (size > 0) (void)!write(STDERR_FILENO, text, static_cast<std::size_t>(size));
}

}  // namespace

Progress::Progress(const Input& input, bool quiet) {
  total_ = input.RegularSize();
  shown_ = !quiet && total_ > kThreshold && isatty(STDERR_FILENO);
  start_ = Clock::now();
  next_ = start_ + kRefresh;
}

Progress::~Progress() { Clear(); }

void Progress::Advance(std::size_t bytes) {
  done_ += bytes;
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  next_ = now + kRefresh;
  Draw();
}

void Progress::Draw() {
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  // A file that grows while it is read can take done_ past total_, so the printed value is capped
  // at 100.
  const double percent = total_ > 0 ? 100.0 * static_cast<double>(done_) / static_cast<double>(total_) : 0.0;
  const double rate = seconds > 0 ? static_cast<double>(done_) / 1e6 / seconds : 0.0;
  char line[64];
  SetProgressLineShown(true);  // a signal now clears it too
  Put(line, std::snprintf(line, sizeof line, "\r%5.1f%%  %7.1f MB/s ", percent > 100 ? 100.0 : percent, rate));
}

void Progress::Clear() {
  if (!shown_) return;
  // Makes a second call return at once. The line is blanked before the signal flag is dropped.
  shown_ = false;
  Put(kProgressBlank, sizeof kProgressBlank - 1);
  SetProgressLineShown(false);
}
