// Small fakes for grabber tests: a log sink that collects the messages, and dates. (The clock
// and the pauser of the tests are platform/fakes/clock.h.)
#pragma once

#include <string>
#include <vector>

#include "grabber/run_log_sink.h"
#include "platform/clock.h"
#include "platform/fakes/clock.h"

namespace kavrel::testing {

class CollectingLog : public RunLogSink {
 public:
  void SchrijfFOutLog(const std::string& message) override { messages.push_back(message); }
  std::vector<std::string> messages;
};

inline platform::LocalDateTime Date(int year, int month, int day, int hour = 0, int minute = 0,
                                    int second = 0) {
  return platform::LocalDateTime{year, month, day, hour, minute, second, 0};
}

}  // namespace kavrel::testing
