// The figures of the status line a terminal shows while a run grabs: which channel of how
// many, the day, the part of the run done and the time left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace grabber {

// Where the grab stands: channelsDone of channels on day dag (0 = today) of the days
// 0..days-1 the run grabs.
struct ProgressPoint {
  int64_t channel = 1;       // the channel being fetched, 1..channels
  int64_t channelsDone = 0;  // channels of this day done
  int64_t channels = 1;
  int dag = 0;
  int days = 1;
};

// The part of the run done, 0..1.
double DoneFraction(const ProgressPoint& at);

// "about 2 h 05 min left", "about 7 min left", "under a minute left".
std::string TimeLeftText(int64_t seconds);

// Follows a run on its clock: the time left is the time taken so far stretched over the
// part of the run still to do, counted from the first point seen (days taken from day files
// before that cost no time and do not speed up the estimate).
class RunProgress {
 public:
  explicit RunProgress(const platform::Clock& clock) : clock_(clock) {}

  // "channel 3 of 20, day 1, 12% done, about 9 min left: NPO 1"; before anything is done the
  // time left is not given.
  std::string StatusLine(const ProgressPoint& at, const std::string& channelName);

 private:
  const platform::Clock& clock_;
  std::optional<int64_t> startSecond_;
  double startFraction_ = 0;
};

}  // namespace grabber
