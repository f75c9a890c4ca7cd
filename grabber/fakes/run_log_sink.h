// A run-log sink for tests: collects the finished messages instead of writing a log.
#pragma once

#include <string>
#include <vector>

#include "grabber/parse/run_log_sink.h"

namespace grabber::testing {

class CollectingLog : public RunLogSink {
 public:
  void SchrijfFOutLog(const std::string& message) override { messages.push_back(message); }
  std::vector<std::string> messages;
};

}  // namespace grabber::testing
