#include "grabber/run/own_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/native_path.h"
#include "platform/testing/scratch_dir.h"

namespace grabber {
namespace {

std::string SameSpelling(const std::string& path) { return path; }

OwnFiles Own(const std::string& dir) {
  return {dir + "k.INI", dir + "kavreltoxml.log", dir + "k.INI.lock", dir + "days/"};
}

struct TargetCase {
  const char* target;  // below the folder
  const char* wanted;  // a part of the error; "" when the target is allowed
};

// Every name of a run's own file is refused as a guide target, by any spelling of it; other
// names are taken.
TEST(GuideTargetClash, OwnFilesAndDayFilesAreRefusedByAnyNameOfThem) {
  const platform::ScratchDir scratch("kavrel_own");
  std::filesystem::create_directories(scratch.Path() / "days");
  std::filesystem::create_directories(scratch.Path() / "sub");
  scratch.Write("k.INI", "[CHANNEL_ID]\r\n");
  // A system that makes no symbolic links here (Windows without the right, Wine) skips that case.
  std::error_code noLink;
  std::filesystem::create_symlink(scratch.File("k.INI"), scratch.File("link.xml"), noLink);
  const std::string dir = scratch.Dir();
  const TargetCase cases[] = {
      {"k.INI", "is the settings file"},
      {"sub/../k.INI", "is the settings file"},
      {"./k.INI", "is the settings file"},
      {"link.xml", "is the settings file"},
      {"kavreltoxml.log", "is the run log"},
      {"kavreltoxml.log.1", "is the run log"},
      {"k.INI.lock", "is the run's lock file"},
      {"days/Kavrel_20261218.xml", "is a day file"},
      {"days/kavrel_20261218.XML", "is a day file"},
      {"sub/../days/Kavrel_20260101.xml", "is a day file"},
      {"days/Kavrel_2026121.xml", ""},
      {"days/Kavrel_2026121x.xml", ""},
      {"days/Kavrel.xml", ""},
      {"Kavrel_20261218.xml", ""},
      {"k.ini.bak", ""},
      {"out/guide.xml", ""},
  };
  for (const TargetCase& c : cases) {
    if (noLink && std::string(c.target) == "link.xml") continue;
    const std::string error = GuideTargetClash(Own(dir), "--output", dir + c.target, &platform::ComparablePath);
    if (std::string(c.wanted).empty()) {
      EXPECT_EQ(error, "") << c.target;
    } else {
      EXPECT_NE(error.find(c.wanted), std::string::npos) << c.target << ": " << error;
      EXPECT_EQ(error.rfind("--output " + dir + c.target, 0), 0u) << error;
    }
  }
}

TEST(GuideTargetClash, NoTargetIsNoClash) {
  EXPECT_EQ(GuideTargetClash(Own("/w/"), "--output", "", &SameSpelling), "");
}

// A day-file prefix with a name part: only names that continue it are day files.
TEST(IsDayFileName, ThePrefixNamePartComesFirst) {
  const struct {
    const char* prefix;
    const char* path;
    bool dayFile;
  } cases[] = {
      {"/w/VS1.xmltv-", "/w/VS1.xmltv-Kavrel_20261218.xml", true},
      {"/w/VS1.xmltv-", "/w/Kavrel_20261218.xml", false},
      {"/w/VS1.xmltv-", "/w/VS2.xmltv-Kavrel_20261218.xml", false},
      {"/w/", "/x/Kavrel_20261218.xml", false},
      {"Kavrel_", "Kavrel_Kavrel_20261218.xml", true},
      {"", "Kavrel_20261218.xml", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsDayFileName(c.prefix, c.path, &SameSpelling), c.dayFile) << c.prefix << " " << c.path;
  }
}

// A settings file, log or lock with a day file's name in the day folder would be replaced by
// a day or removed as an old one.
TEST(DayFolderClash, AnOwnFileWithADayFileNameIsRefused) {
  OwnFiles own{"/w/Kavrel_20261218.xml", "/w/kavreltoxml.log", "", "/w/"};
  EXPECT_NE(DayFolderClash(own, &SameSpelling).find("day file of the settings file /w/Kavrel_20261218.xml"),
            std::string::npos);
  own.settings = "/w/k.INI";
  EXPECT_EQ(DayFolderClash(own, &SameSpelling), "");
  own.dayFilePrefix = "/w/kavreltoxml.";
  own.log = "/w/kavreltoxml.Kavrel_20261218.xml";
  EXPECT_NE(DayFolderClash(own, &SameSpelling).find("the run log"), std::string::npos);
}

}  // namespace
}  // namespace grabber
