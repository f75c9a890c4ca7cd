#include <signal.h>

#include <atomic>
#include <stdexcept>

#include "platform/stop_signal.h"

namespace platform {
namespace {

// A signal handler can reach only static data; these two belong to the one live StopSignal.
std::atomic<bool> stopRaised{false};
std::atomic<bool> stopInstalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void OnStopSignal(int) { stopRaised.store(true); }

class PosixStopSignal : public StopSignal {
 public:
  PosixStopSignal() {
    if (stopInstalled.exchange(true)) throw std::logic_error("a stop signal handler is installed already");
    stopRaised.store(false);
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the handler serves once, so the second request takes the default action.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
    sigaction(SIGHUP, &action, &oldHup_);
    // A reader that goes away (a closed pipe) is an error on the write that follows, which
    // the program handles like any failed write, not a signal that kills it mid-file.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &oldPipe_);
  }
  ~PosixStopSignal() override {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGHUP, &oldHup_, nullptr);
    sigaction(SIGPIPE, &oldPipe_, nullptr);
    stopRaised.store(false);
    stopInstalled.store(false);
  }
  PosixStopSignal(const PosixStopSignal&) = delete;
  PosixStopSignal& operator=(const PosixStopSignal&) = delete;

  bool Raised() const override { return stopRaised.load(); }

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
  struct sigaction oldHup_ {};
  struct sigaction oldPipe_ {};
};

}  // namespace

std::unique_ptr<StopSignal> InstallStopSignal() { return std::make_unique<PosixStopSignal>(); }

}  // namespace platform
