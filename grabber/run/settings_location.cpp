#include "grabber/run/settings_location.h"

#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/native_path.h"
#include "platform/pc_dir.h"

namespace kavrel {
namespace fs = std::filesystem;

namespace {

using platform::NarrowPath;
using platform::NativePath;

constexpr const char* kFolderName = "kavreltoxml";
constexpr const char* kSettingsName = "kavreltoxml.INI";

// $NAME when it is an absolute path, else $HOME + fallback; nothing without either.
std::optional<std::string> UserFolder(const LocationFacts& f, const char* name, const char* fallback) {
  const auto value = f.variable(name);
  if (value && !value->empty() && NativePath(*value).is_absolute()) return *value;
  const auto home = f.variable("HOME");
  if (home && !home->empty()) return NarrowPath(NativePath(*home) / fallback);
  return std::nullopt;
}

std::string WithSeparator(std::string folder) {
  if (folder.empty() || platform::PcPathSeparators().find(folder.back()) == std::string_view::npos) {
    folder += platform::PcPathSeparator();
  }
  return folder;
}

}  // namespace

LocatedFiles LocateSettings(const LocationFacts& f) {
  LocatedFiles out;
  std::string ini = f.iniOption;
  if (ini.empty()) {
    const ProgramFiles beside = LocateFiles(f.programPath, f.currentDir, "");
    out.searched = beside.iniPath;
    if (!f.fileExists(beside.iniPath) && f.userFolders) {
      if (const auto config = UserFolder(f, "XDG_CONFIG_HOME", ".config")) {
        const std::string user = NarrowPath(NativePath(*config) / kFolderName / kSettingsName);
        out.searched += ", " + user;
        if (f.fileExists(user)) ini = user;
      }
    }
  }
  out.files = LocateFiles(f.programPath, f.currentDir, ini);
  out.settingsFound = f.fileExists(out.files.iniPath);
  if (!f.iniOption.empty()) out.searched = out.files.iniPath;

  // Without a settings file the program folder is never written on Linux (an installed
  // program's folder is the system's, also for root): everything goes to the state folder.
  const bool noSettings = !out.settingsFound && f.iniOption.empty();
  if (f.userFolders && (noSettings || !f.folderWritable(out.files.programDir))) {
    if (const auto state = UserFolder(f, "XDG_STATE_HOME", ".local/state")) {
      const std::string folder = WithSeparator(NarrowPath(NativePath(*state) / kFolderName));
      // Makes the folder (a failure shows when the log is written); without settings the run
      // ends before it writes anything, and nothing is made.
      if (!noSettings) f.folderWritable(folder);
      out.files.logPath = folder + NarrowPath(NativePath(out.files.logPath).filename());
      out.files.temporaryDir = folder;
      if (!out.settingsFound) out.files.programDir = folder;
    }
  }
  if (f.userFolders) {
    const auto home = f.variable("HOME");
    if (home && !home->empty()) out.files.homeDir = *home;
  }
  // The lock beside the settings, or beside the log when the settings' folder is not used.
  const std::string iniName = NarrowPath(NativePath(out.files.iniPath).filename());
  out.files.lockPath = out.files.temporaryDir.empty() ? out.files.iniPath + ".lock"
                                                       : out.files.temporaryDir + iniName + ".lock";
  return out;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(platform::NativePath(path), ec);
}

bool FolderWritable(const std::string& folder) {
  std::error_code ec;
  const fs::path native = platform::NativePath(folder);
  fs::create_directories(native, ec);
  if (!fs::is_directory(native, ec)) return false;
  const fs::path probe = native / ".kavreltoxml-write-test";
  {
    std::ofstream out(probe, std::ios::binary | std::ios::app);
    if (!out) return false;
  }
  fs::remove(probe, ec);
  return true;
}

}  // namespace kavrel
