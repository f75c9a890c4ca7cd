// The calendar fields of a Windows SYSTEMTIME as the programs hold a date and time.
#pragma once

#include <windows.h>

#include "common/calendar.h"

namespace platform::win32 {

// Seconds past 59 (a leap second) count as 59: no stamp holds them.
inline common::LocalDateTime DateTimeOf(const SYSTEMTIME& st) {
  common::LocalDateTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond > 59 ? 59 : st.wSecond;
  return t;
}

}  // namespace platform::win32
