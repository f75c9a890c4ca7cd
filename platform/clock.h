// Wall clock, monotonic ticks and pauses: the time facilities both programs use.
// Logic takes these as interfaces so tests can run with a fixed date and no waiting.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// A civil local date and time, as the user's clock shows it.
struct LocalDateTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  int millisecond = 0;

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// The same time moved by whole days (calendar arithmetic, time of day kept).
LocalDateTime AddDays(const LocalDateTime& t, int days);
// Days since 1970-01-01 of the date part; handy for comparisons and day counts.
int64_t DayNumber(const LocalDateTime& t);
// The date part only (time of day 00:00:00.000).
LocalDateTime DateOnly(const LocalDateTime& t);
// Ordering of two date-times.
int Compare(const LocalDateTime& a, const LocalDateTime& b);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime Now() const = 0;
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
// Sleeps for the given time multiplied by scale (0 means no sleeping at all).
std::unique_ptr<Pauser> MakeSystemPauser(double scale = 1.0);
std::unique_ptr<TickSource> MakeSystemTicks();

}  // namespace platform
