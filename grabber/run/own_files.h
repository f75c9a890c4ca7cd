// The run's own files (the settings file, the run log and its older part, the lock) and the
// day files are never a guide target: a TotalEpgFileName, --output or SingleDayFilePath that
// names one of them is a settings error, found before anything is written, so a guide never
// replaces the settings it was made from and no day file write or clean-up takes a file of
// the run.
#pragma once

#include <functional>
#include <string>

namespace grabber {

struct OwnFiles {
  std::string settings;
  std::string log;
  std::string lock;  // empty: none
  std::string dayFilePrefix;  // SingleDayFilePath: day files are this + "Kavrel_yyyymmdd.xml"
};

// Turns a path into a spelling under which two names of one file are equal
// (platform::ComparablePath in the program).
using ComparePath = std::function<std::string(const std::string&)>;

// True when path names a day file of prefix: the prefix's folder, then the prefix's name part
// and "Kavrel_" + eight digits + ".xml" (letter case ignored, as the day files are found).
bool IsDayFileName(const std::string& prefix, const std::string& path, const ComparePath& compare);

// The settings error of the guide target named by key ("TotalEpgFileName", "--output"), or
// empty when the target is none of the run's own files and no day file.
std::string GuideTargetClash(const OwnFiles& own, const std::string& key, const std::string& target,
                             const ComparePath& compare);

// The settings error of SingleDayFilePath when a day file would be one of the run's own
// files, or empty.
std::string DayFolderClash(const OwnFiles& own, const ComparePath& compare);

}  // namespace grabber
