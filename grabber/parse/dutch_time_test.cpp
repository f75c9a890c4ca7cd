#include "grabber/parse/dutch_time.h"

#include <gtest/gtest.h>

#include <vector>

namespace grabber {
namespace {

TEST(DutchTime, TheChangesOf2026And2027) {
  EXPECT_EQ(LastSunday(2026, 3), 29);
  EXPECT_EQ(LastSunday(2026, 10), 25);
  EXPECT_EQ(LastSunday(2027, 3), 28);
  EXPECT_EQ(LastSunday(2027, 10), 31);
  EXPECT_EQ(LastSunday(2024, 2), 25);  // a leap year's February
  struct Case { int y, mo, d, h, mi, s, want; } cases[] = {
      {2026, 3, 29, 0, 59, 59, 60},  {2026, 3, 29, 1, 0, 0, 120},   {2026, 10, 25, 0, 59, 59, 120},
      {2026, 10, 25, 1, 0, 0, 60},   {2027, 3, 28, 0, 59, 59, 60},  {2027, 3, 28, 1, 0, 0, 120},
      {2027, 10, 31, 0, 59, 59, 120}, {2027, 10, 31, 1, 0, 0, 60},  {2026, 7, 15, 12, 0, 0, 120},
      {2026, 12, 31, 23, 59, 59, 60}, {2027, 1, 1, 0, 0, 0, 60},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DutchOffsetMinutes(CivilSeconds(c.y, c.mo, c.d, c.h, c.mi, c.s)), c.want)
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << " UTC";
  }
  EXPECT_EQ(CivilSeconds(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(CivilSeconds(2026, 7, 15, 12, 0, 0), 1784116800);
}

TEST(DutchTime, OneStampOnItsOwn) {
  struct Case { const char* stamp; const char* want; } cases[] = {
      {"20260329015959", " +0100"}, {"20260329023000", " +0100"},  // the hour March skips
      {"20260329030000", " +0200"}, {"20260715200000", " +0200"},
      {"20261025015959", " +0200"}, {"20261025023000", " +0200"},  // the first of the repeated hour
      {"20261025030000", " +0100"}, {"20270328030000", " +0200"}, {"20271031025959", " +0200"},
      {"20271031030000", " +0100"}, {"20261231235959", " +0100"},
      {"2026032903000", ""},        {"", ""},                       {"2026x329030000", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DutchZoneOfStamp(c.stamp), c.want) << c.stamp;
}

struct Row {
  std::string start, stop;       // as the time conversion made them
  std::string wantStop;          // after the zones (a stop may move back a day)
  std::string startZone, stopZone;
};

void ExpectRows(const std::vector<Row>& rows) {
  DutchZones zones;
  zones.Reset();
  for (const Row& row : rows) {
    std::string stop = row.stop;
    std::string startZone, stopZone;
    zones.OfRow(row.start, stop, startZone, stopZone);
    EXPECT_EQ(stop, row.wantStop) << row.start;
    EXPECT_EQ(startZone, row.startZone) << row.start;
    EXPECT_EQ(stopZone, row.stopZone) << row.start;
  }
}

TEST(DutchZones, TheListingOrderTellsTheRepeatedHourApart) {
  // Saturday evening to Sunday morning, 24/25 October 2026, as one channel-day lists it.
  ExpectRows({
      {"20261024230000", "20261025013000", "20261025013000", " +0200", " +0200"},
      {"20261025013000", "20261025025000", "20261025025000", " +0200", " +0200"},
      // 02:50 summer time to 02:20 winter time: 30 minutes, not a day.
      {"20261025025000", "20261026022000", "20261025022000", " +0200", " +0100"},
      {"20261025022000", "20261025033000", "20261025033000", " +0100", " +0100"},
      {"20261025033000", "20261025060000", "20261025060000", " +0100", " +0100"},
  });
}

TEST(DutchZones, AProgrammeSpanningAChangeHasTwoOffsets) {
  ExpectRows({
      // March: 01:30 winter time to 03:30 summer time.
      {"20260329013000", "20260329033000", "20260329033000", " +0100", " +0200"},
      {"20270328003000", "20270328040000", "20270328040000", " +0100", " +0200"},
  });
  ExpectRows({
      // October 2027: a film from 01:00 summer time to 02:40, the first 02:40 after its start.
      {"20271031010000", "20271031024000", "20271031024000", " +0200", " +0200"},
      {"20271031024000", "20271101021000", "20271031021000", " +0200", " +0100"},
  });
  // A new channel-day starts afresh: the first row of the repeated hour is the first one.
  ExpectRows({{"20261025022000", "20261025023000", "20261025023000", " +0200", " +0200"}});
  // A day without a change and a stop past midnight keeps its days.
  ExpectRows({{"20260714233000", "20260715003000", "20260715003000", " +0200", " +0200"}});
}

}  // namespace
}  // namespace grabber

namespace grabber {
namespace {

TEST(DutchLocalTime, TheDutchClockWhateverTheMachinesZone) {
  using common::LocalDateTime;
  struct Case { LocalDateTime utc; LocalDateTime dutch; } cases[] = {
      // Winter: one hour on, across midnight and the year's end.
      {{2026, 12, 17, 23, 30, 0, 0}, {2026, 12, 18, 0, 30, 0, 0}},
      {{2026, 12, 31, 23, 0, 0, 0}, {2027, 1, 1, 0, 0, 0, 0}},
      {{2026, 12, 17, 22, 59, 59, 0}, {2026, 12, 17, 23, 59, 59, 0}},
      // Summer: two hours on.
      {{2026, 7, 1, 22, 15, 0, 0}, {2026, 7, 2, 0, 15, 0, 0}},
      {{2026, 7, 1, 21, 59, 0, 0}, {2026, 7, 1, 23, 59, 0, 0}},
      // The changes: 29 March 2026 01:00 UTC and 25 October 2026 01:00 UTC.
      {{2026, 3, 29, 0, 59, 0, 0}, {2026, 3, 29, 1, 59, 0, 0}},
      {{2026, 3, 29, 1, 0, 0, 0}, {2026, 3, 29, 3, 0, 0, 0}},
      {{2026, 10, 25, 0, 30, 0, 0}, {2026, 10, 25, 2, 30, 0, 0}},
      {{2026, 10, 25, 1, 30, 0, 0}, {2026, 10, 25, 2, 30, 0, 0}},
      {{2028, 2, 28, 23, 0, 0, 0}, {2028, 2, 29, 0, 0, 0, 0}},  // a leap day
  };
  for (const auto& c : cases) {
    const LocalDateTime got = DutchLocalTime(c.utc);
    EXPECT_EQ(common::Compare(got, c.dutch), 0)
        << c.utc.year << "-" << c.utc.month << "-" << c.utc.day << " " << c.utc.hour << ":" << c.utc.minute << " gave "
        << got.year << "-" << got.month << "-" << got.day << " " << got.hour << ":" << got.minute;
  }
}

}  // namespace
}  // namespace grabber
