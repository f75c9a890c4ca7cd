// The receiver library's own transfer (/A): started, followed by its percentage, and
// cancelled on a stop request.
#include "copier/cli/copy_run.h"

#include <algorithm>

#include "copier/cli/receiver_start.h"
#include "copier/names/names.h"

namespace copier {
namespace {

// How long a cancelled assist transfer may take to end.
constexpr uint32_t kCancelWaitMs = 10000;

}  // namespace

// The library's own transfer; the progress line follows the library's percentage. A stop
// request cancels the transfer, which ends after its block in progress.
bool CopyDriver::AssistCopy(const std::string& source_path, const std::string& dest_path, int64_t offset,
                            int64_t file_size, uint32_t start_tick) {
  method_ = "assist copy";
  moved_ = 0;
  handler_->TaskDone = false;
  handler_->TaskFailed = false;
  if (!receiver_->StartCopyTask(source_path, dest_path, offset)) {
    return Failed("the receiver could not start the transfer of " + Shown(source_path) + " to " + Shown(dest_path));
  }
  bool cancelled = false;
  uint32_t cancel_tick = 0;
  int64_t done = offset;
  while (!handler_->TaskDone) {
    receiver_->ProcessMessages();
    if (handler_->TaskDone) break;
    if (StopRequested() && !cancelled) {
      receiver_->CancelCopyTask();
      cancelled = true;
      cancel_tick = ticks_.Ticks();
    }
    // A library that does not end a cancelled transfer is not waited for.
    if (cancelled && ticks_.Ticks() - cancel_tick >= kCancelWaitMs) break;
    const int32_t percent = receiver_->CopyTaskPercent();
    if (percent >= 0) {
      done = std::max(done, file_size / 100 * percent + file_size % 100 * percent / 100);
      progress_.Update(done, file_size, done - offset, start_tick);
    }
    receiver_->WaitForMessage(kWaitSliceMs);
  }
  progress_.Erase();
  moved_ = done - offset;
  if (cancelled) return Stopped();
  if (handler_->TaskFailed) return Failed("the receiver reported the transfer of " + Shown(source_path) + " failed");
  moved_ = file_size - offset;
  return true;
}

}  // namespace copier
