// Cutting a fetched page into lines, keeping only the lines of one wanted day for a
// listing page (the day window) or all lines for a detail page (GeenDagFilter).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/calendar.h"
#include "grabber/parse/fixed_table.h"
#include "grabber/parse/run_log_sink.h"

namespace grabber {

// Stores the lines of body in slots 1..count of table. Every CR and every LF ends a line.
// Unless day equals GeenDagFilter, only the lines after day's heading are stored, up to
// and including the next day's heading. Slots above count are left as they were.
void ZetHtmlBodyOmInStringList(RunLogSink& log, const std::string& body, PageLineTable& table,
                               int32_t& count, const common::LocalDateTime& day);

// The same split with the storing of each line left to store(slot, line), which returns
// the stored text. A store that runs out of memory costs that line only: the failure is
// logged and the scan goes on.
using LineStore = std::function<const std::string&(int32_t slot, std::string_view line)>;
void SplitBodyIntoLines(RunLogSink& log, const std::string& body, const LineStore& store,
                        int32_t& count, const common::LocalDateTime& day);

// True when line is the day heading of day: it contains "<h4>", the day of the month as
// two digits and a blank, the Dutch month name and the four-digit year (any case).
bool BepaalOfRegelIsGewensteDag(const std::string& line, const common::LocalDateTime& day);

// True when some line of body is a day heading: it contains "<h4>" and a Dutch month name
// (any case). A listing page without one (a notice, an error text) holds no day.
bool HoldsDayHeading(const std::string& body);

// True when some line of body is the day heading of day. A listing page that holds day
// headings but not this one gives no row of the day, however often it is read.
bool ListsDay(const std::string& body, const common::LocalDateTime& day);

// The run log's line for a day that no channel's listing has.
std::string DayOutsideTheGuideLine(int dag);

// Dutch month name for month 1..12.
const char* DutchMonthName(int month);

}  // namespace grabber
