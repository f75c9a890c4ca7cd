// A stop signal for tests: raised when the test says so, optionally after a number of polls.
#pragma once

#include "platform/stop_signal.h"

namespace platform {

class FakeStopSignal : public StopSignal {
 public:
  // raiseAfterPolls < 0: never raised by polling alone.
  explicit FakeStopSignal(int raiseAfterPolls = -1) : pollsLeft_(raiseAfterPolls) {}
  bool Raised() const override {
    ++polls;
    if (pollsLeft_ >= 0 && pollsLeft_-- == 0) raised = true;
    return raised;
  }
  mutable bool raised = false;
  mutable int polls = 0;

 private:
  mutable int pollsLeft_;
};

}  // namespace platform
