/*
 * A 60000 ms pause at scale 0 must return in under 1000 ticks, taken as an unsigned difference.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SystemPauser, ZeroScaleDoesNotSleep) {
  auto ticks = MakeSystemTicks();
  auto pauser = MakeSystemPauser(0.0);
  const uint32_t before = ticks->Ticks();
  pauser->Pause(60000);
  EXPECT_LT(ticks->Ticks() - before, 1000u);
}

}  // namespace
}  // namespace platform
