// The guide's clock-time cell ("20:30 - 21:15") to two 14-digit stamps yyyymmddhhnnss.
#pragma once

#include <string>

#include <cstdint>

#include "common/calendar.h"
#include "grabber/parse/run_log_sink.h"

namespace grabber {

// What the stamps of a row depend on besides its text: the run's fixed today (never the
// clock's), the day offset of the listing part being read, and two settings.
struct RowDay {
  common::LocalDateTime today;
  int32_t dayOffset = 0;                  // DagOffset
  bool intelligentTimeAnalyses = true;    // UseIntelligentTimeAnalyses
  bool logFailures = true;                // LogFailConnect
};

// Fills startStamp and stopStamp from timeText for the day today + dayOffset. Reads and sets
// eveningSeen (the channel-day's evening rule) and keepDoubleSlash (SplitString); logs
// unreadable times when logFailures is on.
void MaakDatumStringVan(const RowDay& row, bool& eveningSeen, bool& keepDoubleSlash, RunLogSink& log,
                        const std::string& timeText, std::string& startStamp, std::string& stopStamp);

// A time of day "h:m" or "h:m:s" (blanks around each number allowed) as seconds since
// midnight; false when the text is not such a time.
bool ParseTimeOfDay(const std::string& text, int& seconds);

// yyyymmdd followed by hhnnss.
std::string MakeStamp(const common::LocalDateTime& day, int secondsOfDay);

}  // namespace grabber
