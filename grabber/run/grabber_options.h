// The grabber's command line. Besides the settings file (--ini) it takes the options that
// media-centre back ends use with XMLTV grabbers: --days, --offset, --output, --quiet,
// --config-file, --list-channels, --description, --capabilities, --version and --help. Called under a name
// that begins with "tv_grab_", or with any of these options, the program runs in grabber
// mode: no start delay, the guide on standard output (or in --output), a status line only on
// a terminal.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace grabber {

// What the program is asked to do.
enum class GrabberAction { kRun, kListChannels, kDescription, kCapabilities, kVersion, kHelp };

struct GrabberOptions {
  GrabberAction action = GrabberAction::kRun;
  bool grabberMode = false;   // called as tv_grab_* or with a grabber option
  std::string iniPath;        // --ini, -c, --config-file; empty: the usual places
  std::optional<int> days;    // --days N: N days (1 or more)
  std::optional<int> offset;  // --offset N: starting N days from today
  std::string output;         // --output FILE; empty: standard output (grabber mode)
  bool quiet = false;         // --quiet: errors only on the error stream
  bool notify = false;        // --notify: send the UpdateEPG message named in the settings
};

// The one line of --description and the lines of --capabilities.
inline constexpr const char* kGrabberDescription = "Netherlands (Kavrel guide)";
inline constexpr const char* kGrabberCapabilities = "baseline\n";

// Upper bounds of --days and of the size of --offset.
inline constexpr int kMaxGrabberDays = 366;

// True when the program was called under a grabber's name (the last part of argv[0] begins
// with "tv_grab_").
bool IsGrabberName(const std::string& argv0);

// Parses the arguments (without the program name). Returns false with a message for an
// unknown option, a missing or wrong value.
bool ParseGrabberOptions(const std::string& argv0, const std::vector<std::string>& args, GrabberOptions& options,
                         std::string& error);

// The text of --help.
std::string GrabberHelpText(const std::string& version);

// The grabber-mode day range: the run takes the days from today + offset (today without
// --offset) on, `days` of them (without --days: up to the settings' last day). previous and comming are Download_Previous_Number_of_days and
// Download_Comming_Number_of_days, replaced when an option is given.
void ApplyDayOptions(const GrabberOptions& options, int& previous, int& comming);

}  // namespace grabber
