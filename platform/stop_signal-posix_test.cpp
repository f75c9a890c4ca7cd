#include "platform/stop_signal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <stdexcept>

#include "platform/fakes/stop_signal.h"

namespace platform {
namespace {

TEST(StopSignal, EachStopRequestRaisesTheFlag) {
  for (int signal : {SIGTERM, SIGINT}) {
    auto stop = InstallStopSignal();
    EXPECT_FALSE(stop->Raised()) << signal;
    raise(signal);
    EXPECT_TRUE(stop->Raised()) << signal;
  }
}

TEST(StopSignal, OnlyOneAtATimeAndAFreshOneStartsLowered) {
  auto stop = InstallStopSignal();
  EXPECT_THROW(InstallStopSignal(), std::logic_error);
  raise(SIGTERM);
  stop.reset();
  stop = InstallStopSignal();
  EXPECT_FALSE(stop->Raised());
}

std::atomic<int> previousHandlerCalls{0};
extern "C" void CountingHandler(int) { previousHandlerCalls.fetch_add(1); }

TEST(StopSignal, PreviousHandlingReturnsWhenItGoes) {
  struct sigaction counting {}, saved {};
  counting.sa_handler = &CountingHandler;
  sigemptyset(&counting.sa_mask);
  sigaction(SIGTERM, &counting, &saved);
  {
    auto stop = InstallStopSignal();
    raise(SIGTERM);
    EXPECT_TRUE(stop->Raised());
    EXPECT_EQ(previousHandlerCalls.load(), 0);
  }
  raise(SIGTERM);
  EXPECT_EQ(previousHandlerCalls.load(), 1);
  sigaction(SIGTERM, &saved, nullptr);
}

TEST(StopSignalDeathTest, SecondRequestEndsTheProcess) {
  EXPECT_EXIT(
      {
        auto stop = InstallStopSignal();
        raise(SIGINT);
        if (!stop->Raised()) _Exit(3);
        raise(SIGINT);
        _Exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

TEST(FakeStopSignal, RaisesAfterTheGivenPolls) {
  FakeStopSignal stop(2);
  EXPECT_FALSE(stop.Raised());
  EXPECT_FALSE(stop.Raised());
  EXPECT_TRUE(stop.Raised());
  EXPECT_TRUE(stop.Raised());
  EXPECT_EQ(stop.polls, 4);
  FakeStopSignal never;
  EXPECT_FALSE(never.Raised());
  never.raised = true;
  EXPECT_TRUE(never.Raised());
}

TEST(FakeStopSignal, RaisesOnceTheConditionHoldsAndStaysRaised) {
  bool condition = false;
  FakeStopSignal stop([&condition] { return condition; });
  EXPECT_FALSE(stop.Raised());
  condition = true;
  EXPECT_TRUE(stop.Raised());
  condition = false;
  EXPECT_TRUE(stop.Raised());
}

}  // namespace
}  // namespace platform
