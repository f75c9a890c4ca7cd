// Where the grabber's parts send a finished log message. The real sink is the run log
// (one dated line per message, after a pause); tests collect the messages.
#pragma once

#include <string>

namespace grabber {

class RunLogSink {
 public:
  virtual ~RunLogSink() = default;
  virtual void SchrijfFOutLog(const std::string& message) = 0;
};

}  // namespace grabber
