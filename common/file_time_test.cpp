#include "common/file_time.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(PackFileTime, RoundTripsAtTwoSecondResolution) {
  LocalDateTime t;
  t.year = 2026; t.month = 12; t.day = 15; t.hour = 20; t.minute = 59; t.second = 31;
  LocalDateTime want = t;
  want.second = 30;
  EXPECT_EQ(UnpackFileTime(PackFileTime(t)), want);
  LocalDateTime old;
  old.year = 1979;
  EXPECT_EQ(PackFileTime(old), 0u);
  LocalDateTime first;
  first.year = 1980; first.month = 1; first.day = 1;
  EXPECT_EQ(PackFileTime(first), (1u << 5 | 1u) << 16);
}

// Every year the 7-bit year field holds keeps its stamp, the receiver's as well as the PC's;
// the years on either side of it count as no date.
TEST(PackFileTime, TheYearFieldHolds1980To2107) {
  struct Case { int year; bool kept; } cases[] = {
      {1979, false}, {1980, true}, {2099, true}, {2100, true}, {2107, true}, {2108, false},
  };
  for (const auto& c : cases) {
    LocalDateTime t;
    t.year = c.year; t.month = 12; t.day = 31; t.hour = 23; t.minute = 59; t.second = 58;
    const uint32_t packed = PackFileTime(t);
    if (c.kept) {
      EXPECT_EQ(UnpackFileTime(packed), t) << c.year;
    } else {
      EXPECT_EQ(packed, 0u) << c.year;
    }
  }
}

}  // namespace
}  // namespace common
