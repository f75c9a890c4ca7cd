/*
 * Checks the command line from its text to the day range. Argument lists go through
 * ParseGrabberOptions, day options set by hand go through ApplyDayOptions, and the help text is
 * searched for names it must hold. The first two tests are tables, so a new case is one more row.
 * Every row starts from a fresh GrabberOptions, so nothing set in one row can reach the next.
 */
#include "grabber/run/grabber_options.h"

#include <gtest/gtest.h>

namespace grabber {
namespace {

TEST(GrabberOptions, Table) {
  using A = GrabberAction;
  // Each row holds a call and the fields expected after it. Where ok is false the columns behind
  // it are fillers and are not compared. The rows fix that --ini and -c leave grabber mode off,
  // while --config-file fills the same iniPath and turns it on. In both rows that give two
  // actions, the first one given is expected.
  struct Case {
    const char* argv0;
    std::vector<std::string> args;
    bool ok;
    A action;
    bool grabberMode;
    const char* ini;
    // An empty optional means the option was not given, which is kept apart from any number.
    std::optional<int> days, offset;
    const char* output;
    bool quiet;
  } cases[] = {
      {"/usr/bin/kavreltoxml", {}, true, A::kRun, false, "", {}, {}, "", false},
      {"kavreltoxml", {"--ini", "a.ini"}, true, A::kRun, false, "a.ini", {}, {}, "", false},
      {"kavreltoxml", {"-c", "b.ini"}, true, A::kRun, false, "b.ini", {}, {}, "", false},
      {"kavreltoxml", {"--config-file", "c.ini"}, true, A::kRun, true, "c.ini", {}, {}, "", false},
      {"kavreltoxml", {"--config-file=d.ini"}, true, A::kRun, true, "d.ini", {}, {}, "", false},
      {"/usr/bin/tv_grab_nl_kavrel", {}, true, A::kRun, true, "", {}, {}, "", false},
      {"C:\\tv\\tv_grab_nl_kavrel.exe", {}, true, A::kRun, true, "", {}, {}, "", false},
      {"/opt/tv_grabber", {}, true, A::kRun, false, "", {}, {}, "", false},
      {"kavreltoxml", {"--days", "2", "--offset", "1"}, true, A::kRun, true, "", 2, 1, "", false},
      {"kavreltoxml", {"--days=3", "--offset=-1"}, true, A::kRun, true, "", 3, -1, "", false},
      {"kavreltoxml", {"--offset", "+2"}, true, A::kRun, true, "", {}, 2, "", false},
      {"kavreltoxml", {"--output", "x.xml.gz", "--quiet"}, true, A::kRun, true, "", {}, {}, "x.xml.gz", true},
      {"kavreltoxml", {"--list-channels"}, true, A::kListChannels, true, "", {}, {}, "", false},
      {"kavreltoxml", {"--config-file", "a.ini", "--list-channels"}, true, A::kListChannels, true, "a.ini", {}, {}, "",
       false},
      {"kavreltoxml", {"--list-channels", "--version"}, true, A::kListChannels, true, "", {}, {}, "", false},
      {"kavreltoxml", {"--description"}, true, A::kDescription, true, "", {}, {}, "", false},
      {"kavreltoxml", {"--capabilities", "--description"}, true, A::kCapabilities, true, "", {}, {}, "", false},
      {"kavreltoxml", {"--version"}, true, A::kVersion, true, "", {}, {}, "", false},
      {"kavreltoxml", {"-h"}, true, A::kHelp, true, "", {}, {}, "", false},
      {"kavreltoxml", {"--help", "--quiet"}, true, A::kHelp, true, "", {}, {}, "", true},
      // Faults.
      {"kavreltoxml", {"--days"}, false, A::kRun, false, "", {}, {}, "", false},
      {"kavreltoxml", {"--days", "0"}, false, A::kRun, false, "", {}, {}, "", false},
      {"kavreltoxml", {"--days", "367"}, false, A::kRun, false, "", {}, {}, "", false},
      {"kavreltoxml", {"--days", "2x"}, false, A::kRun, false, "", {}, {}, "", false},
      {"kavreltoxml", {"--days", ""}, false, A::kRun, false, "", {}, {}, "", false},
      {"kavreltoxml", {"--offset", "-367"}, false, A::kRun, false, "", {}, {}, "", false},
      {"kavreltoxml", {"--offset", "99999999999"}, false, A::kRun, false, "", {}, {}, "", false},
      {"kavreltoxml", {"--output", ""}, false, A::kRun, false, "", {}, {}, "", false},
      {"kavreltoxml", {"--ini="}, false, A::kRun, false, "", {}, {}, "", false},
      {"kavreltoxml", {"-c=a.ini"}, false, A::kRun, false, "", {}, {}, "", false},
      {"kavreltoxml", {"--verbose"}, false, A::kRun, false, "", {}, {}, "", false},
      {"kavreltoxml", {"--help", "extra"}, false, A::kRun, false, "", {}, {}, "", false},
  };
  for (const auto& c : cases) {
    // The inner brackets matter: argv0 is a plain char pointer, and adding " " to it directly
    // would add two pointers, which does not compile. PrintToString puts quotes around each
    // argument, so an empty one stays visible in a failure message.
    const std::string where = c.argv0 + (" " + ::testing::PrintToString(c.args));
    GrabberOptions o;
    std::string error;
    // A wrong verdict ends the whole test here, as the fields below would mean nothing; later rows
    // are then not tried.
    ASSERT_EQ(ParseGrabberOptions(c.argv0, c.args, o, error), c.ok) << where << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << where;
      continue;
    }
    EXPECT_EQ(o.action, c.action) << where;
    EXPECT_EQ(o.grabberMode, c.grabberMode) << where;
    EXPECT_EQ(o.iniPath, c.ini) << where;
    EXPECT_EQ(o.days, c.days) << where;
    EXPECT_EQ(o.offset, c.offset) << where;
    EXPECT_EQ(o.output, c.output) << where;
    EXPECT_EQ(o.quiet, c.quiet) << where;
  }
}

// previous counts backwards from today, so a start after today is a negative number. With --days 2
// and --offset 1, previous becomes -1 and comming 1 + 2 - 1 = 2, which are the offsets 1 and 2.
TEST(GrabberOptions, DayOptionsSetTheRangeAroundToday) {
  struct Case {
    std::optional<int> days, offset;
    int previous, comming;  // from settings 1 and 7
    int wantPrevious, wantComming;
  } cases[] = {
      {{}, {}, 1, 7, 0, 7},    // no option: today to the settings' last day
      {2, 1, 1, 7, -1, 2},     // tomorrow and the day after
      {1, {}, 1, 7, 0, 0},     // today only
      {3, -1, 1, 7, 1, 1},     // yesterday, today, tomorrow
      {{}, 2, 1, 7, -2, 7},    // from the day after tomorrow to the settings' last day
      {{}, 9, 1, 7, -9, 9},    // beyond the settings' last day: one day
  };
  for (const auto& c : cases) {
    GrabberOptions o;
    o.days = c.days;
    o.offset = c.offset;
    // Copies, because ApplyDayOptions changes both numbers in place.
    int previous = c.previous, comming = c.comming;
    ApplyDayOptions(o, previous, comming);
    EXPECT_EQ(previous, c.wantPrevious);
    EXPECT_EQ(comming, c.wantComming);
    // The run takes the days -previous .. comming: as many as asked for.
    if (c.days) {
      // The 1 stands for day 0, today: for --days 3 --offset -1 the sum is 1 + 1 + 1 = 3. Without
      // --days the length follows from the settings, so it is not checked.
      EXPECT_EQ(comming + previous + 1, *c.days);
    }
  }
}

// The version is a made-up one, so finding it in the text shows that the argument got there.
TEST(GrabberOptions, HelpNamesEveryOption) {
  const std::string help = GrabberHelpText("9.8.7");
  for (const char* name : {"--ini", "-c", "--config-file", "--days", "--offset", "--output", "--quiet", "--notify",
                           "--description", "--capabilities", "--version", "--help", "tv_grab_nl_kavrel", "9.8.7",
                           "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace grabber
