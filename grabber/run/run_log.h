// The run log: one dated line per message, appended to a text file beside the program.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/calendar.h"
#include "grabber/run_log_sink.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace grabber {

// A log line that could not be written. It goes to the caller; where nobody catches it, it
// ends the run.
class LogWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "d-m-yyyy h:nn", or only "d-m-yyyy" when the time is exactly 0:00:00.
std::string LogDateTimeText(const common::LocalDateTime& t);

// A log past this size is renamed to its name + ".1" (replacing an older one) before the next
// line, so the log of years of daily runs stays small.
inline constexpr unsigned long long kRotateLogBytes = 1ull << 20;

class RunLog : public RunLogSink {
 public:
  // path: the log file (the program path with ".log") in files. Every line takes its time stamp
  // from clock; no line waits (a log line asks nothing of the site). errors (when given) hears
  // why a full log could not be started anew.
  RunLog(platform::FileSystem& files, std::string path, const platform::Clock& clock, std::ostream* errors = nullptr)
      : files_(files), path_(std::move(path)), clock_(clock), errors_(errors) {}

  // Opens the file for appending (creating it), writes the line
  // date-time, blank, message, CR LF, and closes it. Throws LogWriteError, whose text names
  // the file and the system's cause ("cannot open the log file PATH: CAUSE").
  void SchrijfFOutLog(const std::string& message) override;

  const std::string& Path() const { return path_; }

 private:
  platform::FileSystem& files_;
  std::string path_;
  const platform::Clock& clock_;
  std::ostream* errors_;
  bool rotationRefused_ = false;  // said on errors already
};

}  // namespace grabber
