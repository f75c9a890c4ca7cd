#include "grabber/run/run_log.h"

#include "grabber/messages.h"

namespace grabber {

std::string LogDateTimeText(const common::LocalDateTime& t) {
  std::string text = std::to_string(t.day) + "-" + std::to_string(t.month) + "-" + std::to_string(t.year);
  if (t.hour != 0 || t.minute != 0 || t.second != 0) {
    text += " " + std::to_string(t.hour) + ":" + (t.minute < 10 ? "0" : "") + std::to_string(t.minute);
  }
  return text;
}

void RunLog::SchrijfFOutLog(const std::string& message) {
  const std::string line = LogDateTimeText(clock_.Now()) + " " + message + "\r\n";
  // Past its size bound the log starts anew; the previous one stays as ".1" (one generation).
  // A log that cannot be renamed grows on, and the error stream says why, once.
  if (files_.Stat(path_).size > kRotateLogBytes) {
    const platform::Status rotated = files_.RenameFile(path_, path_ + ".1");
    if (!rotated.ok() && errors_ != nullptr && !rotationRefused_) {
      ErrorLine(*errors_, WithCause("the run log is not started anew", rotated.ToString()));
    }
    rotationRefused_ = !rotated.ok();
  }
  const platform::Status appended = files_.AppendToFile(path_, line);
  if (appended.ok()) return;
  const std::string what = appended.what() == "cannot open" ? "cannot open the log file " : "cannot write to the log file ";
  throw LogWriteError(WithCause(what + path_, appended.cause()));
}

}  // namespace grabber
