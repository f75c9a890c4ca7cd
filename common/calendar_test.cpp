/*
 * Checks the calendar functions against tables of fixed dates, with most of the weight on leap
 * years, year ends and fields outside their ranges. The tables build their dates with At and
 * compare whole LocalDateTime values, so a changed time of day fails a test just as a wrong date
 * does. Day numbers are checked in both directions, and the carrying of odd fields by comparing
 * them with the ordinary date they stand for.
 */
#include "common/calendar.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// Fields are stored unchecked, which lets the tests build dates such as month 13 or day 0. The
// milliseconds stay 0.
LocalDateTime At(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  LocalDateTime t;
  t.year = y; t.month = m; t.day = d; t.hour = hh; t.minute = mm; t.second = ss;
  return t;
}

TEST(AddDays, CrossesMonthYearAndLeapDayKeepingTimeOfDay) {
  // 28 February plus one day is the 29th in 2008 but 1 March in 2007, and -1 from 1 January goes
  // back a year.
  struct Case { LocalDateTime from; int days; LocalDateTime want; } cases[] = {
      {At(2008, 3, 14, 20, 30), 1, At(2008, 3, 15, 20, 30)},
      {At(2008, 2, 28, 1, 2, 3), 1, At(2008, 2, 29, 1, 2, 3)},
      {At(2007, 2, 28), 1, At(2007, 3, 1)},
      {At(2026, 12, 31, 23, 59, 59), 1, At(2027, 1, 1, 23, 59, 59)},
      {At(2026, 1, 1), -1, At(2025, 12, 31)},
      {At(1976, 3, 27), 1, At(1976, 3, 28)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddDays(c.from, c.days), c.want) << c.from.year << "-" << c.from.month << "-" << c.from.day;
  }
}

TEST(Compare, OrdersByDateThenTime) {
  // The earlier date has the later hour, so this fails if the time of day is weighed before the
  // date.
  EXPECT_LT(Compare(At(2008, 3, 14, 23), At(2008, 3, 15, 0)), 0);
  EXPECT_GT(Compare(At(2008, 3, 14, 0, 0, 1), At(2008, 3, 14)), 0);
  EXPECT_EQ(Compare(At(2008, 3, 14, 5), At(2008, 3, 14, 5)), 0);
  EXPECT_EQ(DayNumber(At(1970, 1, 2)), 1);
}

TEST(DayNumber, CountsFrom1970BothWaysAndDateOfDayNumberTurnsItBack) {
  // Numbers before 1970 are negative: 31 December 1969 is -1, a Wednesday (3).
  struct Case { LocalDateTime date; int64_t number; int weekday; } cases[] = {
      {At(1970, 1, 1), 0, 4},           {At(1969, 12, 31), -1, 3},     {At(1900, 3, 1), -25508, 4},
      {At(2000, 2, 29), 11016, 2},      {At(2026, 3, 29), 20541, 0},   {At(2027, 10, 31), 21122, 0},
      {At(1601, 1, 1), -134774, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DayNumber(c.date), c.number) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    // This holds only because the table's dates have no time of day, as DateOfDayNumber returns
    // midnight.
    EXPECT_EQ(DateOfDayNumber(c.number), c.date) << c.number;
    EXPECT_EQ(Weekday(c.date), c.weekday) << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
  // Fields outside their ranges count on into the neighbouring months and years.
  EXPECT_EQ(DayNumber(At(2025, 13, 1)), DayNumber(At(2026, 1, 1)));
  // Month 0 is where plain division would go wrong: -1 / 12 is 0, which would leave month 0 in the
  // same year.
  EXPECT_EQ(DayNumber(At(2026, 0, 31)), DayNumber(At(2025, 12, 31)));
  // Month -11 gives months = -12, exactly one year back; the carry is (-12 - 11) / 12 = -1, not
  // -2.
  EXPECT_EQ(DayNumber(At(2026, -11, 1)), DayNumber(At(2025, 1, 1)));
  EXPECT_EQ(DayNumber(At(2026, 3, 0)), DayNumber(At(2026, 2, 28)));
  EXPECT_EQ(DayNumber(At(2024, 2, 30)), DayNumber(At(2024, 3, 1)));
  // The time of day plays no part in the day or its weekday.
  EXPECT_EQ(Weekday(At(2026, 3, 29, 23, 59, 59)), 0);
}

TEST(DaysInMonth, MonthLengthsAndLeapYears) {
  // 2000 and 1900 tell the century rule apart: only the one divisible by 400 has a 29 February.
  struct Case { int year, month, days; } cases[] = {
      {2026, 1, 31}, {2026, 2, 28}, {2024, 2, 29}, {2000, 2, 29}, {1900, 2, 28}, {2026, 4, 30},
      {2026, 6, 30}, {2026, 7, 31}, {2026, 8, 31}, {2026, 9, 30}, {2026, 11, 30}, {2026, 12, 31},
  };
  for (const auto& c : cases) EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(IsValid, MonthLengthsLeapYearsAndClockRanges) {
  // Each false row breaks one rule only, so a failure points at the check that is wrong.
  struct Case { LocalDateTime t; bool valid; } cases[] = {
      {At(2024, 2, 29), true},         {At(2023, 2, 29), false},       {At(2000, 2, 29), true},
      {At(1900, 2, 29), false},        {At(2026, 4, 30), true},        {At(2026, 4, 31), false},
      {At(2026, 12, 31, 23, 59, 59), true}, {At(2026, 13, 1), false},  {At(2026, 0, 1), false},
      {At(2026, 1, 0), false},         {At(2026, 1, 1, 24), false},    {At(2026, 1, 1, 0, 60), false},
      {At(2026, 1, 1, 0, 0, 60), false}, {At(2026, 1, 1, -1), false},  {At(0, 1, 1), false},
      {At(9999, 12, 31), true},        {At(10000, 1, 1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValid(c.t), c.valid) << c.t.year << "-" << c.t.month << "-" << c.t.day << " " << c.t.hour << ":"
                                     << c.t.minute << ":" << c.t.second;
  }
}

}  // namespace
}  // namespace common
