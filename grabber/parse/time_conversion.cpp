#include "grabber/parse/time_conversion.h"

#include <cstdio>

#include "grabber/parse/string_rules.h"

namespace grabber {
namespace {

constexpr int kEveningStart = 18 * 3600;  // a start after this marks the evening
constexpr int kMorningEnd = 17 * 3600;    // after the evening, starts before this are next-day

// Reads one number with optional blanks around it from text at pos; false if no digits.
bool ReadNumber(const std::string& text, size_t& pos, int& value) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  const size_t start = pos;
  long long v = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (v < 1000000) v = v * 10 + (text[pos] - '0');
    ++pos;
  }
  if (pos == start) return false;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  value = static_cast<int>(v);
  return true;
}

std::string ShortDate(const common::LocalDateTime& t) {
  return std::to_string(t.day) + "-" + std::to_string(t.month) + "-" + std::to_string(t.year);
}

}  // namespace

bool ParseTimeOfDay(const std::string& text, int& seconds) {
  size_t pos = 0;
  int hours = 0;
  int minutes = 0;
  int secs = 0;
  if (!ReadNumber(text, pos, hours)) return false;
  if (pos >= text.size() || text[pos] != ':') return false;
  ++pos;
  if (!ReadNumber(text, pos, minutes)) return false;
  if (pos < text.size()) {
    if (text[pos] != ':') return false;
    ++pos;
    if (!ReadNumber(text, pos, secs)) return false;
    if (pos != text.size()) return false;
  }
  if (hours > 23 || minutes > 59 || secs > 59) return false;
  seconds = (hours * 60 + minutes) * 60 + secs;
  return true;
}

std::string MakeStamp(const common::LocalDateTime& day, int secondsOfDay) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d", day.year % 10000, day.month,
                day.day, secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60);
  return buffer;
}

void MaakDatumStringVan(const RowDay& row, bool& eveningSeen, bool& keepDoubleSlash, RunLogSink& log,
                        const std::string& timeText, std::string& startStamp, std::string& stopStamp) {
  const common::LocalDateTime today = common::DateOnly(row.today);
  common::LocalDateTime day = common::AddDays(today, row.dayOffset);

  std::string startText;
  std::string stopText;
  SplitString(keepDoubleSlash, timeText, "-", startText, stopText);
  const bool halfMissing = startText.empty() || stopText.empty();
  if (startText.empty()) startText = "0:0";
  if (stopText.empty()) stopText = startText;
  if (halfMissing) startText = stopText;

  int start = 0;
  if (!ParseTimeOfDay(startText, start)) {
    if (row.logFailures) {
      log.SchrijfFOutLog(ShortDate(today) +
                         "Fout met het schrijven van de begintijd, source string was : " +
                         QuoteForLog(timeText));
    }
    start = 0;
  }
  int stop = 0;
  if (!ParseTimeOfDay(stopText, stop)) {
    if (row.logFailures) {
      log.SchrijfFOutLog(ShortDate(today) +
                         "Fout met het schrijven van de begindatum, source string was : " +
                         QuoteForLog(timeText));
    }
    stop = start;
  }

  common::LocalDateTime startDay = day;
  common::LocalDateTime stopDay = day;
  if (stop < start) stopDay = common::AddDays(day, 1);  // the programme runs past midnight

  if (row.intelligentTimeAnalyses) {
    if (start > kEveningStart) eveningSeen = true;
    // A morning row after the evening rows belongs to the next calendar day. Both stamps
    // move by one day from where they stand, so a stop past midnight stays after the start.
    if (eveningSeen && start < kMorningEnd) {
      startDay = common::AddDays(startDay, 1);
      stopDay = common::AddDays(stopDay, 1);
    }
  }
  startStamp = MakeStamp(startDay, start);
  stopStamp = MakeStamp(stopDay, stop);
}

}  // namespace grabber
