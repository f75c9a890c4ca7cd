/*
 * Computes how far a run is and builds its status line. The first StatusLine call fixes the
 * starting second and fraction; later calls measure time and progress from there, so one
 * RunProgress serves one run.
 */
#include "grabber/grab/run_progress.h"

#include <algorithm>

namespace grabber {
namespace {

// One running count of seconds keeps differences right across midnight.
int64_t SecondOf(const common::LocalDateTime& t) {
  return common::DayNumber(t) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

double DoneFraction(const ProgressPoint& at) {
  // Also keeps the divisions below from dividing by zero.
  if (at.days <= 0 || at.channels <= 0) return 0;
  const double day = static_cast<double>(at.dag) + static_cast<double>(at.channelsDone) / static_cast<double>(at.channels);
  return std::clamp(day / at.days, 0.0, 1.0);
}

std::string TimeLeftText(int64_t seconds) {
  if (seconds < 60) return "under a minute left";
  // Rounds to the nearest minute: 89 s gives 1, 90 s gives 2, and 3570 s gives 60, which moves on
  // to the hour form.
  const int64_t minutes = (seconds + 30) / 60;
  if (minutes < 60) return "about " + std::to_string(minutes) + " min left";
  const int64_t rest = minutes % 60;
  return "about " + std::to_string(minutes / 60) + " h " + (rest < 10 ? "0" : "") + std::to_string(rest) + " min left";
}

std::string RunProgress::StatusLine(const ProgressPoint& at, const std::string& channelName) {
  const double done = DoneFraction(at);
  const int64_t now = SecondOf(clock_.Now());
  if (!startSecond_) {
    startSecond_ = now;
    startFraction_ = done;
  }
  std::string line = "channel " + std::to_string(at.channel) + " of " + std::to_string(at.channels) + ", day " +
                     std::to_string(at.dag) + ", " + std::to_string(static_cast<int>(done * 100)) + "% done";
  const int64_t elapsed = now - *startSecond_;
  const double gained = done - startFraction_;
  // A clock set back, or nothing done yet since the start, gives no estimate.
  if (elapsed > 0 && gained > 0) {
    // With an eighth done in 120 s: 120 * 0.875 / 0.125 = 840 s, so 14 minutes. Adding 0.5 rounds,
    // as the cast cuts off.
    line += ", " + TimeLeftText(static_cast<int64_t>(static_cast<double>(elapsed) * (1.0 - done) / gained + 0.5));
  }
  return line + ": " + channelName;
}

}  // namespace grabber
