// The timers of the message windows, run on an injected tick source so tests control time.
// Both sides of the message loop keep one table and ask it which timers fell due.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace platform {

template <typename Window>
class TimerTable {
 public:
  explicit TimerTable(const TickSource& ticks) : ticks_(ticks) {}

  // Starts a timer, or restarts it with a new period when it exists. A period of 0 counts as 1.
  void Set(Window window, uint32_t id, uint32_t period) {
    if (period == 0) period = 1;
    for (Timer& t : timers_) {
      if (t.window == window && t.id == id) {
        t.period = period;
        t.last = ticks_.Ticks();
        return;
      }
    }
    timers_.push_back(Timer{window, id, period, ticks_.Ticks()});
  }

  bool Kill(Window window, uint32_t id) {
    const auto before = timers_.size();
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
    return timers_.size() != before;
  }

  void Forget(Window window) {
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
  }

  bool Exists(Window window, uint32_t id) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
  }

  // Milliseconds until the next timer falls due, at most limit.
  uint32_t TimeToNext(uint32_t limit) const {
    const uint32_t now = ticks_.Ticks();
    for (const Timer& t : timers_) {
      const uint32_t elapsed = now - t.last;
      limit = std::min(limit, elapsed >= t.period ? 0u : t.period - elapsed);
    }
    return limit;
  }

  // Calls due(window, id) once for every timer that fell due, however often it did, like
  // system timers, and starts its next period.
  template <typename Due>
  void TakeDue(Due&& due) {
    const uint32_t now = ticks_.Ticks();
    for (Timer& t : timers_) {
      if (now - t.last >= t.period) {
        t.last = now;
        due(t.window, t.id);
      }
    }
  }

 private:
  struct Timer {
    Window window{};
    uint32_t id = 0;
    uint32_t period = 0;
    uint32_t last = 0;
  };

  const TickSource& ticks_;
  std::vector<Timer> timers_;
};

}  // namespace platform
