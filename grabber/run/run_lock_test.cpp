/*
 * Checks the three ends of TakeRunLock with lock files in a scratch folder: taken, given up, and
 * unusable. The fake pauser records the pauses asked for, so the tests count rounds of the wait,
 * and the outcome that holds the lock must stay alive while a second run tries.
 */
#include "grabber/run/run_lock.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/fakes/clock.h"
#include "platform/fakes/stop_signal.h"
#include "platform/testing/scratch_dir.h"

namespace grabber {
namespace {

TEST(RunLock, ASecondRunWaitsBoundedAndNamesTheRunItWaitedFor) {
  platform::ScratchDir dir;
  platform::FakePauser pauser;
  std::ostringstream errors;
  const std::string path = dir.File("kavreltoxml.INI.lock");
  const std::string first = DescribeRun(1234, false, common::LocalDateTime{2026, 12, 16, 3, 5, 0, 0});
  EXPECT_EQ(first, "process 1234, unattended run, started 16-12-2026 3:05");
  RunLockOutcome held = TakeRunLock({path, first}, pauser, nullptr, errors);
  ASSERT_NE(held.lock, nullptr) << held.message;
  EXPECT_TRUE(pauser.pauses.empty());

  // A wait of 5000 ms in steps of 1000 makes five pauses; six tries find the lock busy, yet the
  // error stream gets one line.
  RunLockOutcome second = TakeRunLock({path, "process 99, grabber mode", 5000}, pauser, nullptr, errors);
  EXPECT_EQ(second.lock, nullptr);
  EXPECT_TRUE(second.gaveUp);
  EXPECT_EQ(pauser.pauses, std::vector<int>(5, kRunLockPollMs));
  EXPECT_NE(second.message.find("gave up waiting for the run of " + first), std::string::npos) << second.message;
  EXPECT_EQ(errors.str(), "kavreltoxml: waiting for the run of " + first + " (" + path + ") to end\n");

  // Once the first run ends, the lock is free at once.
  held.lock.reset();
  // Emptied so that the check below sees the third call alone.
  pauser.pauses.clear();
  const RunLockOutcome third = TakeRunLock({path, "process 99, grabber mode"}, pauser, nullptr, errors);
  EXPECT_NE(third.lock, nullptr);
  EXPECT_TRUE(pauser.pauses.empty());
  // The new text is shorter than the first run's, so this also shows that no tail of the old one
  // remains.
  EXPECT_EQ(dir.Read("kavreltoxml.INI.lock"), "process 99, grabber mode");
}

TEST(RunLock, AStopEndsTheWait) {
  platform::ScratchDir dir;
  platform::FakePauser pauser;
  std::ostringstream errors;
  const std::string path = dir.File("a.lock");
  const RunLockOutcome held = TakeRunLock({path, "first"}, pauser, nullptr, errors);
  // Raised once two pauses are recorded: the rounds at 0 and 1000 ms pause, and the one at 2000 ms
  // sees the stop.
  const platform::FakeStopSignal stop([&pauser] { return pauser.pauses.size() >= 2; });
  const RunLockOutcome second = TakeRunLock({path, "second"}, pauser, &stop, errors);
  EXPECT_TRUE(second.gaveUp);
  EXPECT_EQ(pauser.pauses.size(), 2u);
  EXPECT_NE(second.message.find("stopped while waiting for the run of first"), std::string::npos);
}

TEST(RunLock, ALockFileThatCannotBeMadeLeavesTheRunUnguarded) {
  platform::ScratchDir dir;
  platform::FakePauser pauser;
  std::ostringstream errors;
  const RunLockOutcome outcome = TakeRunLock({dir.File("no/such/folder/a.lock"), "x"}, pauser, nullptr, errors);
  EXPECT_EQ(outcome.lock, nullptr);
  EXPECT_FALSE(outcome.gaveUp);
  EXPECT_NE(outcome.message.find("cannot open " + dir.File("no/such/folder/a.lock")), std::string::npos);
}

}  // namespace
}  // namespace grabber
