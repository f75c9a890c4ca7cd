/*
 * Checks the name masks of a folder search and the packed form of file times, without touching a
 * disk.
 */
#include "platform/pc_dir.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// "Test" matches "*.*" only through the rule for names without a dot, and "ab" matches "ab?"
// because a "?" left over may take nothing. Letter case counts.
TEST(PcMaskMatches, Table) {
  struct Case { const char* name; const char* pattern; bool want; } cases[] = {
      {"Test.rec", "*.*", true},   {"Test", "*.*", true},       {"Test", "*", true},
      {"Test.rec", "*.rec", true}, {"Test.rec", "*.txt", false}, {"Test.rec", "T??t.rec", true},
      {"Test.rec", "Test.rec", true}, {"Test.rec", "test.rec", false}, {"a.b.rec", "*.rec", true},
      {"abc", "ab?", true},        {"ab", "ab?", true},          {"Test.rec", "T*c", true},
      {"Test.rec", "x*", false},   {"Journaal 20:00.rec", "Journaal*", true},
      // A name holding "*" itself: the pattern's "*" stays the wildcard.
      {"*/", "*", true},           {"*x.rec", "*.rec", true},    {"a*b", "a*", true},
  };
  for (const auto& c : cases) EXPECT_EQ(PcMaskMatches(c.name, c.pattern), c.want) << c.name << " vs " << c.pattern;
}

TEST(PackFileTime, RoundTripsAtTwoSecondResolution) {
  LocalDateTime t;
  t.year = 2026; t.month = 12; t.day = 15; t.hour = 20; t.minute = 59; t.second = 31;
  LocalDateTime want = t;
  // Seconds are stored halved: 31 / 2 gives 15, which unpacks to 30.
  want.second = 30;
  EXPECT_EQ(UnpackFileTime(PackFileTime(t)), want);
  LocalDateTime old;
  old.year = 1979;
  // The year is kept as an offset from 1980, so an earlier one has no packed form and gives 0.
  EXPECT_EQ(PackFileTime(old), 0u);
  LocalDateTime first;
  first.year = 1980; first.month = 1; first.day = 1;
  // Year offset 0, month 1 from bit 5 and day 1 make 33. The date takes the upper half and
  // midnight leaves the lower half 0.
  EXPECT_EQ(PackFileTime(first), (1u << 5 | 1u) << 16);
}

}  // namespace
}  // namespace platform
