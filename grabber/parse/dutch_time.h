// The Dutch offset from UTC of the guide's stamps, by the rule itself: +0100, and +0200 from
// the last Sunday of March 01:00 UTC to the last Sunday of October 01:00 UTC. Plain calendar
// sums, so no answer depends on the machine's time zone or on a time-zone database.
#pragma once

#include <cstdint>
#include <string>

#include "common/calendar.h"

namespace grabber {

// Seconds since 1970-01-01 00:00 of a date and time of the proleptic Gregorian calendar.
int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second);

// The day of the month of the last Sunday of a month.
int LastSunday(int year, int month);

// The Dutch offset from UTC in minutes (60 or 120) at an instant given as UTC seconds.
int DutchOffsetMinutes(int64_t utcSeconds);

// The Dutch date and time of an instant given as its UTC date and time: what a clock in the
// Netherlands shows then, whatever the machine's own time zone.
common::LocalDateTime DutchLocalTime(const common::LocalDateTime& utc);

// The time-zone suffix of a stamp: " +0100" or " +0200".
std::string ZoneSuffix(int offsetMinutes);

// The offsets of the stamps of one channel-day, row by row in listing order. A local time in
// the hour that October repeats is the first one (+0200) unless the listing has already
// passed it: a start before the previous row's start, or a stop before its own start, is the
// second (+0100). A local time that March skips takes +0100.
class DutchZones {
 public:
  // A new channel-day: nothing seen yet.
  void Reset() { seen_ = false; }

  // The suffixes of a row's 14-digit stamps. A stop that the day rules put on the day after
  // its start only because its clock time lies before the start's, in the repeated hour, is
  // put back on the start's day. Stamps that are no 14-digit stamps get no suffix.
  void OfRow(const std::string& start, std::string& stop, std::string& startZone, std::string& stopZone);

 private:
  bool seen_ = false;
  int64_t lastStartUtc_ = 0;
};

// The suffix of one stamp on its own (the first of a repeated hour); empty for a text that is
// no 14-digit stamp.
std::string DutchZoneOfStamp(const std::string& stamp);

}  // namespace grabber
