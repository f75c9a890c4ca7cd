// Where the grabber finds its settings and log, with Linux paths.
#include "grabber/run/grabber_app.h"

#include <gtest/gtest.h>

#include "grabber/run/settings_location.h"
#include "platform/testing/scratch_dir.h"

namespace grabber {
namespace {

using platform::ScratchDir;

// No settings file anywhere.
bool NoFile(const std::string&) { return false; }

// NoFile makes the search find nothing, and the path with .INI in capitals is then the one
// returned, so a message about missing settings has a definite file to name.
TEST(LocateFiles, SettingsAndLogBesideTheProgramStartDirWithoutSeparator) {
  const ProgramFiles f = LocateFiles("/opt/kavrel/kavreltoxml", "/home/user/", "", NoFile);
  EXPECT_EQ(f.iniPath, "/opt/kavrel/kavreltoxml.INI");
  EXPECT_EQ(f.logPath, "/opt/kavrel/kavreltoxml.log");
  EXPECT_EQ(f.programDir, "/opt/kavrel/");
  EXPECT_EQ(f.startDir, "/home/user");
  // An extension of the program is replaced and not added to, so no kavreltoxml.exe.INI results.
  EXPECT_EQ(LocateFiles("/opt/kavrel/kavreltoxml.exe", "/", "", NoFile).iniPath, "/opt/kavrel/kavreltoxml.INI");
  // The root keeps its only separator; stripping it would leave an empty start folder.
  EXPECT_EQ(LocateFiles("/opt/kavrel/kavreltoxml", "/", "", NoFile).startDir, "/");
}

TEST(LocateFiles, LowerCaseIniIsTakenWhenOnlyItExists) {
  ScratchDir dir;
  const auto disk = platform::MakeSystemFileSystem();
  // Asks the real file system, so this test relies on a disk that tells .ini from .INI.
  const auto exists = [&disk](const std::string& path) { return FileExists(*disk, path); };
  dir.Write("kavreltoxml.ini", "");
  EXPECT_EQ(LocateFiles(dir.File("kavreltoxml"), "/", "", exists).iniPath, dir.File("kavreltoxml.ini"));
  dir.Write("kavreltoxml.INI", "");
  // Both files exist by now, and the one in capitals wins.
  EXPECT_EQ(LocateFiles(dir.File("kavreltoxml"), "/", "", exists).iniPath, dir.File("kavreltoxml.INI"));
}

TEST(LocateFiles, IniOptionMovesLogAndProgramDirToItsFolder) {
  const ProgramFiles f = LocateFiles("/usr/bin/kavreltoxml", "/home/user", "/srv/tv/grab.ini", NoFile);
  EXPECT_EQ(f.iniPath, "/srv/tv/grab.ini");
  // The log takes its folder from the settings file but its name from the program:
  // kavreltoxml.log, not grab.log.
  EXPECT_EQ(f.logPath, "/srv/tv/kavreltoxml.log");
  EXPECT_EQ(f.programDir, "/srv/tv/");
}

}  // namespace
}  // namespace grabber
