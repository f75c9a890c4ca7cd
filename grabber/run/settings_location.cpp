#include "grabber/run/settings_location.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "grabber/messages.h"
#include "grabber/run/day_files.h"
#include "platform/native_path.h"
#include "platform/pc_dir.h"

namespace grabber {
namespace fs = std::filesystem;

namespace {

using platform::NarrowPath;
using platform::NativePath;

constexpr const char* kFolderName = "kavreltoxml";
constexpr const char* kSettingsName = "kavreltoxml.INI";

// $NAME when it is an absolute path, else the home folder + fallback; nothing without either.
std::optional<std::string> UserFolder(const LocationFacts& f, const char* name, const char* fallback) {
  const auto value = f.variable(name);
  if (value && !value->empty() && NativePath(*value).is_absolute()) return *value;
  if (!f.home.empty()) return NarrowPath(NativePath(f.home) / fallback);
  return std::nullopt;
}

std::string WithSeparator(std::string folder) {
  if (folder.empty() || platform::PcPathSeparators().find(folder.back()) == std::string_view::npos) {
    folder += platform::PcPathSeparator();
  }
  return folder;
}

// The program's own folder in an XDG base folder, with a trailing separator.
std::optional<std::string> ProgramFolderIn(const LocationFacts& f, const char* name, const char* fallback) {
  const auto base = UserFolder(f, name, fallback);
  if (!base) return std::nullopt;
  return WithSeparator(NarrowPath(NativePath(*base) / kFolderName));
}

bool SameFolder(const std::string& a, const std::string& b) {
  return NativePath(WithSeparator(a)).lexically_normal() == NativePath(WithSeparator(b)).lexically_normal();
}

// The settings file in the XDG configuration folder: its files go to the other XDG folders.
void UseXdgPlaces(const LocationFacts& f, ProgramFiles& files) {
  const fs::path ini = NativePath(files.iniPath);
  const std::string name = NarrowPath(ini.filename());
  const std::string stem = NarrowPath(ini.stem());
  if (const auto state = ProgramFolderIn(f, "XDG_STATE_HOME", ".local/state")) {
    f.folderWritable(*state);  // makes the folder; a failure shows when the log is written
    const std::string log = *state + stem + ".log";
    if (log != files.logPath) files.oldFiles.emplace_back(files.logPath, log);
    files.logPath = log;
    files.temporaryDir = *state;
  }
  if (const auto cache = ProgramFolderIn(f, "XDG_CACHE_HOME", ".cache")) {
    f.folderWritable(*cache);
    files.defaults.dayFilePrefix = *cache + name + "-";
    files.oldDayFilePrefix = DefaultDayFilePrefix(files.programDir, files.iniPath);
  }
  if (const auto data = ProgramFolderIn(f, "XDG_DATA_HOME", ".local/share")) {
    f.folderWritable(*data);
    files.defaults.totalFile = *data + stem + ".xml";
  }
}

}  // namespace

LocatedFiles LocateSettings(const LocationFacts& f) {
  LocatedFiles out;
  std::string ini = f.iniOption;
  const auto config = f.userFolders ? ProgramFolderIn(f, "XDG_CONFIG_HOME", ".config") : std::nullopt;
  if (ini.empty()) {
    const ProgramFiles beside = LocateFiles(f.programPath, f.currentDir, "", f.fileExists);
    out.searched = beside.iniPath;
    if (!f.fileExists(beside.iniPath) && config) {
      const std::string user = *config + kSettingsName;
      out.searched += ", " + user;
      if (f.fileExists(user)) ini = user;
    }
  }
  out.files = LocateFiles(f.programPath, f.currentDir, ini, f.fileExists);
  out.settingsFound = f.fileExists(out.files.iniPath);
  if (!f.iniOption.empty()) out.searched = out.files.iniPath;

  const bool inConfigFolder = config && out.settingsFound && !ini.empty() && SameFolder(out.files.programDir, *config);
  // Without a settings file the program folder is never written on Linux (an installed
  // program's folder is the system's, also for root): everything goes to the state folder.
  const bool noSettings = !out.settingsFound && f.iniOption.empty();
  if (inConfigFolder) {
    UseXdgPlaces(f, out.files);
  } else if (f.userFolders && (noSettings || !f.folderWritable(out.files.programDir))) {
    if (const auto state = ProgramFolderIn(f, "XDG_STATE_HOME", ".local/state")) {
      // Makes the folder (a failure shows when the log is written); without settings the run
      // ends before it writes anything, and nothing is made.
      if (!noSettings) f.folderWritable(*state);
      out.files.logPath = *state + NarrowPath(NativePath(out.files.logPath).filename());
      out.files.temporaryDir = *state;
      if (!out.settingsFound) out.files.programDir = *state;
    }
  }
  if (f.userFolders) out.files.homeDir = f.home;
  // The lock beside the settings, or beside the log when the settings' folder is not used.
  const std::string iniName = NarrowPath(NativePath(out.files.iniPath).filename());
  out.files.lockPath = out.files.temporaryDir.empty() ? out.files.iniPath + ".lock"
                                                       : out.files.temporaryDir + iniName + ".lock";
  return out;
}

bool FileExists(platform::FileSystem& files, const std::string& path) {
  const platform::FileStatus status = files.Stat(path);
  return status.exists && !status.folder && !status.special && !status.socket;
}

bool FolderWritable(platform::FileSystem& files, const std::string& folder) {
  if (!files.CreateFolders(folder).ok() || !files.Stat(folder).folder) return false;
  const bool separated = !folder.empty() && platform::PcPathSeparators().find(folder.back()) != std::string_view::npos;
  const std::string probe = folder + (separated ? "" : std::string(1, platform::PcPathSeparator())) + ".kavreltoxml-write-test";
  if (!files.AppendToFile(probe, "").ok()) return false;
  files.RemoveFile(probe);
  return true;
}

namespace {

// A rename, or a copy and a removal where the two places lie on different file systems.
// False with the cause of the last step tried.
bool MoveFile(platform::FileSystem& disk, const std::string& from, const std::string& to, std::string& error) {
  const platform::Status renamed = disk.RenameFile(from, to);
  if (renamed.ok()) return true;
  error = renamed.ToString();
  std::string content;
  platform::Status copied = disk.ReadFile(from, content);
  if (copied.ok()) copied = disk.WriteByRename(to, to + ".kavrel-move", content);
  if (!copied.ok()) {
    error = copied.ToString();
    return false;
  }
  const platform::Status removed = disk.RemoveFile(from);
  error = removed.ToString();
  return removed.ok();
}

void MoveOne(platform::FileSystem& disk, RunLogSink& log, std::ostream& errors, const std::string& from,
             const std::string& to) {
  if (!disk.Stat(from).exists || disk.Stat(to).exists) return;
  std::string error;
  const bool moved = MoveFile(disk, from, to, error);
  log.SchrijfFOutLog((moved ? "Bestand verplaatst: " : "Bestand niet verplaatst: ") + from + " naar " + to);
  if (!moved) ErrorLine(errors, WithCause("cannot move " + from + " to " + to, error));
}

}  // namespace

void MoveOldFiles(const ProgramFiles& files, platform::FileSystem& disk, RunLogSink& log, std::ostream& errors) {
  for (const auto& [from, to] : files.oldFiles) MoveOne(disk, log, errors, from, to);
  if (files.oldDayFilePrefix.empty() || files.defaults.dayFilePrefix.empty() ||
      files.oldDayFilePrefix == files.defaults.dayFilePrefix) {
    return;
  }
  const size_t slash = files.oldDayFilePrefix.find_last_of(platform::PcPathSeparators());
  if (slash == std::string::npos) return;
  const std::string folder = files.oldDayFilePrefix.substr(0, slash + 1);
  const std::string namePrefix = files.oldDayFilePrefix.substr(slash + 1);
  std::vector<std::string> names;
  if (!disk.ListFolder(folder, names).ok()) return;  // no old folder: nothing to move
  for (const std::string& name : names) {
    common::LocalDateTime date;
    if (name.compare(0, namePrefix.size(), namePrefix) != 0 || !ParseDayFileName(name.substr(namePrefix.size()), date)) {
      continue;
    }
    MoveOne(disk, log, errors, folder + name, files.defaults.dayFilePrefix + name.substr(namePrefix.size()));
  }
}

}  // namespace grabber
