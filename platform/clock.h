// Wall clock, monotonic ticks and pauses: the time facilities both programs use.
// Logic takes these as interfaces so tests can run with a fixed date and no waiting.
#pragma once

#include <cstdint>
#include <memory>

#include "common/calendar.h"

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual common::LocalDateTime Now() const = 0;
};

class Pauser {
 public:
  virtual ~Pauser() = default;
  virtual void Pause(int milliseconds) = 0;
};

class TickSource {
 public:
  virtual ~TickSource() = default;
  // Milliseconds from an arbitrary start, wrapping like a 32-bit tick count.
  virtual uint32_t Ticks() const = 0;
};

// The real local clock of the machine.
std::unique_ptr<Clock> MakeSystemClock();
// The real clock in UTC, whatever the machine's time zone.
std::unique_ptr<Clock> MakeSystemUtcClock();
// Sleeps for the given time multiplied by scale (0 means no sleeping at all).
std::unique_ptr<Pauser> MakeSystemPauser(double scale = 1.0);
std::unique_ptr<TickSource> MakeSystemTicks();

}  // namespace platform
