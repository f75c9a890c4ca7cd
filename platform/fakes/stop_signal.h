// A stop signal for tests: raised when the test says so, after a number of polls, or once a
// condition of the test holds (e.g. a number of requests was made).
#pragma once

#include <functional>
#include <utility>

#include "platform/stop_signal.h"

namespace platform {

class FakeStopSignal : public StopSignal {
 public:
  // raiseAfterPolls < 0: never raised by polling alone.
  explicit FakeStopSignal(int raiseAfterPolls = -1) : pollsLeft_(raiseAfterPolls) {}
  // Raised from the first poll at which raiseWhen() is true.
  explicit FakeStopSignal(std::function<bool()> raiseWhen) : pollsLeft_(-1), raiseWhen_(std::move(raiseWhen)) {}
  bool Raised() const override {
    ++polls;
    if (pollsLeft_ >= 0 && pollsLeft_-- == 0) raised = true;
    if (raiseWhen_ && raiseWhen_()) raised = true;
    return raised;
  }
  mutable bool raised = false;
  mutable int polls = 0;

 private:
  mutable int pollsLeft_;
  std::function<bool()> raiseWhen_;
};

}  // namespace platform
