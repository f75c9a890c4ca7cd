#include "grabber/run/settings_location.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/testing/scratch_dir.h"

namespace kavrel {
namespace {

// A made-up system: the files that exist, the folders that can be written, the environment.
struct FakeSystem {
  std::set<std::string> files;
  std::set<std::string> writable;
  std::map<std::string, std::string> env;
  std::vector<std::string> probed;

  LocationFacts Facts(const std::string& iniOption, bool userFolders = true) {
    LocationFacts f;
    f.programPath = "/usr/bin/kavreltoxml";
    f.currentDir = "/home/ann/work";
    f.iniOption = iniOption;
    f.userFolders = userFolders;
    f.variable = [this](const std::string& name) -> std::optional<std::string> {
      const auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    f.fileExists = [this](const std::string& p) { return files.count(p) > 0; };
    f.folderWritable = [this](const std::string& p) {
      probed.push_back(p);
      return writable.count(p) > 0;
    };
    return f;
  }
};

TEST(LocateSettings, LookupOrderAndWhereTheFilesGo) {
  struct Case {
    const char* name;
    std::set<std::string> files;
    std::set<std::string> writable;
    std::map<std::string, std::string> env;
    std::string iniOption;
    bool userFolders;
    // expected
    std::string ini, log, programDir, temporaryDir;
    bool found;
  } cases[] = {
      {"the option wins over every other place",
       {"/etc/tv.ini", "/usr/bin/kavreltoxml.INI", "/home/ann/.config/kavreltoxml/kavreltoxml.INI"},
       {"/etc/"}, {{"HOME", "/home/ann"}}, "/etc/tv.ini", true,
       "/etc/tv.ini", "/etc/kavreltoxml.log", "/etc/", "", true},
      {"beside the program before the user's folder",
       {"/usr/bin/kavreltoxml.INI", "/home/ann/.config/kavreltoxml/kavreltoxml.INI"},
       {"/usr/bin/"}, {{"HOME", "/home/ann"}}, "", true,
       "/usr/bin/kavreltoxml.INI", "/usr/bin/kavreltoxml.log", "/usr/bin/", "", true},
      {"the user's folder under HOME",
       {"/home/ann/.config/kavreltoxml/kavreltoxml.INI"},
       {"/home/ann/.config/kavreltoxml/"}, {{"HOME", "/home/ann"}}, "", true,
       "/home/ann/.config/kavreltoxml/kavreltoxml.INI", "/home/ann/.config/kavreltoxml/kavreltoxml.log",
       "/home/ann/.config/kavreltoxml/", "", true},
      {"XDG_CONFIG_HOME replaces ~/.config",
       {"/cfg/kavreltoxml/kavreltoxml.INI", "/home/ann/.config/kavreltoxml/kavreltoxml.INI"},
       {"/cfg/kavreltoxml/"}, {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}, "", true,
       "/cfg/kavreltoxml/kavreltoxml.INI", "/cfg/kavreltoxml/kavreltoxml.log", "/cfg/kavreltoxml/", "", true},
      {"a relative XDG_CONFIG_HOME is ignored",
       {"/home/ann/.config/kavreltoxml/kavreltoxml.INI"},
       {"/home/ann/.config/kavreltoxml/"}, {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "cfg"}}, "", true,
       "/home/ann/.config/kavreltoxml/kavreltoxml.INI", "/home/ann/.config/kavreltoxml/kavreltoxml.log",
       "/home/ann/.config/kavreltoxml/", "", true},
      {"a read-only settings folder sends log and temporary file to the state folder",
       {"/etc/tv.ini"}, {}, {{"HOME", "/home/ann"}, {"XDG_STATE_HOME", "/state"}}, "/etc/tv.ini", true,
       "/etc/tv.ini", "/state/kavreltoxml/kavreltoxml.log", "/etc/", "/state/kavreltoxml/", true},
      {"the state folder defaults to ~/.local/state",
       {"/usr/bin/kavreltoxml.INI"}, {}, {{"HOME", "/home/ann"}}, "", true,
       "/usr/bin/kavreltoxml.INI", "/home/ann/.local/state/kavreltoxml/kavreltoxml.log", "/usr/bin/",
       "/home/ann/.local/state/kavreltoxml/", true},
      {"no settings anywhere in a read-only program folder: everything in the state folder",
       {}, {}, {{"HOME", "/home/ann"}}, "", true,
       "/usr/bin/kavreltoxml.INI", "/home/ann/.local/state/kavreltoxml/kavreltoxml.log",
       "/home/ann/.local/state/kavreltoxml/", "/home/ann/.local/state/kavreltoxml/", false},
      {"no settings anywhere, a program folder root may write: still the state folder",
       {}, {"/usr/bin/"}, {{"HOME", "/root"}}, "", true,
       "/usr/bin/kavreltoxml.INI", "/root/.local/state/kavreltoxml/kavreltoxml.log",
       "/root/.local/state/kavreltoxml/", "/root/.local/state/kavreltoxml/", false},
      {"without user folders (Windows) only the option and the program folder count",
       {"/home/ann/.config/kavreltoxml/kavreltoxml.INI"}, {}, {{"HOME", "/home/ann"}}, "", false,
       "/usr/bin/kavreltoxml.INI", "/usr/bin/kavreltoxml.log", "/usr/bin/", "", false},
      {"no HOME and no XDG variables: the program folder",
       {}, {"/usr/bin/"}, {}, "", true,
       "/usr/bin/kavreltoxml.INI", "/usr/bin/kavreltoxml.log", "/usr/bin/", "", false},
  };
  for (const auto& c : cases) {
    FakeSystem sys{c.files, c.writable, c.env, {}};
    const LocatedFiles got = LocateSettings(sys.Facts(c.iniOption, c.userFolders));
    EXPECT_EQ(got.files.iniPath, c.ini) << c.name;
    EXPECT_EQ(got.files.logPath, c.log) << c.name;
    EXPECT_EQ(got.files.programDir, c.programDir) << c.name;
    EXPECT_EQ(got.files.temporaryDir, c.temporaryDir) << c.name;
    EXPECT_EQ(got.settingsFound, c.found) << c.name;
    EXPECT_EQ(got.files.startDir, "/home/ann/work") << c.name;
  }
}

TEST(LocateSettings, TheRunLockLiesBesideTheSettingsOrInTheStateFolder) {
  FakeSystem beside{{"/etc/tv.ini"}, {"/etc/"}, {{"HOME", "/home/ann"}}, {}};
  LocatedFiles got = LocateSettings(beside.Facts("/etc/tv.ini"));
  EXPECT_EQ(got.files.lockPath, "/etc/tv.ini.lock");
  EXPECT_EQ(got.files.homeDir, "/home/ann");
  FakeSystem readOnly{{"/etc/tv.ini"}, {}, {{"HOME", "/home/ann"}}, {}};
  got = LocateSettings(readOnly.Facts("/etc/tv.ini"));
  EXPECT_EQ(got.files.lockPath, "/home/ann/.local/state/kavreltoxml/tv.ini.lock");
  FakeSystem windows{{"/usr/bin/kavreltoxml.INI"}, {"/usr/bin/"}, {{"HOME", "/home/ann"}}, {}};
  got = LocateSettings(windows.Facts("", false));
  EXPECT_EQ(got.files.lockPath, "/usr/bin/kavreltoxml.INI.lock");
  EXPECT_EQ(got.files.homeDir, "");  // "~" means nothing without user folders
}

TEST(LocateSettings, TheMessageNamesThePlacesLookedAt) {
  FakeSystem sys{{}, {"/usr/bin/"}, {{"HOME", "/home/ann"}}, {}};
  const LocatedFiles got = LocateSettings(sys.Facts(""));
  EXPECT_EQ(got.searched, "/usr/bin/kavreltoxml.INI, /home/ann/.config/kavreltoxml/kavreltoxml.INI");
}

TEST(FolderWritable, RealFolders) {
  platform::ScratchDir dir;
  EXPECT_TRUE(FolderWritable(dir.File("made/on/demand")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("made/on/demand")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("made/on/demand")));  // the probe is gone
  dir.Write("file", "x");
  EXPECT_FALSE(FolderWritable(dir.File("file")));
  EXPECT_TRUE(FileExists(dir.File("file")));
  EXPECT_FALSE(FileExists(dir.File("made")));
}

}  // namespace
}  // namespace kavrel
