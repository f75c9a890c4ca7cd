/*
 * Checks where the settings, log, lock, day files and total file are placed on Linux, and how
 * older files are moved to those places. FakeSystem holds a made-up machine and hands it out as
 * LocationFacts; LocateSettings derives the places from those answers without touching a disk. For
 * the moves, the places found go on to MoveOldFiles together with a FakeFileSystem that holds the
 * file contents, and the tests compare disk, log and error stream afterwards. Only the last test
 * works on real folders, in a scratch directory. A FakeSystem has to outlive the facts it made,
 * because their callbacks refer back to it.
 */
#include "grabber/run/settings_location.h"

#include <gtest/gtest.h>

#include <sstream>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "grabber/fakes/run_log_sink.h"
#include "platform/fakes/file_system.h"
#include "platform/testing/scratch_dir.h"

namespace grabber {
namespace {

// A made-up system: the files that exist, the folders that can be written, the environment.
struct FakeSystem {
  std::set<std::string> files;
  // Folders are matched as plain text, so each needs its trailing "/": LocateSettings asks about
  // "/etc/", and an entry "/etc" would count as not writable.
  std::set<std::string> writable;
  std::map<std::string, std::string> env;
  // The folders asked about, in order. The real check makes a missing folder, so this list tells
  // which folders a run would have made.
  std::vector<std::string> probed;

  // The callbacks look into this object's sets when they are called, but home is copied at once: a
  // HOME put into env after this call changes what variable returns and leaves home as it was.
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
    // LocateSettings takes the home folder from the home field alone. Without HOME in env the
    // field stays empty, which means no home folder is known.
    if (env.count("HOME") != 0) f.home = env.at("HOME");
    return f;
  }
};

// Several cases hold more than one settings file, so the expected path shows which place wins.
// Outside the configuration folder the log keeps the program's name: the option "/etc/tv.ini"
// gives "/etc/kavreltoxml.log", not "/etc/tv.log".
TEST(LocateSettings, LookupOrderAndWhereTheFilesGo) {
  struct Case {
    const char* name;
    std::set<std::string> files;
    // Listing the configuration folder here does not keep the log in it: for settings found there
    // LocateSettings goes straight to the XDG places and never asks whether that folder can be
    // written.
    std::set<std::string> writable;
    std::map<std::string, std::string> env;
    std::string iniOption;
    // False stands for Windows. The writable check is then skipped altogether, which is why that
    // case expects the log in "/usr/bin/" although its set of writable folders is empty.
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
      {"the user's folder under HOME: the log in the state folder",
       {"/home/ann/.config/kavreltoxml/kavreltoxml.INI"},
       {"/home/ann/.config/kavreltoxml/"}, {{"HOME", "/home/ann"}}, "", true,
       "/home/ann/.config/kavreltoxml/kavreltoxml.INI", "/home/ann/.local/state/kavreltoxml/kavreltoxml.log",
       "/home/ann/.config/kavreltoxml/", "/home/ann/.local/state/kavreltoxml/", true},
      {"XDG_CONFIG_HOME replaces ~/.config",
       {"/cfg/kavreltoxml/kavreltoxml.INI", "/home/ann/.config/kavreltoxml/kavreltoxml.INI"},
       {"/cfg/kavreltoxml/"}, {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}, "", true,
       "/cfg/kavreltoxml/kavreltoxml.INI", "/home/ann/.local/state/kavreltoxml/kavreltoxml.log", "/cfg/kavreltoxml/",
       "/home/ann/.local/state/kavreltoxml/", true},
      {"a relative XDG_CONFIG_HOME is ignored",
       {"/home/ann/.config/kavreltoxml/kavreltoxml.INI"},
       {"/home/ann/.config/kavreltoxml/"}, {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "cfg"}}, "", true,
       "/home/ann/.config/kavreltoxml/kavreltoxml.INI", "/home/ann/.local/state/kavreltoxml/kavreltoxml.log",
       "/home/ann/.config/kavreltoxml/", "/home/ann/.local/state/kavreltoxml/", true},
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
    // The braces fill files, writable, env and probed in the order of declaration; a new field
    // placed between them would shift the values in all the tests here.
    FakeSystem sys{c.files, c.writable, c.env, {}};
    const LocatedFiles got = LocateSettings(sys.Facts(c.iniOption, c.userFolders));
    EXPECT_EQ(got.files.iniPath, c.ini) << c.name;
    EXPECT_EQ(got.files.logPath, c.log) << c.name;
    EXPECT_EQ(got.files.programDir, c.programDir) << c.name;
    EXPECT_EQ(got.files.temporaryDir, c.temporaryDir) << c.name;
    EXPECT_EQ(got.settingsFound, c.found) << c.name;
    // The start folder is the current folder whichever settings file wins; the default total file
    // is built from it when neither the settings nor the default places name one.
    EXPECT_EQ(got.files.startDir, "/home/ann/work") << c.name;
  }
}

