// Time for tests: a clock that stands still (or moves a whole number of hours at every reading),
// a pauser that records its pauses instead of sleeping, and dates written as one call.
#pragma once

#include <algorithm>
#include <numeric>
#include <vector>

#include "platform/clock.h"

namespace platform {

inline common::LocalDateTime Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return common::LocalDateTime{year, month, day, hour, minute, second, 0};
}

class FakeClock : public Clock {
 public:
  // hoursPerReading > 0: every reading returns the time, then moves it on that many hours.
  explicit FakeClock(common::LocalDateTime now, int hoursPerReading = 0) : now_(now), hoursPerReading_(hoursPerReading) {}
  FakeClock(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
      : now_{year, month, day, hour, minute, second, 0} {}
  common::LocalDateTime Now() const override {
    const common::LocalDateTime reading = now_;
    for (int h = 0; h < hoursPerReading_; ++h) {
      if (++now_.hour == 24) {
        now_.hour = 0;
        now_ = AddDays(now_, 1);
      }
    }
    return reading;
  }
  void Set(common::LocalDateTime now) { now_ = now; }

 private:
  mutable common::LocalDateTime now_;
  int hoursPerReading_ = 0;
};

// A tick count that moves only when the test moves it (ticks.now).
class FakeTicks : public TickSource {
 public:
  explicit FakeTicks(uint32_t start = 0) : now(start) {}
  uint32_t Ticks() const override { return now; }
  uint32_t now;
};

class FakePauser : public Pauser {
 public:
  void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
  long Total() const { return std::accumulate(pauses.begin(), pauses.end(), 0L); }
  int Count(int milliseconds) const { return static_cast<int>(std::count(pauses.begin(), pauses.end(), milliseconds)); }
  std::vector<int> pauses;
};

}  // namespace platform
