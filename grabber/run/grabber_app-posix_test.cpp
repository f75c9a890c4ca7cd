// Where the grabber finds its settings and log, with Linux paths.
#include "grabber/run/grabber_app.h"

#include <gtest/gtest.h>

#include "platform/testing/scratch_dir.h"

namespace grabber {
namespace {

using platform::ScratchDir;

TEST(LocateFiles, SettingsAndLogBesideTheProgramStartDirWithoutSeparator) {
  const ProgramFiles f = LocateFiles("/opt/kavrel/kavreltoxml", "/home/user/", "");
  EXPECT_EQ(f.iniPath, "/opt/kavrel/kavreltoxml.INI");
  EXPECT_EQ(f.logPath, "/opt/kavrel/kavreltoxml.log");
  EXPECT_EQ(f.programDir, "/opt/kavrel/");
  EXPECT_EQ(f.startDir, "/home/user");
  EXPECT_EQ(LocateFiles("/opt/kavrel/kavreltoxml.exe", "/", "").iniPath, "/opt/kavrel/kavreltoxml.INI");
  EXPECT_EQ(LocateFiles("/opt/kavrel/kavreltoxml", "/", "").startDir, "/");
}

TEST(LocateFiles, LowerCaseIniIsTakenWhenOnlyItExists) {
  ScratchDir dir;
  dir.Write("kavreltoxml.ini", "");
  EXPECT_EQ(LocateFiles(dir.File("kavreltoxml"), "/", "").iniPath, dir.File("kavreltoxml.ini"));
  dir.Write("kavreltoxml.INI", "");
  EXPECT_EQ(LocateFiles(dir.File("kavreltoxml"), "/", "").iniPath, dir.File("kavreltoxml.INI"));
}

TEST(LocateFiles, IniOptionMovesLogAndProgramDirToItsFolder) {
  const ProgramFiles f = LocateFiles("/usr/bin/kavreltoxml", "/home/user", "/srv/tv/grab.ini");
  EXPECT_EQ(f.iniPath, "/srv/tv/grab.ini");
  EXPECT_EQ(f.logPath, "/srv/tv/kavreltoxml.log");
  EXPECT_EQ(f.programDir, "/srv/tv/");
}

}  // namespace
}  // namespace grabber
