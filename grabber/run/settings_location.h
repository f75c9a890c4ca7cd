// Where the grabber's settings, run log and other files are, for a program that may be
// installed read-only (in /usr/bin) and keep its settings with the user.
//
// The settings file is looked for in this order: the file of --ini/--config-file; beside the
// program (its path with ".INI", or ".ini" when only that exists); on Linux
// $XDG_CONFIG_HOME/kavreltoxml/kavreltoxml.INI (XDG_CONFIG_HOME defaults to ~/.config). A
// settings file that is not beside the program lends its folder to the program folder (log,
// temporary file, [CURRENTDIR]).
//
// A settings file in $XDG_CONFIG_HOME/kavreltoxml/ keeps only settings there: the files made
// from it go to the XDG folders, each named after the settings file (NAME.INI, stem NAME):
// the run log NAME.log, the run lock NAME.INI.lock and the temporary total file to
// $XDG_STATE_HOME/kavreltoxml/ (~/.local/state), the default day files NAME.INI-Kavrel_*.xml
// to $XDG_CACHE_HOME/kavreltoxml/ (~/.cache), the default total file NAME.xml to
// $XDG_DATA_HOME/kavreltoxml/ (~/.local/share). A log and day files left in the settings
// folder are moved there before the run.
//
// Elsewhere, when the settings' folder cannot be written, the log and the temporary file go to
// the state folder; when no settings file was found at all, the day files' default folder goes
// there too. The home folder is $HOME, or the password database's when HOME is not set.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "grabber/run/grabber_app.h"
#include "grabber/run_log_sink.h"
#include "platform/file_system.h"

namespace grabber {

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
  std::string home;  // the user's home folder; empty: none known
};

struct LocatedFiles {
  ProgramFiles files;
  bool settingsFound = false;  // a settings file exists where the search ended
  std::string searched;        // the places looked at, for a message when none was found
};

LocatedFiles LocateSettings(const LocationFacts& facts);

// The checks on the files: a regular file exists; a folder exists or can be made, and a file
// can be created (and removed again) in it.
bool FileExists(platform::FileSystem& files, const std::string& path);
bool FolderWritable(platform::FileSystem& files, const std::string& folder);

// Moves the files of files.oldFiles, and the day files under files.oldDayFilePrefix, to their
// places in this run's folders, each named in the log. A file whose new place is taken stays
// where it is; one that cannot be moved stays too, with the system's cause on errors.
void MoveOldFiles(const ProgramFiles& files, platform::FileSystem& disk, RunLogSink& log, std::ostream& errors);

}  // namespace grabber
