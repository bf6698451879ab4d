/*
 * Keeps one line on standard error current by redrawing it from its start after a carriage return.
 * Two displays share that line: bytes done, through Advance and Draw, and key derivation, through
 * Keying. Each spaces its redraws at least 250 ms apart, and SetProgressLineShown is kept in step
 * with what is on the line.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "messages/catalogue.h"

#include "cli/cleanup.h"
#include "cli/input.h"

namespace {

constexpr std::uint64_t kThreshold = 64ull << 20;
constexpr auto kRefresh = std::chrono::milliseconds(250);
// A key derivation shorter than this is over before a display would help.
constexpr auto kKeyingDelay = std::chrono::milliseconds(500);

void Put(const char* text, int size) {
  if (size > 0) (void)!write(STDERR_FILENO, text, static_cast<std::size_t>(size));
}

}  // namespace

Progress::Progress(const Input& input, bool quiet, Language language) : quiet_(quiet), language_(language) {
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

// The delay runs from a derivation's first call, and reaching total ends it, so the next one gets
// its own delay. With calls at 0, 300 and 600 ms, only the last draws.
void Progress::Keying(std::uint64_t done, std::uint64_t total) {
  if (quiet_ || !isatty(STDERR_FILENO)) return;
  const Clock::time_point now = Clock::now();
  if (!keying_) {
    keying_ = true;
    keyingNext_ = now + kKeyingDelay;
  }
  if (done >= total) {
    if (keyingShown_) {
      keyingShown_ = false;
      Put(kProgressBlank, sizeof kProgressBlank - 1);
      // Back to shown_, not to false: the byte display may still be using the line.
      SetProgressLineShown(shown_);
    }
    keying_ = false;
    return;
  }
  if (now < keyingNext_) return;
  keyingNext_ = now + kRefresh;
  keyingShown_ = true;
  SetProgressLineShown(true);
  const unsigned percent = total > 0 ? static_cast<unsigned>(100 * done / total) : 0;
  const std::string line = "\r" + Text(language_, Msg::ProgressKeying, {{"percent", std::to_string(percent)}}) + " ";
  Put(line.data(), static_cast<int>(line.size()));
}

void Progress::Draw() {
  // The rate is an average since construction: 150,000,000 bytes after 2 s give 75.0 MB/s.
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  const double percent = total_ > 0 ? 100.0 * static_cast<double>(done_) / static_cast<double>(total_) : 0.0;
  const double rate = seconds > 0 ? static_cast<double>(done_) / 1e6 / seconds : 0.0;
  char line[64];
  SetProgressLineShown(true);  // a signal now clears it too
  Put(line, std::snprintf(line, sizeof line, "\r%5.1f%%  %7.1f MB/s ", percent > 100 ? 100.0 : percent, rate));
}

// A derivation cut short by an exception leaves keyingShown_ set, which forces the blanking even
// where the byte display is off.
void Progress::Clear() {
  if (keyingShown_) shown_ = true;
  keyingShown_ = false;
  if (!shown_) return;
  shown_ = false;
  Put(kProgressBlank, sizeof kProgressBlank - 1);
  SetProgressLineShown(false);
}
