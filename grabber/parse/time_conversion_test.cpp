/*
 * Converts clock-time cells to start and stop stamps against a fake clock set to 14 March 2008,
 * and checks the stamps, the evening flag and the log. The fixture keeps its state between calls
 * to Row, as the rows of one channel-day share it, so the order of calls within a test matters: an
 * evening row changes how later morning rows are dated. ParseTimeOfDay is also tested alone,
 * without the fixture.
 */
#include "grabber/parse/time_conversion.h"

#include <gtest/gtest.h>

#include "grabber/fakes/run_log_sink.h"
#include "platform/fakes/clock.h"

namespace grabber {
namespace {

using testing::CollectingLog;
using platform::FakeClock;

// What the conversion of a channel-day's rows takes, with the settings' defaults.
struct RowInputs {
  struct {
    bool UseIntelligentTimeAnalyses = true;
    bool LogFailConnect = true;
  } settings;
  int32_t DagOffset = 0;
  // Carried from row to row; a test that starts a new channel-day has to set it back to false
  // itself.
  bool EveningSeen = false;
  bool KeepDoubleSlash = false;
};

class MaakDatumStringVanTest : public ::testing::Test {
 protected:
  // Converts one row; returns {start, stop}.
  std::pair<std::string, std::string> Row(const std::string& text) {
    std::string start, stop;
    // The clock's 15:42:07 has no effect on the stamps, because the conversion cuts today down to
    // its date.
    const RowDay row{clock.Now(), state.DagOffset, state.settings.UseIntelligentTimeAnalyses,
                     state.settings.LogFailConnect};
    MaakDatumStringVan(row, state.EveningSeen, state.KeepDoubleSlash, log, text, start, stop);
    return {start, stop};
  }

  RowInputs state;
  FakeClock clock{2008, 3, 14, 15, 42, 7};
  CollectingLog log;
};

// With one side missing, both stamps take the side that is there, so "- 21:00" starts and stops at
// 21:00; with both missing, midnight is used. None of this counts as a failure, hence the empty
// log at the end.
TEST_F(MaakDatumStringVanTest, SingleRowsOnToday) {
  struct Case { std::string text, start, stop; } cases[] = {
      {"20:30 - 21:15", "20080314203000", "20080314211500"},
      {"20:00", "20080314200000", "20080314200000"},
      {"21:00 - 21:00", "20080314210000", "20080314210000"},
      {"- 21:00", "20080314210000", "20080314210000"},
      {"", "20080314000000", "20080314000000"},
      {"9:5:30 - 9:6", "20080314090530", "20080314090600"},
      {" 07 : 45 -08:00 ", "20080314074500", "20080314080000"},
      {"10:00 - 11:00 //rest", "20080314100000", "20080314110000"},
  };
  for (const auto& c : cases) {
    // Without this reset the 20:30 row would leave the flag set, and "9:5:30 - 9:6" would move to
    // 15 March.
    state.EveningSeen = false;
    const auto [start, stop] = Row(c.text);
    EXPECT_EQ(start, c.start) << c.text;
    EXPECT_EQ(stop, c.stop) << c.text;
  }
  EXPECT_TRUE(log.messages.empty());
}

// The stop, 900 seconds, is less than the start, 85500, so only the stop moves to the 15th. The
// same row sets the flag but is not shifted by it, as its start is not before 17:00.
TEST_F(MaakDatumStringVanTest, StopBeforeStartGoesToNextDayAndSetsEveningSeen) {
  EXPECT_EQ(Row("23:45 - 00:15"), std::make_pair(std::string("20080314234500"), std::string("20080315001500")));
  EXPECT_TRUE(state.EveningSeen);
}

TEST_F(MaakDatumStringVanTest, MorningAfterEveningMovesToNextDayOnlyWithIntelligentAnalysis) {
  struct Case { bool intelligent; std::string start, stop; } cases[] = {
      {true, "20080315001500", "20080315010000"},
      {false, "20080314001500", "20080314010000"},
  };
  for (const auto& c : cases) {
    state.EveningSeen = false;
    state.settings.UseIntelligentTimeAnalyses = c.intelligent;
    // Run only for its effect on the flag; with the analysis off the flag is neither set nor read,
    // so the next row stays on the 14th.
    Row("23:45 - 00:15");
    EXPECT_EQ(Row("00:15 - 01:00"), std::make_pair(c.start, c.stop)) << c.intelligent;
  }
}

// Setting the flag takes a start after 18:00:00, and shifting takes a start before 17:00:00. So
// 17:00 (61200 seconds) stays on the day while 16:59:59 moves both stamps, and 18:00 leaves the
// flag off while 18:00:01 sets it.
TEST_F(MaakDatumStringVanTest, EveningBoundariesAreExclusive) {
  Row("23:45 - 00:15");
  EXPECT_EQ(Row("17:00 - 18:00"), std::make_pair(std::string("20080314170000"), std::string("20080314180000")));
  EXPECT_EQ(Row("16:59:59 - 17:30"), std::make_pair(std::string("20080315165959"), std::string("20080315173000")));

  state.EveningSeen = false;
  Row("18:00 - 19:00");
  EXPECT_FALSE(state.EveningSeen);
  EXPECT_EQ(Row("06:00 - 07:00"), std::make_pair(std::string("20080314060000"), std::string("20080314070000")));
  Row("18:00:01 - 19:00");
  EXPECT_TRUE(state.EveningSeen);
}

// A morning row that runs past midnight after the evening rows: the start moves one day,
// the stop moves one day from its own next-day position, so the stop stays after the start.
TEST_F(MaakDatumStringVanTest, WrappingRowAfterEveningKeepsStopAfterStart) {
  Row("20:00 - 21:00");
  const auto [start, stop] = Row("16:00 - 01:00");
  EXPECT_EQ(start, "20080315160000");
  EXPECT_EQ(stop, "20080316010000");
  // Comparing as text is enough: the stamps have a fixed width and run from year to second, so
  // text order is time order.
  EXPECT_LT(start, stop);
}

// Only the start falls back, to 0 seconds; the stop is still read from its own half.
TEST_F(MaakDatumStringVanTest, UnreadableStartFallsBackToMidnightAndLogs) {
  EXPECT_EQ(Row("geen tijd - 21:00"), std::make_pair(std::string("20080314000000"), std::string("20080314210000")));
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0],
            "14-3-2008Fout met het schrijven van de begintijd, source string was : geen tijd - 21:00");
}

