#include "grabber/run/settings_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/scratch_dir.h"
#include "platform/native_path.h"

namespace grabber {
namespace {

// Paths are Windows-1252 bytes like every other text: a folder with an accented name ("caf\xE9",
// "café") is the folder of that name, found and made as the system spells it.
TEST(SettingsLocationPaths, AnAccentedFolderNameNamesThatFolder) {
  const platform::ScratchDir scratch("kavrel_accented");
  const std::string base = platform::NarrowPath(scratch.Path());
  const std::string folder = base + "/caf\xE9";
  const auto files = platform::MakeSystemFileSystem();
  ASSERT_TRUE(FolderWritable(*files, folder));
  EXPECT_TRUE(std::filesystem::is_directory(platform::NativePath(folder)));
  EXPECT_TRUE(std::filesystem::is_empty(platform::NativePath(folder)));  // the probe is gone

  const std::string ini = folder + "/kavreltoxml.INI";
  EXPECT_FALSE(FileExists(*files, ini));
  { std::ofstream(platform::NativePath(ini)) << "[x]\r\n"; }
  EXPECT_TRUE(FileExists(*files, ini));
  EXPECT_FALSE(FileExists(*files, base + "/cafe/kavreltoxml.INI"));
}

}  // namespace
}  // namespace grabber