TEST(LocateSettings, TheRunLockLiesBesideTheSettingsOrInTheStateFolder) {
  FakeSystem beside{{"/etc/tv.ini"}, {"/etc/"}, {{"HOME", "/home/ann"}}, {}};
  LocatedFiles got = LocateSettings(beside.Facts("/etc/tv.ini"));
  // "/etc/" can be written, so temporaryDir stays empty and the lock is the full settings path
  // with ".lock" added.
  EXPECT_EQ(got.files.lockPath, "/etc/tv.ini.lock");
  EXPECT_EQ(got.files.homeDir, "/home/ann");
  FakeSystem readOnly{{"/etc/tv.ini"}, {}, {{"HOME", "/home/ann"}}, {}};
  got = LocateSettings(readOnly.Facts("/etc/tv.ini"));
  // Here "/etc/" cannot be written, so temporaryDir becomes the state folder and only the file
  // name "tv.ini" is carried over. The lock follows the name of the settings file, while the log
  // beside it follows the program's name.
  EXPECT_EQ(got.files.lockPath, "/home/ann/.local/state/kavreltoxml/tv.ini.lock");
  FakeSystem windows{{"/usr/bin/kavreltoxml.INI"}, {"/usr/bin/"}, {{"HOME", "/home/ann"}}, {}};
  got = LocateSettings(windows.Facts("", false));
  EXPECT_EQ(got.files.lockPath, "/usr/bin/kavreltoxml.INI.lock");
  EXPECT_EQ(got.files.homeDir, "");  // "~" means nothing without user folders
}

TEST(LocateSettings, TheMessageNamesThePlacesLookedAt) {
  FakeSystem sys{{}, {"/usr/bin/"}, {{"HOME", "/home/ann"}}, {}};
  const LocatedFiles got = LocateSettings(sys.Facts(""));
  // The places stand in the order they were tried, joined by ", ". With an option given, the text
  // would hold only the path that came from that option.
  EXPECT_EQ(got.searched, "/usr/bin/kavreltoxml.INI, /home/ann/.config/kavreltoxml/kavreltoxml.INI");
}

// A settings file in the XDG configuration folder keeps only settings there; the files made
// from it are named after it, so two settings files never share one.
TEST(LocateSettings, SettingsInTheConfigFolderSendTheirFilesToTheXdgFolders) {
  // The last case spells the folder with "..". SameFolder compares normalised paths, so it still
  // counts as the configuration folder, while iniPath and programDir keep the spelling that was
  // given.
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string iniOption;
    // The field days is a prefix and no folder: a day's name is put straight behind it, as in
    // "kavreltoxml.INI-" followed by "Kavrel_20261216.xml".
    std::string ini, log, lock, days, total;
  } cases[] = {
      {"defaults under HOME", {{"HOME", "/home/ann"}}, "",
       "/home/ann/.config/kavreltoxml/kavreltoxml.INI", "/home/ann/.local/state/kavreltoxml/kavreltoxml.log",
       "/home/ann/.local/state/kavreltoxml/kavreltoxml.INI.lock",
       "/home/ann/.cache/kavreltoxml/kavreltoxml.INI-", "/home/ann/.local/share/kavreltoxml/kavreltoxml.xml"},
      {"the XDG variables", {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_STATE_HOME", "/s"},
                             {"XDG_CACHE_HOME", "/k"}, {"XDG_DATA_HOME", "/d"}}, "",
       "/c/kavreltoxml/kavreltoxml.INI", "/s/kavreltoxml/kavreltoxml.log", "/s/kavreltoxml/kavreltoxml.INI.lock",
       "/k/kavreltoxml/kavreltoxml.INI-", "/d/kavreltoxml/kavreltoxml.xml"},
      {"a second settings file there, named with --config-file", {{"HOME", "/home/ann"}},
       "/home/ann/.config/kavreltoxml/radio.INI",
       "/home/ann/.config/kavreltoxml/radio.INI", "/home/ann/.local/state/kavreltoxml/radio.log",
       "/home/ann/.local/state/kavreltoxml/radio.INI.lock",
       "/home/ann/.cache/kavreltoxml/radio.INI-", "/home/ann/.local/share/kavreltoxml/radio.xml"},
      {"named with a path of its own", {{"HOME", "/home/ann"}},
       "/home/ann/.config/kavreltoxml/../kavreltoxml/tv.INI",
       "/home/ann/.config/kavreltoxml/../kavreltoxml/tv.INI", "/home/ann/.local/state/kavreltoxml/tv.log",
       "/home/ann/.local/state/kavreltoxml/tv.INI.lock",
       "/home/ann/.cache/kavreltoxml/tv.INI-", "/home/ann/.local/share/kavreltoxml/tv.xml"},
  };
  for (const auto& c : cases) {
    // No folder is writable here, yet the XDG places are still expected: UseXdgPlaces asks only to
    // have the folders made and does not act on the answer.
    FakeSystem sys{{c.ini}, {}, c.env, {}};
    const LocatedFiles got = LocateSettings(sys.Facts(c.iniOption));
    EXPECT_TRUE(got.settingsFound) << c.name;
    EXPECT_EQ(got.files.iniPath, c.ini) << c.name;
    EXPECT_EQ(got.files.logPath, c.log) << c.name;
    EXPECT_EQ(got.files.lockPath, c.lock) << c.name;
    EXPECT_EQ(got.files.defaults.dayFilePrefix, c.days) << c.name;
    EXPECT_EQ(got.files.defaults.totalFile, c.total) << c.name;
    // [CURRENTDIR] stays the settings' folder.
    EXPECT_EQ(got.files.programDir, c.ini.substr(0, c.ini.rfind('/') + 1)) << c.name;
    // The folders are made before the run.
    for (const std::string& made : {c.log, c.days, c.total}) {
      // Cutting after the last "/" turns each expected path into the folder as it was probed:
      // "/d/kavreltoxml/kavreltoxml.xml" gives "/d/kavreltoxml/". The lock needs no check of its
      // own, since it shares the log's folder.
      EXPECT_NE(std::find(sys.probed.begin(), sys.probed.end(), made.substr(0, made.rfind('/') + 1)),
                sys.probed.end()) << c.name << ": " << made;
    }
  }
}

