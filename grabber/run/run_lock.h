// One run at a time per settings file: a run holds a lock file beside its settings (or in the
// state folder) for its whole length. A second run waits for it a bounded time, telling once on
// the error stream whose run it waits for, and gives up after that.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "common/calendar.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/stop_signal.h"

namespace grabber {

// The longest wait for another run, counted in pauses of kRunLockPollMs.
inline constexpr int kRunLockWaitMs = 20 * 60 * 1000;
inline constexpr int kRunLockPollMs = 1000;

struct RunLockRequest {
  std::string path;         // the lock file
  std::string description;  // who this run is, written into the lock file
  int maxWaitMs = kRunLockWaitMs;
};

struct RunLockOutcome {
  std::unique_ptr<platform::FileLock> lock;  // held while it lives; null when not taken
  bool gaveUp = false;  // another run held it for the whole wait, or a stop came while waiting
  std::string message;  // why no lock was taken (gave up, or the lock file cannot be used)
};

// "process 1234, grabber mode, started 16-12-2026 3:05".
std::string DescribeRun(long processId, bool grabberMode, const common::LocalDateTime& started);

// Takes the lock, waiting through pauser while another run has it. A lock file that cannot be
// made or locked gives no lock and no give-up: the run goes on unguarded, with the message.
RunLockOutcome TakeRunLock(const RunLockRequest& request, platform::Pauser& pauser, const platform::StopSignal* stop,
                           std::ostream& errors);

}  // namespace grabber
