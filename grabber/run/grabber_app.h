// The grabber as a program: where its files are, the start (settings, five-second wait),
// the one run and the exit status. The real program wires the system's clock, pauser,
// HTTP client, status line, stop signal and window messages; tests hand in fakes.
//
// Exit status: 0 when the run installed a new total file; 1 when the run ended without one
// (too few programmes, stopped, the copy failed) or a stop came before the run; 2 when the
// settings could not be used, an error ended the run, or the command line was wrong. Errors
// go to the error stream and, whenever it can be written, to the run log.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "grabber/grab/grab_loop.h"
#include "grabber/kavrel_state.h"
#include "grabber/run/grabber_options.h"
#include "grabber/run/orchestration.h"
#include "grabber/run/own_files.h"
#include "grabber/run/settings.h"
#include "grabber/run/update_epg_message.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/http_client.h"
#include "platform/native_path.h"
#include "platform/stop_signal.h"
#include "platform/tray.h"
#include "platform/window_message.h"

namespace grabber {

constexpr int kExitInstalled = 0;
constexpr int kExitNotInstalled = 1;
constexpr int kExitFailed = 2;

// The file names of one process.
struct ProgramFiles {
  std::string iniPath;     // the settings file
  std::string logPath;     // the run log
  std::string programDir;  // ProgramDir: with trailing "/"
  std::string startDir;    // StartDir: no trailing "/"
  bool iniNamed = false;   // the settings file was named on the command line: it must exist
  std::string temporaryDir;  // the state folder of the run lock ("/" at the end); empty: beside the settings
  std::string neighbourSuffix = kNeighbourSuffix;   // see NeighbourSuffix
  std::string lockPath;  // the run lock of these settings; empty: none
  std::string homeDir;   // what "~" at the start of a settings path stands for; empty: "~" stays
  DefaultPlaces defaults;  // day files and total file when the settings name none
  // Files of an earlier version's places, moved to this run's places before it starts.
  std::vector<std::pair<std::string, std::string>> oldFiles;  // (from, to)
  std::string oldDayFilePrefix;  // day files under this prefix move to defaults.dayFilePrefix
};

// From the program path, the working directory and an optional --ini path: the settings
// file is the program path with ".INI" (or ".ini" when only that exists), the log the
// program path with ".log". With --ini, the folder of that file takes the place of the
// program folder for the log and ProgramDir. fileExists tells whether a settings file is there.
ProgramFiles LocateFiles(const std::string& programPath, const std::string& currentDir, const std::string& iniOption,
                         const std::function<bool(const std::string&)>& fileExists);

// Parses the command line (without the program name): --ini PATH, -c PATH, --ini=PATH.
// Returns false with a message for anything else.
bool ParseCommandLine(const std::vector<std::string>& args, std::string& iniOption, std::string& error);

struct ProgramServices {
  const platform::Clock& clock;
  platform::Pauser& pauser;
  platform::HttpClientFactory& http;
  platform::FileSystem& files;  // settings, run log, day files, total file
  platform::Tray& tray;
  platform::WindowMessenger& messenger;  // the UpdateEPG message
  const platform::StopSignal* stop;
  std::ostream& errors;
  // The clock in UTC, from which the run takes the Dutch date and time of its days;
  // nullptr: clock itself is taken as showing Dutch time.
  const platform::Clock* utcClock = nullptr;
  // Tells whether two paths name one file (the run's own files are never a guide target).
  ComparePath comparePath = &platform::ComparablePath;
  // Where a line goes when a channel's day is done; null: none (on a terminal the status line
  // shows the progress, and --quiet wants none).
  std::ostream* progressLines = nullptr;
};

// Pauses through another pauser in slices of at most 100 ms and stops pausing as soon as a
// stop is requested, so a stop signal ends a run without waiting out its pauses.
class StopAwarePauser : public platform::Pauser {
 public:
  StopAwarePauser(platform::Pauser& inner, const platform::StopSignal& stop) : inner_(inner), stop_(stop) {}
  void Pause(int milliseconds) override;

 private:
  platform::Pauser& inner_;
  const platform::StopSignal& stop_;
};

// The factor of KAVREL_PAUSE_SCALE: a non-negative number, 1 when unset; nothing when the
// text is not such a number.
std::optional<double> PauseScale(const std::optional<std::string>& text);

// Start, wait, run, end; returns the exit status. With grabber options in grabber mode: no
// start delay, --days/--offset set the range, the UpdateEPG message only with --notify, and
// the total file is left alone: the caller hands on the total document. The run's
// result goes to *result when given.
int RunGrabberProgram(KavrelState& state, const ProgramFiles& files, ProgramServices& services,
                      const GrabberOptions* options = nullptr, RunResult* result = nullptr);

}  // namespace grabber