// The second path lies under ~/.config but in another program's folder. Only the exact folder
// ~/.config/kavreltoxml/ switches to the XDG places, not everything below ~/.config.
TEST(LocateSettings, SettingsElsewhereKeepTheirFilesBesideThem) {
  for (const std::string ini : {"/etc/tv.ini", "/home/ann/.config/other/kavreltoxml.INI"}) {
    // The settings' own folder must be listed as writable; otherwise temporaryDir would be the
    // state folder and the lock would not be beside the settings file.
    FakeSystem sys{{ini}, {ini.substr(0, ini.rfind('/') + 1)}, {{"HOME", "/home/ann"}}, {}};
    const LocatedFiles got = LocateSettings(sys.Facts(ini));
    // An empty default place tells LeesIni to keep its usual default for that file.
    EXPECT_EQ(got.files.defaults.dayFilePrefix, "") << ini;
    EXPECT_EQ(got.files.defaults.totalFile, "") << ini;
    EXPECT_TRUE(got.files.oldFiles.empty()) << ini;
    EXPECT_EQ(got.files.lockPath, ini + ".lock") << ini;
  }
}

// The home folder the program is handed (from the password database when HOME is unset)
// places the user's folders; the variable HOME itself is not read here.
TEST(LocateSettings, TheHomeFolderComesFromTheFacts) {
  // env is empty, so Facts leaves home empty and the value set by hand below is the only source of
  // the user's folders.
  FakeSystem sys{{"/root/.config/kavreltoxml/kavreltoxml.INI"}, {}, {}, {}};
  LocationFacts facts = sys.Facts("");
  facts.home = "/root";
  const LocatedFiles got = LocateSettings(facts);
  EXPECT_TRUE(got.settingsFound);
  EXPECT_EQ(got.files.logPath, "/root/.local/state/kavreltoxml/kavreltoxml.log");
  EXPECT_EQ(got.files.homeDir, "/root");
}

