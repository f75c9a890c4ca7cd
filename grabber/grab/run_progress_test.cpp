#include "grabber/grab/run_progress.h"

#include <gtest/gtest.h>

#include "platform/fakes/clock.h"

namespace grabber {
namespace {

TEST(DoneFraction, CountsDaysAndChannelsOfTheRun) {
  struct Case {
    ProgressPoint at;
    double fraction;
  } cases[] = {
      {{1, 0, 20, 0, 7}, 0.0},
      {{11, 10, 20, 0, 7}, 0.5 / 7},
      {{1, 0, 20, 1, 7}, 1.0 / 7},
      {{20, 20, 20, 6, 7}, 1.0},
      {{5, 4, 4, 0, 1}, 1.0},      // never past the end
      {{1, 0, 20, 0, 0}, 0.0},     // a run without days
      {{1, 0, 0, 2, 3}, 0.0},      // a run without channels
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(DoneFraction(c.at), c.fraction) << c.at.channelsDone << " of " << c.at.channels << ", day "
                                                      << c.at.dag << " of " << c.at.days;
  }
}

TEST(TimeLeftText, RoundsToWholeMinutes) {
  struct Case {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "under a minute left"},      {59, "under a minute left"},   {60, "about 1 min left"},
      {89, "about 1 min left"},        {90, "about 2 min left"},      {3569, "about 59 min left"},
      {3570, "about 1 h 00 min left"}, {7500, "about 2 h 05 min left"}, {36000, "about 10 h 00 min left"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

TEST(RunProgress, EstimatesTheTimeLeftFromTheTimeTakenSoFar) {
  platform::FakeClock clock(2026, 12, 18, 10, 0, 0);
  RunProgress progress(clock);
  // 2 days of 4 channels: the first point gives no estimate.
  EXPECT_EQ(progress.StatusLine({1, 0, 4, 0, 2}, "NPO 1"), "channel 1 of 4, day 0, 0% done: NPO 1");
  // One channel of eight channel-days in 2 minutes: seven more take 14 minutes.
  clock.Set(platform::Date(2026, 12, 18, 10, 2, 0));
  EXPECT_EQ(progress.StatusLine({2, 1, 4, 0, 2}, "RTL 4"), "channel 2 of 4, day 0, 12% done, about 14 min left: RTL 4");
  // Half the run in 14 h 30 min, across midnight: as long again.
  clock.Set(platform::Date(2026, 12, 19, 0, 30, 0));
  EXPECT_EQ(progress.StatusLine({1, 0, 4, 1, 2}, "NPO 1"), "channel 1 of 4, day 1, 50% done, about 14 h 30 min left: NPO 1");
}

TEST(RunProgress, DaysBeforeTheFirstPointDoNotSpeedUpTheEstimate) {
  platform::FakeClock clock(2026, 12, 18, 10, 0, 0);
  RunProgress progress(clock);
  // Days 0 and 1 of 4 came from day files: the run starts half done.
  EXPECT_EQ(progress.StatusLine({1, 0, 2, 2, 4}, "A"), "channel 1 of 2, day 2, 50% done: A");
  clock.Set(platform::Date(2026, 12, 18, 10, 5, 0));
  // An eighth of the run in 5 minutes: the other three eighths take 15.
  EXPECT_EQ(progress.StatusLine({2, 1, 2, 2, 4}, "B"), "channel 2 of 2, day 2, 62% done, about 15 min left: B");
}

TEST(RunProgress, NoEstimateWhileNothingIsDoneOrTheClockWentBack) {
  platform::FakeClock clock(2026, 12, 18, 10, 0, 0);
  RunProgress progress(clock);
  progress.StatusLine({1, 0, 4, 0, 1}, "A");
  clock.Set(platform::Date(2026, 12, 18, 10, 9, 0));
  EXPECT_EQ(progress.StatusLine({1, 0, 4, 0, 1}, "A"), "channel 1 of 4, day 0, 0% done: A");
  clock.Set(platform::Date(2026, 12, 18, 9, 0, 0));
  EXPECT_EQ(progress.StatusLine({2, 1, 4, 0, 1}, "B"), "channel 2 of 4, day 0, 25% done: B");
}

}  // namespace
}  // namespace grabber
