#include "grabber/run/run_log.h"

#include <fstream>

namespace kavrel {

std::string LogDateTimeText(const platform::LocalDateTime& t) {
  std::string text = std::to_string(t.day) + "-" + std::to_string(t.month) + "-" + std::to_string(t.year);
  if (t.hour != 0 || t.minute != 0 || t.second != 0) {
    text += " " + std::to_string(t.hour) + ":" + (t.minute < 10 ? "0" : "") + std::to_string(t.minute);
  }
  return text;
}

void RunLog::SchrijfFOutLog(const std::string& message) {
  pauser_.Pause(2000);
  std::ofstream out(path_, std::ios::binary | std::ios::app);
  if (!out) throw LogWriteError("cannot open the log file " + path_);
  const std::string line = LogDateTimeText(clock_.Now()) + " " + message + "\r\n";
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  out.close();
  if (out.fail()) throw LogWriteError("cannot write to the log file " + path_);
}

}  // namespace kavrel
