/*
 * Gives the platform's time interfaces their POSIX form, with the classes hidden behind the Make
 * functions at the end. Wall time is read from CLOCK_REALTIME and broken down as UTC or local
 * time, so it can jump when the clock is set. Ticks come from CLOCK_MONOTONIC, which such a change
 * does not move.
 */
#include <time.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/date_time-posix.h"

namespace platform {
namespace {

class SystemClock : public Clock {
 public:
  explicit SystemClock(bool utc) : utc_(utc) {}
  common::LocalDateTime Now() const override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    if (utc_) {
      gmtime_r(&ts.tv_sec, &local);
    } else {
      localtime_r(&ts.tv_sec, &local);
    }
    common::LocalDateTime t = posix::DateTimeOf(local);
    // DateTimeOf fills whole seconds only; 987654321 ns gives 987 here.
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return t;
  }

 private:
  bool utc_;
};

class SystemPauser : public Pauser {
 public:
  explicit SystemPauser(double scale) : scale_(scale < 0 ? 0 : scale) {}
  void Pause(int milliseconds) override {
    const double ms = milliseconds * scale_;
    if (ms <= 0) return;
    // Counting in microseconds keeps fractions of a millisecond: 5 ms at scale 0.5 sleeps 2500
    // microseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(ms * 1000)));
  }

 private:
  double scale_;
};

class SystemTicks : public TickSource {
 public:
  uint32_t Ticks() const override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The sum is 64-bit and the cast keeps its low 32 bits, so 4294967296 ms reads as 0.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
  }
};

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(false); }
std::unique_ptr<Clock> MakeSystemUtcClock() { return std::make_unique<SystemClock>(true); }
std::unique_ptr<Pauser> MakeSystemPauser(double scale) { return std::make_unique<SystemPauser>(scale); }
std::unique_ptr<TickSource> MakeSystemTicks() { return std::make_unique<SystemTicks>(); }

}  // namespace platform