TEST_F(MaakDatumStringVanTest, AHugeTimeTextIsQuotedShortInTheLog) {
  // There is no "-" in it, so the start text also serves as the stop and both parses fail, the
  // start's message coming first.
  const std::string huge = "x" + std::string(1000000, '9');
  Row(huge);
  ASSERT_EQ(log.messages.size(), 2u);  // neither half is a time
  EXPECT_EQ(log.messages[0], "14-3-2008Fout met het schrijven van de begintijd, source string was : " +
                                 huge.substr(0, 100) + "...");
  EXPECT_EQ(log.messages[1], "14-3-2008Fout met het schrijven van de begindatum, source string was : " +
                                 huge.substr(0, 100) + "...");
}

// Hour 24 is out of range. The stop then equals the start and is not less than it, so it does not
// move to the next day.
TEST_F(MaakDatumStringVanTest, UnreadableStopBecomesStartAndLogs) {
  EXPECT_EQ(Row("20:00 - 24:00"), std::make_pair(std::string("20080314200000"), std::string("20080314200000")));
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0],
            "14-3-2008Fout met het schrijven van de begindatum, source string was : 20:00 - 24:00");
}

TEST_F(MaakDatumStringVanTest, FailuresAreNotLoggedWithoutLogFailConnect) {
  state.settings.LogFailConnect = false;
  Row("x - y");
  EXPECT_TRUE(log.messages.empty());
}

// The offset is applied first and the evening shift adds to it: with offset 2, the 00:15 row lands
// on 14 + 2 + 1 = 17 March.
TEST_F(MaakDatumStringVanTest, DayOffsetMovesEveryStamp) {
  state.DagOffset = 2;
  EXPECT_EQ(Row("20:30 - 21:15"), std::make_pair(std::string("20080316203000"), std::string("20080316211500")));
  EXPECT_EQ(Row("23:45 - 00:15"), std::make_pair(std::string("20080316234500"), std::string("20080317001500")));
  EXPECT_EQ(Row("00:15 - 01:00"), std::make_pair(std::string("20080317001500"), std::string("20080317010000")));
  state.DagOffset = -1;
  state.EveningSeen = false;
  EXPECT_EQ(Row("20:00"), std::make_pair(std::string("20080313200000"), std::string("20080313200000")));
}

// The twenty nines check that a long number cannot overflow: digits stop being added once the
// value reaches a million, and the range check then rejects it.
TEST(ParseTimeOfDay, AcceptsHoursMinutesAndOptionalSeconds) {
  struct Case { std::string text; bool ok; int seconds; } cases[] = {
      {"0:0", true, 0},
      {"23:59:59", true, 86399},
      {" 7 : 05 ", true, 7 * 3600 + 300},
      {"24:00", false, 0},
      {"12:60", false, 0},
      {"12:00:60", false, 0},
      {"12", false, 0},
      {"12:", false, 0},
      {":30", false, 0},
      {"12:30:", false, 0},
      {"12:30pm", false, 0},
      {"12:30.5", false, 0},
      {"-1:30", false, 0},
      {"99999999999999999999:00", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    int seconds = -1;
    EXPECT_EQ(ParseTimeOfDay(c.text, seconds), c.ok) << "'" << c.text << "'";
    // A failed parse leaves seconds unwritten, so the value is compared only on success.
    if (c.ok) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
}

}  // namespace
}  // namespace grabber
