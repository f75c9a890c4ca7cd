// Small fakes for grabber tests: a clock standing at a fixed moment and a log sink that
// collects the messages.
#pragma once

#include <string>
#include <vector>

#include "grabber/run_log_sink.h"
#include "platform/clock.h"

namespace kavrel::testing {

class FixedClock : public platform::Clock {
 public:
  explicit FixedClock(platform::LocalDateTime now) : now_(now) {}
  FixedClock(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    now_.year = year;
    now_.month = month;
    now_.day = day;
    now_.hour = hour;
    now_.minute = minute;
    now_.second = second;
  }
  platform::LocalDateTime Now() const override { return now_; }
  void Set(platform::LocalDateTime now) { now_ = now; }

 private:
  platform::LocalDateTime now_;
};

class CollectingLog : public RunLogSink {
 public:
  void SchrijfFOutLog(const std::string& message) override { messages.push_back(message); }
  std::vector<std::string> messages;
};

inline platform::LocalDateTime Date(int year, int month, int day, int hour = 0, int minute = 0,
                                    int second = 0) {
  platform::LocalDateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

}  // namespace kavrel::testing
