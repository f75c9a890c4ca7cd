// Where the grabber's settings, run log and temporary total file are, for a program that may
// be installed read-only (in /usr/bin) and keep its settings with the user.
//
// The settings file is looked for in this order: the file of --ini/--config-file; beside the
// program (its path with ".INI", or ".ini" when only that exists); on Linux
// $XDG_CONFIG_HOME/kavreltoxml/kavreltoxml.INI (XDG_CONFIG_HOME defaults to ~/.config). A
// settings file that is not beside the program lends its folder to the program folder (log,
// temporary file, [CURRENTDIR]). When that folder cannot be written, the log and the
// temporary file go to $XDG_STATE_HOME/kavreltoxml/ (default ~/.local/state/kavreltoxml/); when
// no settings file was found at all, the day files' default folder goes there too.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "grabber/run/grabber_app.h"

namespace kavrel {

// What the search needs to know of the system; tests hand in made-up values.
struct LocationFacts {
  std::string programPath;  // the program file, links resolved
  std::string currentDir;
  std::string iniOption;    // --ini/--config-file, or empty
  bool userFolders = false;  // look in the XDG folders (Linux)
  std::function<std::optional<std::string>(const std::string&)> variable;  // the environment
  std::function<bool(const std::string&)> fileExists;
  // True when files can be made in the folder (it is made when missing).
  std::function<bool(const std::string&)> folderWritable;
};

struct LocatedFiles {
  ProgramFiles files;
  bool settingsFound = false;  // a settings file exists where the search ended
  std::string searched;        // the places looked at, for a message when none was found
};

LocatedFiles LocateSettings(const LocationFacts& facts);

// The real checks: a file exists; a folder exists or can be made, and a file can be
// created (and removed again) in it.
bool FileExists(const std::string& path);
bool FolderWritable(const std::string& folder);

}  // namespace kavrel
