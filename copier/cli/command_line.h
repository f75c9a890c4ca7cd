// The copier's arguments: switches and up to two paths become the run settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"

namespace copier {

// The settings of one run, filled from the arguments and later adjusted by the copy driver.
struct RunSettings {
  std::string SourcePath;
  std::string DestPath;
  int PositionalCount = 0;
  int32_t BufferSize = 2097152;
  int32_t IdleTime = 1000;  // milliseconds
  int32_t DayOffset = 0;    // days
  bool TurboRequested = false;
  bool SmartTurbo = false;
  bool AssistMode = false;
  bool DateFilter = false;
  bool StripNames = true;
  bool Resume = false;    // continue shorter destinations (/R)
  bool ListOnly = false;  // list the matching entries instead of copying (/L)
  bool Quiet = false;     // no progress line (/Q)
  bool ParamsValid = true;
  std::string Refused;  // the first argument that could not be used (for the error stream)
};

// How an argument is told apart as a switch. On Windows "/" always starts a switch. On Linux
// absolute paths start with "/" too, so there "-" is a second switch prefix, and an argument
// starting with "/" is a path when it holds another "/" or names something that exists.
struct SwitchRules {
  bool slashAlwaysSwitch = false;
  bool dashIsSwitch = true;
  std::function<bool(const std::string&)> pathExists;  // may be empty: nothing exists
};

// The rules of the platform the program was built for, checking existence in the PC's files
// (which must outlive the rules).
SwitchRules PlatformSwitchRules(platform::FileSystem& files);

// kHelpShown: the help text (/?, -h, --help) or the version (--version) was shown.
enum class ParseOutcome { kRun, kHelpShown };

// Examines the arguments (without the program name) from first to last. For "/?" or "/HELP"
// it prints the help text (ShowHelp, messages.h) and returns kHelpShown at once, whatever came
// before; the caller then ends the program. Otherwise the caller checks ParamsValid and SourcePath.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, const SwitchRules& rules,
                              RunSettings& settings, platform::Console& console);

// A signed 32-bit decimal integer with an optional sign; false for anything else.
bool ParseInt32(const std::string& text, int32_t& value);

}  // namespace copier
