// What ends a run early besides the copy itself: the stop requests from outside (Ctrl+C, a
// termination request, the terminal closing) and a standard stream that can no longer be
// written (a closed pipe: `boxferry ... | head -3`). Both are one stop, ended in order: after
// the block in progress, turbo off, the partial file kept.
#pragma once

#include <atomic>
#include <functional>
#include <string_view>

#include "platform/console.h"
#include "platform/stop_signal.h"

namespace copier {

class RunStop : public platform::StopSignal {
 public:
  // outside may be null (nothing from outside stops the run).
  explicit RunStop(const platform::StopSignal* outside) : outside_(outside) {}
  bool Raised() const override { return lost_output_ || (outside_ != nullptr && outside_->Raised()); }
  // A standard stream could not be written.
  void OutputLost() { lost_output_ = true; }

 private:
  const platform::StopSignal* outside_;
  std::atomic<bool> lost_output_{false};  // a console may be written from another thread
};

// A console whose failed write is a stop: failed() tells after each write whether the stream
// took it. Once a write failed, nothing more is sent there (the reader is gone); the run's
// other stream still gets its lines.
class WatchedConsole : public platform::Console {
 public:
  WatchedConsole(platform::Console& inner, std::function<bool()> failed, RunStop& stop)
      : inner_(inner), failed_(std::move(failed)), stop_(stop) {}
  void Write(std::string_view text) override;
  void Print(std::string_view text) override;
  bool IsTerminal() const override { return inner_.IsTerminal(); }
  bool Lost() const { return lost_; }

 private:
  void Check();

  platform::Console& inner_;
  std::function<bool()> failed_;
  RunStop& stop_;
  std::atomic<bool> lost_{false};
};

}  // namespace copier
