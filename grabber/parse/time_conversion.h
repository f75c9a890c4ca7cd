// The guide's clock-time cell ("20:30 - 21:15") to two 14-digit stamps yyyymmddhhnnss.
#pragma once

#include <string>

#include "common/calendar.h"
#include "grabber/kavrel_state.h"
#include "grabber/run_log_sink.h"

namespace kavrel {

// Fills startStamp and stopStamp from timeText for the day today + DagOffset (today is the
// run's fixed date, never the clock's). Reads and sets EveningSeen; logs unreadable times
// when LogFailConnect is on.
void MaakDatumStringVan(KavrelState& state, const common::LocalDateTime& today, RunLogSink& log,
                        const std::string& timeText, std::string& startStamp,
                        std::string& stopStamp);

// A time of day "h:m" or "h:m:s" (blanks around each number allowed) as seconds since
// midnight; false when the text is not such a time.
bool ParseTimeOfDay(const std::string& text, int& seconds);

// yyyymmdd followed by hhnnss.
std::string MakeStamp(const common::LocalDateTime& day, int secondsOfDay);

}  // namespace kavrel
