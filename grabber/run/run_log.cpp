#include "grabber/run/run_log.h"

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
  if (files_.Stat(path_).size > kRotateLogBytes) files_.RenameFile(path_, path_ + ".1");
  switch (files_.AppendToFile(path_, line)) {
    case platform::FileSystem::AppendResult::Appended: return;
    case platform::FileSystem::AppendResult::CannotOpen: throw LogWriteError("cannot open the log file " + path_);
    case platform::FileSystem::AppendResult::CannotWrite: throw LogWriteError("cannot write to the log file " + path_);
  }
}

}  // namespace grabber