TEST(MoveOldFiles, TheLogAndTheDayFilesOfTheSettingsFolderMoveEachNamedInTheLog) {
  // This fake system serves only to work out the places. The disk below is a separate object with
  // its own files, so the paths in both must agree by hand.
  FakeSystem sys{{"/home/ann/.config/kavreltoxml/kavreltoxml.INI"}, {}, {{"HOME", "/home/ann"}}, {}};
  const LocatedFiles located = LocateSettings(sys.Facts(""));
  platform::FakeFileSystem disk;
  const std::string config = "/home/ann/.config/kavreltoxml/";
  disk.files[config + "kavreltoxml.INI"] = "[SETUP]\r\n";
  disk.files[config + "kavreltoxml.log"] = "old lines\r\n";
  disk.files[config + "kavreltoxml.INI-Kavrel_20261215.xml"] = "day 15";
  disk.files[config + "kavreltoxml.INI-Kavrel_20261216.xml"] = "day 16";
  disk.files[config + "radio.INI-Kavrel_20261216.xml"] = "another settings file's day";
  // The name begins with the old day file prefix, but the rest, "notes.txt", is not a day file
  // name for ParseDayFileName, so the file is passed over.
  disk.files[config + "kavreltoxml.INI-notes.txt"] = "not a day file";
  // A day file the cache already holds stays where it is; the cache's copy is newer.
  disk.files["/home/ann/.cache/kavreltoxml/kavreltoxml.INI-Kavrel_20261216.xml"] = "day 16, newer";
  testing::CollectingLog log;
  std::ostringstream errors;
  MoveOldFiles(located.files, disk, log, errors);

  EXPECT_EQ(disk.files.at("/home/ann/.local/state/kavreltoxml/kavreltoxml.log"), "old lines\r\n");
  EXPECT_EQ(disk.files.at("/home/ann/.cache/kavreltoxml/kavreltoxml.INI-Kavrel_20261215.xml"), "day 15");
  EXPECT_EQ(disk.files.at("/home/ann/.cache/kavreltoxml/kavreltoxml.INI-Kavrel_20261216.xml"), "day 16, newer");
  EXPECT_EQ(disk.files.count(config + "kavreltoxml.log"), 0u);
  EXPECT_EQ(disk.files.count(config + "kavreltoxml.INI-Kavrel_20261215.xml"), 0u);
  for (const char* stays : {"kavreltoxml.INI", "kavreltoxml.INI-Kavrel_20261216.xml", "radio.INI-Kavrel_20261216.xml",
                            "kavreltoxml.INI-notes.txt"}) {
    EXPECT_EQ(disk.files.count(config + stays), 1u) << stays;
  }
  // The log file comes first because oldFiles is worked through before the day files. The files
  // that stay behind leave no line, not even the day whose new place is taken.
  EXPECT_EQ(log.messages,
            (std::vector<std::string>{
                "Bestand verplaatst: " + config + "kavreltoxml.log naar /home/ann/.local/state/kavreltoxml/kavreltoxml.log",
                "Bestand verplaatst: " + config +
                    "kavreltoxml.INI-Kavrel_20261215.xml naar /home/ann/.cache/kavreltoxml/kavreltoxml.INI-Kavrel_20261215.xml"}));

  // The second run finds nothing to move and says nothing.
  testing::CollectingLog again;
  // The old file of day 16 is still in the settings folder, but its new place is taken, so MoveOne
  // returns before it logs anything.
  MoveOldFiles(located.files, disk, again, errors);
  EXPECT_TRUE(again.messages.empty());
  EXPECT_EQ(errors.str(), "");
}

// A file that cannot be moved is still named in the log, and the error stream says why.
TEST(MoveOldFiles, AFileThatCannotBeMovedIsSaidWithItsCause) {
  FakeSystem sys{{"/home/ann/.config/kavreltoxml/kavreltoxml.INI"}, {}, {{"HOME", "/home/ann"}}, {}};
  const LocatedFiles located = LocateSettings(sys.Facts(""));
  platform::FakeFileSystem disk;
  const std::string config = "/home/ann/.config/kavreltoxml/";
  const std::string state = "/home/ann/.local/state/kavreltoxml/kavreltoxml.log";
  disk.files[config + "kavreltoxml.INI"] = "[SETUP]\r\n";
  disk.files[config + "kavreltoxml.log"] = "old lines\r\n";
  disk.folders.insert("/home/ann/.local/state/kavreltoxml");
  disk.failWith[config + "kavreltoxml.log"] = "Device or resource busy";
  testing::CollectingLog log;
  std::ostringstream errors;
  MoveOldFiles(located.files, disk, log, errors);
  EXPECT_EQ(log.messages, (std::vector<std::string>{"Bestand niet verplaatst: " + config + "kavreltoxml.log naar " + state}));
  // MoveFile tries a rename, then a copy followed by a removal, and passes on the cause of the
  // last step tried. That is why the text speaks of removing the file and not of renaming it.
  EXPECT_EQ(errors.str(), "kavreltoxml: cannot move " + config + "kavreltoxml.log to " + state + ": cannot remove " +
                              config + "kavreltoxml.log: Device or resource busy\n");
  EXPECT_EQ(disk.files.at(config + "kavreltoxml.log"), "old lines\r\n");
}

TEST(FolderWritable, RealFolders) {
  platform::ScratchDir dir;
  const auto files = platform::MakeSystemFileSystem();
  // None of the three nested folders exists yet; the check makes them all before it tries to
  // create its probe file.
  EXPECT_TRUE(FolderWritable(*files, dir.File("made/on/demand")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("made/on/demand")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("made/on/demand")));  // the probe is gone
  dir.Write("file", "x");
  // A plain file stands where the folder should be, so the answer is false before any probe is
  // written.
  EXPECT_FALSE(FolderWritable(*files, dir.File("file")));
  EXPECT_TRUE(FileExists(*files, dir.File("file")));
  // "made" does exist by now, but as a folder, and FileExists accepts only regular files.
  EXPECT_FALSE(FileExists(*files, dir.File("made")));
}

}  // namespace
}  // namespace grabber
