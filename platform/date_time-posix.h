// The calendar fields of the C library's broken-down time as the programs hold a date and time.
#pragma once

#include <time.h>

#include "common/calendar.h"

namespace platform::posix {

// Seconds past 59 (a leap second) count as 59: no stamp holds them.
inline common::LocalDateTime DateTimeOf(const tm& t) {
  common::LocalDateTime d;
  d.year = t.tm_year + 1900;
  d.month = t.tm_mon + 1;
  d.day = t.tm_mday;
  d.hour = t.tm_hour;
  d.minute = t.tm_min;
  d.second = t.tm_sec > 59 ? 59 : t.tm_sec;
  return d;
}

}  // namespace platform::posix
