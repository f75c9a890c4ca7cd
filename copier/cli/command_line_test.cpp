/*
 * Checks how arguments become run settings and that the help text agrees with the parser. Most
 * tests go through Parse, which starts from fresh settings and requires a silent kRun; those that
 * expect help, or need the console or settings at hand, call ParseCommandLine themselves. The
 * switch rules are built by hand, so the Linux and the Windows reading are both tested on either
 * platform. The help tests read the long forms out of the text and parse them again, so a switch
 * that is renamed in only one of the two places fails here.
 */
#include "copier/cli/command_line.h"
#include "copier/cli/copy_driver.h"
#include "copier/cli/messages.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>

#include "platform/fakes/console.h"

namespace copier {
namespace {

// Linux rules with a fixed set of existing paths.
SwitchRules LinuxRules(std::set<std::string> existing = {}) {
  SwitchRules rules;
  rules.slashAlwaysSwitch = false;
  rules.dashIsSwitch = true;
  // The set is captured by value, so the rules keep their own copy after this function has
  // returned. A reference would point to a parameter that is gone.
  rules.pathExists = [existing](const std::string& p) { return existing.count(p) > 0; };
  return rules;
}

// pathExists is left empty because it is never asked: with slashAlwaysSwitch an argument starting
// with "/" is settled as a switch before existence matters.
SwitchRules WindowsRules() {
  SwitchRules rules;
  rules.slashAlwaysSwitch = true;
  rules.dashIsSwitch = false;
  return rules;
}

// Invalid arguments pass through here as well: the parser notes them in ParamsValid, prints
// nothing and still returns kRun. Help and version switches cannot, as they print and return
// kHelpShown. With the default rules nothing exists, so "/name" without a second "/" is a switch.
RunSettings Parse(const std::vector<std::string>& args, const SwitchRules& rules = LinuxRules()) {
  RunSettings s;
  platform::FakeConsole console;
  EXPECT_EQ(ParseCommandLine(args, rules, s, console), ParseOutcome::kRun);
  EXPECT_EQ(console.Output(), "");
  return s;
}

// The parser assigns no defaults of its own, so these values are the initializers of RunSettings;
// a default changed there has to be changed here and in the table below.
TEST(ParseCommandLine, DefaultsWithOnePath) {
  const RunSettings s = Parse({"#:\\DataFiles\\Test.rec"});
  EXPECT_TRUE(s.ParamsValid);
  EXPECT_EQ(s.SourcePath, "#:\\DataFiles\\Test.rec");
  EXPECT_EQ(s.DestPath, "");
  EXPECT_EQ(s.PositionalCount, 1);
  EXPECT_EQ(s.BufferSize, 2097152);
  EXPECT_EQ(s.IdleTime, 1000);
  EXPECT_EQ(s.DayOffset, 0);
  EXPECT_FALSE(s.TurboRequested || s.SmartTurbo || s.AssistMode || s.DateFilter);
  EXPECT_TRUE(s.StripNames);
}

// Every row states all the settings listed, so a switch that also alters another one's field
// fails. Repeated switches are applied in order: "/S:250" then "/S" puts the idle time back to
// 1000, while "/D:-1" then "/D" keeps -1, because a plain "/D" does not touch the day offset.
TEST(ParseCommandLine, SwitchTable) {
  struct Case {
    std::vector<std::string> args;
    // False once any argument is refused. "/SX" is neither "/S" nor "/S:", "/B" lacks the ":" its
    // branch needs, and "-" is a switch with an empty name, not a path.
    bool valid;
    bool turbo, smart, assist, date, strip;
    // A value that does not parse leaves the number as it was, though the flag is already set:
    // "/S:abc" gives smart with idle 1000. A value that parses is stored even when it is refused,
    // so "/B:0" ends with buffer 0. "/B:2147483648" is one above the 32-bit maximum, does not
    // parse, and leaves 2097152.
    int32_t buffer, idle, days;
  } cases[] = {
      {{"a", "/t"}, true, true, false, false, false, true, 2097152, 1000, 0},
      {{"a", "/Turbo"}, true, true, false, false, false, true, 2097152, 1000, 0},
      {{"a", "-TURBO"}, true, true, false, false, false, true, 2097152, 1000, 0},
      {{"a", "/S"}, true, false, true, false, false, true, 2097152, 1000, 0},
      {{"a", "/S:0"}, true, false, true, false, false, true, 2097152, 0, 0},
      {{"a", "/smart:250"}, true, false, true, false, false, true, 2097152, 250, 0},
      {{"a", "/S:250", "/S"}, true, false, true, false, false, true, 2097152, 1000, 0},
      {{"a", "/S:abc"}, false, false, true, false, false, true, 2097152, 1000, 0},
      {{"a", "/SX"}, false, false, false, false, false, true, 2097152, 1000, 0},
      {{"a", "/D"}, true, false, false, false, true, true, 2097152, 1000, 0},
      {{"a", "/D:-1"}, true, false, false, false, true, true, 2097152, 1000, -1},
      {{"a", "/DATE:+2"}, true, false, false, false, true, true, 2097152, 1000, 2},
      {{"a", "/D:-1", "/D"}, true, false, false, false, true, true, 2097152, 1000, -1},
      {{"a", "/D:"}, false, false, false, false, true, true, 2097152, 1000, 0},
      {{"a", "/a"}, true, false, false, true, false, true, 2097152, 1000, 0},
      {{"a", "/ASSIST"}, true, false, false, true, false, true, 2097152, 1000, 0},
      {{"a", "/n"}, true, false, false, false, false, false, 2097152, 1000, 0},
      {{"a", "-NoStrip"}, true, false, false, false, false, false, 2097152, 1000, 0},
      {{"a", "/b:4096"}, true, false, false, false, false, true, 4096, 1000, 0},
      {{"a", "-buffer:4096"}, true, false, false, false, false, true, 4096, 1000, 0},
      {{"a", "/B:1", "/B:99"}, true, false, false, false, false, true, 99, 1000, 0},
      {{"a", "/B"}, false, false, false, false, false, true, 2097152, 1000, 0},
      {{"a", "/B:"}, false, false, false, false, false, true, 2097152, 1000, 0},
      {{"a", "/B:12x"}, false, false, false, false, false, true, 2097152, 1000, 0},
      {{"a", "/B:2147483648"}, false, false, false, false, false, true, 2097152, 1000, 0},
      {{"a", "/B:0"}, false, false, false, false, false, true, 0, 1000, 0},
      {{"a", "/B:-5"}, false, false, false, false, false, true, -5, 1000, 0},
      {{"a", "/X"}, false, false, false, false, false, true, 2097152, 1000, 0},
      {{"a", "-"}, false, false, false, false, false, true, 2097152, 1000, 0},
      {{"/T", "a", "/B:8", "b", "/A"}, true, true, false, true, false, true, 8, 1000, 0},
  };
  for (const auto& c : cases) {
    const RunSettings s = Parse(c.args);
    std::string label;
    // All arguments go into the label because the last one is not unique: two rows end in "/S".
    for (const auto& a : c.args) label += a + " ";
    EXPECT_EQ(s.ParamsValid, c.valid) << label;
    EXPECT_EQ(s.TurboRequested, c.turbo) << label;
    EXPECT_EQ(s.SmartTurbo, c.smart) << label;
    EXPECT_EQ(s.AssistMode, c.assist) << label;
    EXPECT_EQ(s.DateFilter, c.date) << label;
    EXPECT_EQ(s.StripNames, c.strip) << label;
    EXPECT_EQ(s.BufferSize, c.buffer) << label;
    EXPECT_EQ(s.IdleTime, c.idle) << label;
    EXPECT_EQ(s.DayOffset, c.days) << label;
  }
}

TEST(ParseCommandLine, PathsAndTheirCount) {
  // Only paths are counted, so a switch between them does not move the second path out of
  // DestPath.
  RunSettings two = Parse({"src", "/T", "dst"});
  EXPECT_TRUE(two.ParamsValid);
  EXPECT_EQ(two.SourcePath, "src");
  EXPECT_EQ(two.DestPath, "dst");
  EXPECT_EQ(two.PositionalCount, 2);

  // The third path is refused and replaces neither of the first two.
  RunSettings three = Parse({"a", "b", "c"});
  EXPECT_FALSE(three.ParamsValid);
  EXPECT_EQ(three.SourcePath, "a");
  EXPECT_EQ(three.DestPath, "b");

  // With no arguments the loop never runs and nothing is refused, so ParamsValid alone does not
  // tell a caller that there is something to copy.
  RunSettings none = Parse({});
  EXPECT_TRUE(none.ParamsValid);
  EXPECT_EQ(none.SourcePath, "");  // the driver reports it as a syntax error

  RunSettings switches_only = Parse({"/T", "/A"});
  EXPECT_EQ(switches_only.PositionalCount, 0);

  // The second path needs no existing entry: its second "/" already makes it a path. Spaces have
  // no meaning here, as each argument arrives whole.
  RunSettings quoted = Parse({"#:\\DataFiles\\My File.rec", "/tmp/My File.rec"});
  EXPECT_EQ(quoted.SourcePath, "#:\\DataFiles\\My File.rec");
  EXPECT_EQ(quoted.DestPath, "/tmp/My File.rec");
}

// The second "/" is looked for before existence, and a trailing one counts, as in "/home/user/".
// Only names with a single "/" depend on the set of existing paths.
TEST(ParseCommandLine, LinuxSlashRuleTellsPathsFromSwitches) {
  struct Case { std::string arg; std::set<std::string> existing; bool is_path; } cases[] = {
      {"/tmp/x.rec", {}, true},          // holds another "/": a path
      {"/home/user/", {}, true},
      {"/T", {}, false},                 // every switch example stays a switch
      {"/b:4096", {}, false},
      {"/S:2000", {}, false},
      {"/D:-1", {}, false},
      {"/tmp", {"/tmp"}, true},          // an existing folder at the root
      {"/data.rec", {"/data.rec"}, true},
      {"/data.rec", {}, false},          // does not exist: taken as a switch (invalid)
  };
  for (const auto& c : cases) {
    RunSettings s;
    platform::FakeConsole console;
    // "src" takes the source place, so a path under test lands in DestPath and makes the count 2.
    // A switch leaves the count at 1, whether it is a known one or refused.
    ParseCommandLine({"src", c.arg}, LinuxRules(c.existing), s, console);
    EXPECT_EQ(s.DestPath == c.arg, c.is_path) << c.arg;
    EXPECT_EQ(s.PositionalCount, c.is_path ? 2 : 1) << c.arg;
  }
}

TEST(ParseCommandLine, WindowsRuleSlashAlwaysSwitchesAndDashIsAPath) {
  RunSettings s;
  platform::FakeConsole console;
  // Under the Linux rules "/tmp/x" would be a path. Here it is refused as an unknown switch and
  // takes no place, so "-T" becomes the first path.
  ParseCommandLine({"/tmp/x", "-T"}, WindowsRules(), s, console);
  EXPECT_FALSE(s.ParamsValid);  // "/TMP/X" is no switch
  EXPECT_EQ(s.SourcePath, "-T");
  EXPECT_FALSE(s.TurboRequested);
}

TEST(ParseCommandLine, HelpEndsParsingAndWinsOverEarlierFaults) {
  // In the fourth case "/X" and the third path "c" have already made the settings invalid when
  // "/?" is reached, yet the outcome is still kHelpShown.
  const std::vector<std::vector<std::string>> cases = {
      {"/?"}, {"-?"}, {"/help"}, {"/X", "a", "b", "c", "/?"}, {"a", "/HELP", "/X"},
  };
  for (const auto& args : cases) {
    RunSettings s;
    platform::FakeConsole console;
    EXPECT_EQ(ParseCommandLine(args, LinuxRules(), s, console), ParseOutcome::kHelpShown) << args[0];
    // Comparing the whole output also shows that the help is printed once and that no message
    // about the earlier faults comes with it.
    EXPECT_EQ(console.Lines(), HelpLines()) << args[0];
  }
  // Nothing after the help switch is examined.
  RunSettings s;
  platform::FakeConsole console;
  ParseCommandLine({"/?", "/T"}, LinuxRules(), s, console);
  EXPECT_FALSE(s.TurboRequested);
}

// The digits are gathered without the sign and may reach 2147483648, which is valid only when
// negative; the positive case is turned down after the loop. The twenty-digit number is given up
// as soon as it passes that limit, so the 64-bit sum cannot overflow.
TEST(ParseInt32, Table) {
  struct Case { const char* text; bool ok; int32_t value; } cases[] = {
      {"0", true, 0}, {"-1", true, -1}, {"+7", true, 7}, {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"", false, 0}, {"-", false, 0},
      {"1 ", false, 0}, {" 1", false, 0}, {"abc", false, 0}, {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(ParseInt32(c.text, v), c.ok) << c.text;
    // On failure the parser leaves its output alone, so the 0 in the failing rows is not an
    // expected result.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(ShowHelp, PrintsTheExactLines) {
  platform::FakeConsole console;
  ShowHelp(console);
  const auto lines = console.Lines();
  // The first 101 lines stay as they are; the added ones follow them.
  ASSERT_GT(lines.size(), 101u);
  EXPECT_EQ(lines[0], "BOXFERRY Source Destination [/A] [B | B:Size] [/D | /D:Days] [/N]");
  EXPECT_EQ(lines[1], std::string(26, ' ') + "[/S | /S:Idle] [/T] [/?]");
  // These numbers count lines from 1, unlike the indexes around them: 3 checks lines[2].
  for (int empty : {3, 11, 17, 20, 26, 34, 37, 49, 52, 54, 55, 64, 71, 73, 76, 78, 83, 87, 91, 94, 98}) {
    EXPECT_EQ(lines[empty - 1], "") << "line " << empty;
  }
  // The help repeats the default of RunSettings::BufferSize as text, so the two have to be changed
  // together.
  EXPECT_EQ(lines[24], "            2097152 bytes is used.");
  EXPECT_EQ(lines[61], "(http://www.pvr-maker.example) and copy the file pvrusb.dll to a");
  EXPECT_EQ(lines[71], "eg.: boxferry \"#:\\DataFiles\\My File.rec\" \"C:\\Test\\My File.rec\"");
  EXPECT_EQ(lines[73], "BoxFerry supports the use of wildcards \"*\" and \"?\" either in the source or");
  EXPECT_EQ(lines[76], "eg.: boxferry #:\\DataFiles\\*.* C:\\test\\*.*");
  EXPECT_EQ(lines[100], "#:\\DataFiles to your PC directory C:\\test.");
  EXPECT_EQ(lines[101], "");
  EXPECT_EQ(console.Output().back(), '\n');
  // Help lines carry no line ends of their own; those are added on printing.
  for (const auto& line : lines) EXPECT_EQ(line.find('\r'), std::string::npos);
}

// The added help names every switch, every exit status the program has, and long forms that
// the parser takes; its Linux examples quote receiver paths for a shell.
TEST(ShowHelp, NamesEverySwitchTheExitCodesAndWorkingLongForms) {
  // Leaves out the first 101 lines, so the checks below see only the added text. HelpLines must
  // return at least that many.
  const std::vector<std::string> lines = HelpLines();
  const std::vector<std::string> added(lines.begin() + 101, lines.end());
  auto starts = [&](const std::string& prefix) {
    return std::count_if(added.begin(), added.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  // The space after the name keeps a longer word from matching. A count of exactly one also
  // catches a switch that is described twice.
  for (const char* sw : {"/R ", "/L ", "/Q "}) EXPECT_EQ(starts(sw), 1) << sw;
  // The statuses are written out, so a new one needs an entry here besides its line in the help.
  for (int status : {kExitOk, kExitFailed, kExitUsage, kExitNoLibrary, kExitStopped}) {
    EXPECT_EQ(starts(std::to_string(status) + " "), 1) << status;
  }
  int long_forms = 0;
  for (const std::string& line : added) {
    // Goes on two characters after each find, so one line can hold several forms and none is found
    // twice.
    for (size_t at = line.find("--"); at != std::string::npos; at = line.find("--", at + 2)) {
      if (at + 2 >= line.size() || line[at + 2] == '-') continue;
      // Cuts the form at the first space, comma or full stop. Without one, the length is larger
      // than the rest of the line and substr stops at its end. A "--" standing alone stays a form
      // of its own.
      std::string form = line.substr(at, line.find_first_of(" ,.", at) - at);
      // "--date[:Days]" means "--date" and "--date:Days"; a value stands for a number.
      for (const char* optional : {"[:Days]", "[:Idle]"}) {
        if (const size_t cut = form.find(optional); cut != std::string::npos) form.erase(cut);
      }
      for (const char* value : {":Size"}) {
        // 5 is the length of ":Size", so "--buffer:Size" becomes "--buffer:4096", which the parser
        // can read as a number.
        if (const size_t cut = form.find(value); cut != std::string::npos) form.replace(cut, 5, ":4096");
      }
      // Counted before the skip below, so --help and --version are part of the total. The exact
      // total also keeps the test from passing when the scan finds no forms.
      ++long_forms;
      // Both print and return kHelpShown, which Parse would report as a failure.
      if (form == "--help" || form == "--version") continue;
      EXPECT_TRUE(Parse({"a", "b", form}).ParamsValid) << form;
    }
  }
  // The ten switches, "=" for a value, --help again, --version, "--", the example with --turbo.
  EXPECT_EQ(long_forms, 15);
  int examples = 0;
  for (const std::string& line : added) {
    if (line.rfind("$ boxferry ", 0) != 0) continue;
    ++examples;
    // A shell takes an unquoted word that starts with "#" as the start of a comment and would drop
    // the path. The prefix checked above guarantees that a character comes before the "#".
    if (const size_t hash = line.find('#'); hash != std::string::npos) {
      EXPECT_EQ(line[hash - 1], '\'') << line;
    }
  }
  EXPECT_GE(examples, 3);
}

// The forms a Linux user tries first: -h, --help, --version, values after "=", and "--".
TEST(ParseCommandLine, LinuxForms) {
  std::string help;
  for (const std::string& line : HelpLines()) help += line + "\n";
  // "-h" is compared as typed, so "/h" and "-H" are not help, and "--version" works only with two
  // dashes.
  for (const char* form : {"-h", "--help", "--version"}) {
    RunSettings s;
    platform::FakeConsole console;
    EXPECT_EQ(ParseCommandLine({"a", form, "/X"}, LinuxRules(), s, console), ParseOutcome::kHelpShown) << form;
    EXPECT_EQ(console.Output(), std::string(form) == "--version" ? VersionLine() + "\n" : help) << form;
  }
  EXPECT_EQ(VersionLine().rfind("boxferry ", 0), 0u);
  EXPECT_GT(VersionLine().size(), std::string("boxferry ").size());

  // In a long form the first "=" is turned into ":" before matching, so "--smart=500" takes the
  // same branch as "/SMART:500".
  const RunSettings values = Parse({"a", "b", "--buffer=4096", "--smart=500", "--date=-1"});
  EXPECT_TRUE(values.ParamsValid);
  EXPECT_EQ(values.BufferSize, 4096);
  EXPECT_TRUE(values.SmartTurbo);
  EXPECT_EQ(values.IdleTime, 500);
  EXPECT_TRUE(values.DateFilter);
  EXPECT_EQ(values.DayOffset, -1);
  // Each fails for its own reason: no number, a size below 1, an empty value, "=" after a single
  // dash where only ":" works, and a value for a switch that takes none.
  for (const char* bad : {"--buffer=abc", "--buffer=0", "--smart=", "-b=4096", "--turbo=1"}) {
    EXPECT_FALSE(Parse({"a", "b", bad}).ParamsValid) << bad;
  }

  // After "--" every argument is a path, also one that starts with "-" or "/".
  const RunSettings ended = Parse({"-t", "--", "-clip.rec", "/T"});
  EXPECT_TRUE(ended.ParamsValid);
  EXPECT_TRUE(ended.TurboRequested);
  EXPECT_EQ(ended.SourcePath, "-clip.rec");
  // Without the "--" this would be the turbo switch, since nothing named "/T" exists under these
  // rules.
  EXPECT_EQ(ended.DestPath, "/T");
  // On Windows "-" starts no switch: "--" is a path there.
  const RunSettings windows = Parse({"--", "b"}, WindowsRules());
  EXPECT_EQ(windows.SourcePath, "--");
  EXPECT_EQ(windows.DestPath, "b");
}

// The rows name their platform because one argument can change its meaning: "--r" asks for a
// resumed copy on Linux, while on Windows it is one path too many.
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
      {{"a", "b", "--"}, false, true, false, false, false},  // the end of the switches, nothing after it
      {{"a", "b", "--r"}, true, false, false, false, false},  // on Windows "-" starts no switch: a third path
  };
  for (const auto& c : cases) {
    // Parse also checks for each row that listing and quiet runs are only noted in the settings,
    // with no output while parsing.
    const RunSettings s = Parse(c.args, c.windows ? WindowsRules() : LinuxRules());
    const std::string what = c.args.back();
    EXPECT_EQ(s.ParamsValid, c.valid) << what;
    EXPECT_EQ(s.Resume, c.resume) << what;
    EXPECT_EQ(s.ListOnly, c.list) << what;
    EXPECT_EQ(s.Quiet, c.quiet) << what;
  }
  // The long form is no other switch's spelling: "--t" is "-t".
  EXPECT_TRUE(Parse({"a", "b", "--t"}).TurboRequested);
}

}  // namespace
}  // namespace copier
