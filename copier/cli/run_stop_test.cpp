/*
 * Checks that an outside stop and a lost output each raise the run's stop, and that a console
 * falls silent after its first failed write.
 */
#include "copier/cli/run_stop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fakes/console.h"
#include "platform/fakes/stop_signal.h"

namespace copier {
namespace {

using ::testing::ElementsAre;

TEST(RunStop, RaisedByAStopFromOutsideOrALostOutput) {
  platform::FakeStopSignal outside;
  RunStop stop(&outside);
  EXPECT_FALSE(stop.Raised());
  outside.raised = true;
  EXPECT_TRUE(stop.Raised());

  RunStop alone(nullptr);
  EXPECT_FALSE(alone.Raised());
  alone.OutputLost();
  EXPECT_TRUE(alone.Raised());
}

TEST(WatchedConsole, AFailedWriteIsAStopAndNothingMoreIsSentThere) {
  platform::FakeConsole inner;
  bool failing = false;
  RunStop stop(nullptr);
  WatchedConsole console(inner, [&failing] { return failing; }, stop);
  console.Print("one");
  console.Write("two");
  EXPECT_FALSE(stop.Raised());
  failing = true;
  console.Print(" three");  // the write the reader no longer took
  EXPECT_TRUE(stop.Raised());
  EXPECT_TRUE(console.Lost());
  console.Print("four");
  console.Write("five");
  // Write leaves its line open, so "two" and " three" join. The failure shows only after the inner
  // console took " three", so that text is present, while "four" and "five" are held back.
  EXPECT_THAT(inner.Lines(), ElementsAre("one", "two three"));
}

}  // namespace
}  // namespace copier
