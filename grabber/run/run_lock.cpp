/*
 * Polls a lock file until it is taken, proves unusable, or the wait ends by time or by a stop.
 * Each round tries the lock first and pauses last, so a free lock costs no pause. The description
 * in the request goes into the file once the lock is held, and a run that finds the lock busy
 * shows that text as the holder.
 */
#include "grabber/run/run_lock.h"

#include "grabber/messages.h"
#include "grabber/run/run_log.h"

namespace grabber {

std::string DescribeRun(long processId, bool grabberMode, const common::LocalDateTime& started) {
  return "process " + std::to_string(processId) + (grabberMode ? ", grabber mode" : ", unattended run") +
         ", started " + LogDateTimeText(started);
}

RunLockOutcome TakeRunLock(const RunLockRequest& request, platform::Pauser& pauser, const platform::StopSignal* stop,
                           std::ostream& errors) {
  RunLockOutcome outcome;
  std::string holder, error;
  for (int waited = 0;; waited += kRunLockPollMs) {
    holder.clear();
    switch (platform::TryLockFile(request.path, outcome.lock, holder, error)) {
      case platform::LockResult::kTaken:
        outcome.lock->Describe(request.description);
        return outcome;
      case platform::LockResult::kFailed:
        outcome.message = "runs on these settings are not kept apart: " + error;
        return outcome;
      case platform::LockResult::kBusy: break;
    }
    const std::string other = holder.empty() ? std::string("another run") : "the run of " + holder;
    if (waited == 0) ErrorLine(errors, "waiting for " + other + " (" + request.path + ") to end");
    const bool stopped = stop != nullptr && stop->Raised();
    // Tested after the try: with maxWaitMs 5000, waited 0 to 4000 pause, and the sixth try at 5000
    // gives up.
    if (waited >= request.maxWaitMs || stopped) {
      outcome.gaveUp = true;
      outcome.message = (stopped ? "stopped while waiting for " : "gave up waiting for ") + other + " after " +
                        std::to_string(waited / 1000) + " s (" + request.path + "); nothing done";
      return outcome;
    }
    pauser.Pause(kRunLockPollMs);
  }
}

}  // namespace grabber
