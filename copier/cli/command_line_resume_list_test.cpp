// The switches of resumed copies, listings and quiet runs.
#include <gtest/gtest.h>

#include "copier/cli/command_line.h"
#include "platform/fakes/console.h"

namespace copier {
namespace {

// The two prefixes are set opposite to each other, as PlatformSwitchRules does. pathExists stays
// empty, which counts as nothing existing, so under the Linux rules a lone "/R" is a switch
// whatever the machine's root folder holds. Refused arguments still end in kRun without output;
// only ParamsValid shows them.
RunSettings ParseWith(const std::vector<std::string>& args, bool windows) {
  SwitchRules rules;
  rules.slashAlwaysSwitch = windows;
  rules.dashIsSwitch = !windows;
  RunSettings s;
  platform::FakeConsole console;
  EXPECT_EQ(ParseCommandLine(args, rules, s, console), ParseOutcome::kRun);
  EXPECT_EQ(console.Output(), "");
  return s;
}

// "/R", "-r" and "--resume" meet in one branch, because the parser drops the prefix, upper-cases
// the rest and puts "/" in front. "/R:1" matches no branch, since this switch takes no value, so
// resume stays false.
TEST(ParseCommandLine, ResumeListAndQuietSwitches) {
  const struct {
    std::vector<std::string> args;
    bool windows;
    bool valid, resume, list, quiet;
  } cases[] = {
      {{"a", "b"}, false, true, false, false, false},
      {{"a", "b", "/R"}, false, true, true, false, false},
      {{"a", "b", "-r"}, false, true, true, false, false},
      {{"a", "b", "--resume"}, false, true, true, false, false},
      {{"a", "b", "/resume"}, true, true, true, false, false},
      {{"a", "/L"}, false, true, false, true, false},
      {{"a", "-l"}, false, true, false, true, false},
      {{"a", "--list"}, false, true, false, true, false},
      {{"a", "/LIST"}, true, true, false, true, false},
      {{"a", "b", "/Q"}, false, true, false, false, true},
      {{"a", "b", "-q"}, false, true, false, false, true},
      {{"a", "b", "--quiet"}, false, true, false, false, true},
      {{"a", "b", "-r", "-q", "--turbo"}, false, true, true, false, true},
      {{"a", "b", "/R:1"}, false, false, false, false, false},
      {{"a", "b", "--"}, false, false, false, false, false},
      {{"a", "b", "--r"}, true, false, false, false, false},  // on Windows "-" starts no switch: a third path
  };
  for (const auto& c : cases) {
    const RunSettings s = ParseWith(c.args, c.windows);
    // Each row ends in a different argument, so the last one alone identifies a failing row.
    const std::string what = c.args.back();
    EXPECT_EQ(s.ParamsValid, c.valid) << what;
    EXPECT_EQ(s.Resume, c.resume) << what;
    EXPECT_EQ(s.ListOnly, c.list) << what;
    EXPECT_EQ(s.Quiet, c.quiet) << what;
  }
  // The long form is no other switch's spelling: "--t" is "-t".
  EXPECT_TRUE(ParseWith({"a", "b", "--t"}, false).TurboRequested);
}

}  // namespace
}  // namespace copier
