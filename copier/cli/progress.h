// The progress line shown on a terminal while a file is copied, and the time a copy took.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"

namespace copier {

// " 1048576 Bytes 50% 1024 KiB/s 0:01 left": the bytes at the destination (done) out of the
// file's size (total, no percent when 0), the rate of the bytes moved in this run over the
// elapsed milliseconds (none before 500 ms passed), and the time left at that rate
// (m:ss, or h:mm:ss from an hour on; none while nothing moved or when done reached total).
std::string FormatProgress(int64_t done, int64_t total, int64_t moved, uint32_t elapsed_ms);

// "1 hour 2 min 3 sec 456 msec (3723456 msec)": the non-zero units, then the total.
std::string FormatElapsed(uint32_t milliseconds);

// How often the progress line is redrawn at most.
inline constexpr uint32_t kProgressEveryMs = 200;

// The progress text on the open "Copy file" line while a terminal watches; erased with
// backspaces so only the result lines stay once the copy ends.
class ProgressLine {
 public:
  ProgressLine(platform::Console& console, const platform::TickSource& ticks, bool quiet)
      : console_(console), ticks_(ticks), enabled_(console.IsTerminal() && !quiet) {}

  // done: bytes at the destination; moved: the part of them this run copied.
  void Update(int64_t done, int64_t total, int64_t moved, uint32_t start_tick) {
    if (!enabled_) return;
    const uint32_t now = ticks_.Ticks();
    if (shown_ > 0 && now - last_tick_ < kProgressEveryMs) return;
    last_tick_ = now;
    const std::string text = FormatProgress(done, total, moved, now - start_tick);
    Erase();
    console_.Write(text);
    shown_ = text.size();
  }

  void Erase() {
    if (shown_ == 0) return;
    console_.Write(std::string(shown_, '\b') + std::string(shown_, ' ') + std::string(shown_, '\b'));
    shown_ = 0;
  }

 private:
  platform::Console& console_;
  const platform::TickSource& ticks_;
  bool enabled_;
  size_t shown_ = 0;
  uint32_t last_tick_ = 0;
};

}  // namespace copier
