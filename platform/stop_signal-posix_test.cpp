/*
 * Sends real signals to the test process to check InstallStopSignal(), and polls the scripted
 * FakeStopSignal without any signal. The catching lasts as long as the returned object, so the
 * scopes in the tests decide which handler a raise() meets. raise() comes back only after the
 * handler has run, so the flag can be read on the next line without waiting.
 */
#include "platform/stop_signal.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

#include "platform/fakes/stop_signal.h"

namespace platform {
namespace {

TEST(StopSignal, EachStopRequestRaisesTheFlag) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    auto stop = InstallStopSignal();
    EXPECT_FALSE(stop->Raised()) << signal;
    raise(signal);
    EXPECT_TRUE(stop->Raised()) << signal;
  }
}

TEST(StopSignal, OnlyOneAtATimeAndAFreshOneStartsLowered) {
  auto stop = InstallStopSignal();
  EXPECT_THROW(InstallStopSignal(), std::logic_error);
  // Raised before the reset, so that the next object would show a flag carried over from this one.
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
    // The count is 0 here and 1 after the block, so only the second SIGTERM reached the old
    // handler.
    EXPECT_EQ(previousHandlerCalls.load(), 0);
  }
  raise(SIGTERM);
  EXPECT_EQ(previousHandlerCalls.load(), 1);
  sigaction(SIGTERM, &saved, nullptr);
}

// A write into a pipe whose reader has gone fails with EPIPE while the stop signal is
// installed, and the process lives on to say so; afterwards SIGPIPE is what it was.
TEST(StopSignal, AClosedPipeIsAFailedWriteNotADeath) {
  struct sigaction before {};
  sigaction(SIGPIPE, nullptr, &before);
  {
    auto stop = InstallStopSignal();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    // Cleared so that an EPIPE left by an earlier call cannot pass the check below.
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    EXPECT_FALSE(stop->Raised());  // a closed pipe is not itself a stop request
  }
  struct sigaction after {};
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// The child exits with 3 if the first request leaves the flag down and with 0 if it survives the
// second; only death by SIGINT passes.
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
  // Polls 1 and 2 answer false, 3 and 4 true, which makes the count 4.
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
