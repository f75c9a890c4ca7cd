// Calendar sums on civil dates and times: days added, day numbers, ordering. Pure arithmetic
// on the proleptic Gregorian calendar; reading the clock is the platform's job.
#pragma once

#include <cstdint>

namespace common {

// A civil local date and time, as the user's clock shows it.
struct LocalDateTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  int millisecond = 0;

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// The same time moved by whole days (calendar arithmetic, time of day kept).
LocalDateTime AddDays(const LocalDateTime& t, int days);
// Days since 1970-01-01 of the date part; handy for comparisons and day counts. A month
// outside 1-12 or a day outside the month counts on into the years and months around it.
int64_t DayNumber(const LocalDateTime& t);
// The date of a day number (days since 1970-01-01) at 00:00:00.000: DayNumber's inverse.
LocalDateTime DateOfDayNumber(int64_t days);
// The number of days of a month (28-31), leap years counted.
int DaysInMonth(int year, int month);
// The day of the week of the date part: 0 Sunday, 1 Monday .. 6 Saturday.
int Weekday(const LocalDateTime& t);
// The date part only (time of day 00:00:00.000).
LocalDateTime DateOnly(const LocalDateTime& t);
// Ordering of two date-times.
int Compare(const LocalDateTime& a, const LocalDateTime& b);
// True for a real date (years 1-9999, month lengths, leap years) and a clock time of
// 00:00:00-23:59:59; the milliseconds are not looked at.
bool IsValid(const LocalDateTime& t);

}  // namespace common
