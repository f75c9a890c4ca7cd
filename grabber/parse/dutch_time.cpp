/*
 * Works out Dutch clock time and zone suffixes from seconds counted as plain calendar sums.
 * DutchOffsetMinutes goes from an instant to its offset; OffsetOfLocal goes the other way and
 * tries both offsets on a local time, since that time may exist twice or not at all. Stamps are
 * parsed to civil seconds first, and subtracting the offset found gives the instant. DutchZones
 * remembers the last readable start between rows, so rows must come in listing order, with Reset
 * before a new channel-day.
 */
#include "grabber/parse/dutch_time.h"

namespace grabber {
namespace {

constexpr int64_t kDay = 86400;

// Rounds down where C++ division rounds toward zero: one second before 1970 is -1, which must give
// day -1 and not day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

// A 14-digit stamp as civil seconds (the local clock read as if it were UTC).
bool ParseStamp(const std::string& stamp, int64_t& civil) {
  if (stamp.size() != 14) return false;
  for (const char c : stamp) {
    if (c < '0' || c > '9') return false;
  }
  const auto field = [&](size_t at, size_t length) { return std::stoi(stamp.substr(at, length)); };
  civil = CivilSeconds(field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2), field(12, 2));
  return true;
}

// The offset of a local time: the one interpretation that exists; in the repeated hour the
// first unless that lies before floor (when there is one); in the skipped hour +0100.
int OffsetOfLocal(int64_t civil, bool hasFloor, int64_t floor) {
  const int64_t summerUtc = civil - 7200;
  // 25 October 2026 02:30 is 00:30 UTC by summer time and 01:30 UTC by winter time; the change is
  // at 01:00 UTC, so both readings hold. 29 March 2026 02:30 fails both.
  const bool summer = DutchOffsetMinutes(summerUtc) == 120;
  const bool winter = DutchOffsetMinutes(civil - 3600) == 60;
  if (summer && winter) return !hasFloor || summerUtc >= floor ? 120 : 60;
  return summer ? 120 : 60;
}

bool InRepeatedHour(int64_t civil) {
  return DutchOffsetMinutes(civil - 7200) == 120 && DutchOffsetMinutes(civil - 3600) == 60;
}

}  // namespace

common::LocalDateTime DutchLocalTime(const common::LocalDateTime& utc) {
  const int64_t utcSeconds = CivilSeconds(utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second);
  const int64_t local = utcSeconds + int64_t{DutchOffsetMinutes(utcSeconds)} * 60;
  const int64_t days = FloorDiv(local, kDay);
  const int64_t secondOfDay = local - days * kDay;
  common::LocalDateTime t = common::DateOfDayNumber(days);
  t.hour = static_cast<int>(secondOfDay / 3600);
  t.minute = static_cast<int>(secondOfDay / 60 % 60);
  t.second = static_cast<int>(secondOfDay % 60);
  t.millisecond = utc.millisecond;
  return t;
}

int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second) {
  return common::DayNumber(common::LocalDateTime{year, month, day}) * kDay + hour * 3600 + minute * 60 + second;
}

int LastSunday(int year, int month) {
  const int last = common::DaysInMonth(year, month);
  // Needs Sunday to be weekday 0: 31 March 2026 is a Tuesday, so 31 - 2 = 29.
  return last - common::Weekday(common::LocalDateTime{year, month, last});
}

int DutchOffsetMinutes(int64_t utcSeconds) {
  const int year = common::DateOfDayNumber(FloorDiv(utcSeconds, kDay)).year;
  const int64_t summerStart = CivilSeconds(year, 3, LastSunday(year, 3), 1, 0, 0);
  const int64_t summerEnd = CivilSeconds(year, 10, LastSunday(year, 10), 1, 0, 0);
  return utcSeconds >= summerStart && utcSeconds < summerEnd ? 120 : 60;
}

std::string ZoneSuffix(int offsetMinutes) { return offsetMinutes == 120 ? " +0200" : " +0100"; }

void DutchZones::OfRow(const std::string& start, std::string& stop, std::string& startZone, std::string& stopZone) {
  startZone.clear();
  stopZone.clear();
  int64_t startCivil = 0;
  const bool startOk = ParseStamp(start, startCivil);
  int64_t startUtc = 0;
  if (startOk) {
    const int offset = OffsetOfLocal(startCivil, seen_, lastStartUtc_);
    startUtc = startCivil - offset * 60;
    seen_ = true;
    lastStartUtc_ = startUtc;
    startZone = ZoneSuffix(offset);
  }
  int64_t stopCivil = 0;
  if (!ParseStamp(stop, stopCivil)) return;
  if (startOk) {
    // "02:50 - 02:20" on the night the clock goes back: the stop is the second 02:20, on the
    // start's day, not a day later.
    const int64_t sameDay = stopCivil - kDay;
    // A start at 02:50 +0200 is 00:50 UTC and the second 02:20 is 01:20 UTC, so the stop moves
    // back. A start at 02:50 +0100 is 01:50 UTC, and the stop keeps its later day.
    if (FloorDiv(stopCivil, kDay) == FloorDiv(startCivil, kDay) + 1 && sameDay < startCivil &&
        InRepeatedHour(sameDay) && sameDay - 3600 > startUtc) {
      stopCivil = sameDay;
      stop = start.substr(0, 8) + stop.substr(8);
    }
  }
  // The row's own start is the floor here, not the previous row's.
  stopZone = ZoneSuffix(OffsetOfLocal(stopCivil, startOk, startUtc));
}

std::string DutchZoneOfStamp(const std::string& stamp) {
  int64_t civil = 0;
  if (!ParseStamp(stamp, civil)) return std::string();
  return ZoneSuffix(OffsetOfLocal(civil, false, 0));
}

}  // namespace grabber
