// The switch rules of the Linux build: "/" starts a path when such an entry exists.
#include "copier/cli/command_line.h"

#include <gtest/gtest.h>

#include "platform/fakes/console.h"

namespace copier {
namespace {

TEST(PlatformSwitchRules, LinuxTakesExistingRootEntriesAsPaths) {
  const auto files = platform::MakeSystemFileSystem();
  const SwitchRules rules = PlatformSwitchRules(*files);
  EXPECT_FALSE(rules.slashAlwaysSwitch);
  EXPECT_TRUE(rules.dashIsSwitch);
  ASSERT_TRUE(rules.pathExists);
  EXPECT_TRUE(rules.pathExists("/tmp"));
  EXPECT_FALSE(rules.pathExists("/T"));
  RunSettings s;
  platform::FakeConsole console;
  ParseCommandLine({"/tmp", "/T"}, rules, s, console);
  EXPECT_EQ(s.SourcePath, "/tmp");
  EXPECT_TRUE(s.TurboRequested);
}

}  // namespace
}  // namespace copier
