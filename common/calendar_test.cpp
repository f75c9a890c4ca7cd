#include "common/calendar.h"

#include <gtest/gtest.h>

namespace common {
namespace {

LocalDateTime At(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  LocalDateTime t;
  t.year = y; t.month = m; t.day = d; t.hour = hh; t.minute = mm; t.second = ss;
  return t;
}

TEST(AddDays, CrossesMonthYearAndLeapDayKeepingTimeOfDay) {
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
  EXPECT_LT(Compare(At(2008, 3, 14, 23), At(2008, 3, 15, 0)), 0);
  EXPECT_GT(Compare(At(2008, 3, 14, 0, 0, 1), At(2008, 3, 14)), 0);
  EXPECT_EQ(Compare(At(2008, 3, 14, 5), At(2008, 3, 14, 5)), 0);
  EXPECT_EQ(DayNumber(At(1970, 1, 2)), 1);
}

TEST(IsValid, MonthLengthsLeapYearsAndClockRanges) {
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
