// kavreltoxml: grabs the TV guide into XMLTV files. Wires the system's clock, pauses (scaled
// by KAVREL_PAUSE_SCALE), HTTP client, status line, stop signal and window messages into the
// grabber and returns its exit status. Called as tv_grab_* or with grabber options it is an
// XMLTV grabber and hands the guide on itself.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "grabber/messages.h"
#include "grabber/run/channel_list.h"
#include "grabber/run/grabber_app.h"
#include "grabber/run/grabber_options.h"
#include "grabber/run/guide_delivery.h"
#include "grabber/run/profile_file.h"
#include "grabber/run/run_lock.h"
#include "grabber/run/settings_location.h"
#include "grabber/run/update_epg_message.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/http_client.h"
#include "platform/process.h"
#include "platform/standard_streams.h"
#include "platform/stop_signal.h"
#include "platform/tray.h"
#include "platform/window_message.h"

namespace {

// The hidden window that carries the notification-area icon on Windows.
const platform::TrayNames kTrayNames{"TForm1", "Kavrel to xml"};

// No progress shown at all (grabber mode off a terminal, or --quiet).
class NoTray : public platform::Tray {
 public:
  void SetTip(const std::string&) override {}
  void Remove() override {}
};

}  // namespace

int main(int argc, char** argv) {
  using namespace grabber;
  // Before any file is opened: no file of the run may take the number of a closed stream.
  const platform::ClosedStandardStreams closed = platform::OpenClosedStandardStreams();
  GrabberOptions options;
  std::string error;
  const std::string argv0 = argc > 0 ? argv[0] : "kavreltoxml";
  if (!ParseGrabberOptions(argv0, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), options, error)) {
    ErrorLine(std::cerr, error);
    return kExitFailed;
  }
  switch (options.action) {
    case GrabberAction::kDescription: std::cout << kGrabberDescription << "\n"; return kExitInstalled;
    case GrabberAction::kCapabilities: std::cout << kGrabberCapabilities; return kExitInstalled;
    case GrabberAction::kVersion: std::cout << "kavreltoxml " << KAVREL_VERSION << "\n"; return kExitInstalled;
    case GrabberAction::kHelp: std::cout << GrabberHelpText(KAVREL_VERSION); return kExitInstalled;
    case GrabberAction::kListChannels:
    case GrabberAction::kRun: break;
  }
  if (options.grabberMode && options.output.empty() && closed.output) {
    ErrorLine(std::cerr, "standard output is closed: the guide has nowhere to go; name a file with --output");
    return kExitFailed;
  }
  const auto scale = PauseScale(platform::EnvironmentVariable("KAVREL_PAUSE_SCALE"));
  if (!scale) {
    ErrorLine(std::cerr, "KAVREL_PAUSE_SCALE must be a non-negative number");
    return kExitFailed;
  }
  const std::string programPath = platform::ProgramPath();
  if (programPath.empty()) {
    ErrorLine(std::cerr, "cannot tell where the program file lies");
    return kExitFailed;
  }

  try {
    const std::unique_ptr<platform::FileSystem> files = platform::MakeSystemFileSystem();
    const auto fileExists = [&files](const std::string& path) { return FileExists(*files, path); };
    const auto folderWritable = [&files](const std::string& folder) { return FolderWritable(*files, folder); };
    const LocationFacts facts{programPath,      platform::CurrentDirectory(), options.iniPath,
                              platform::UsesXdgFolders(), &platform::EnvironmentVariable, fileExists,
                              folderWritable, platform::UserHomeFolder()};
    const LocatedFiles located = LocateSettings(facts);
    // Without a settings file there are no channels and no guide: the run would only write
    // empty files. (A file named with --ini that is missing is reported by the run itself.)
    if (!located.settingsFound && (options.grabberMode || options.iniPath.empty())) {
      ErrorLine(std::cerr, "no settings file (looked for " + located.searched + "); see kavreltoxml --help");
      return kExitFailed;
    }
    const std::unique_ptr<platform::StopSignal> signal = platform::InstallStopSignal();
    const std::unique_ptr<platform::Clock> clock = platform::MakeSystemClock();
    const std::unique_ptr<platform::Pauser> sleeper = platform::MakeSystemPauser(*scale);
    StopAwarePauser pauser(*sleeper, *signal);

    // A settings file that is none (a device, a huge file) is refused before anything is
    // written beside it: no log, no lock.
    const std::string settingsProblem = SettingsFileProblem(*files, located.files.iniPath);
    if (!settingsProblem.empty()) {
      ErrorLine(std::cerr, WithCause(located.files.iniPath, settingsProblem));
      return kExitFailed;
    }

    if (options.action == GrabberAction::kListChannels) {
      platform::SetStandardOutputBinary();
      return ListChannels(*files, located.files, std::cout, std::cerr);
    }

    // One run at a time per settings file; each run has neighbour files of its own.
    ProgramFiles programFiles = located.files;
    const long processId = platform::CurrentProcessId();
    programFiles.neighbourSuffix = NeighbourSuffix(processId);
    // A settings file named but missing is an error of its own: no lock is made beside it.
    const bool namedButMissing = !options.iniPath.empty() && !located.settingsFound;
    const RunLockOutcome lock =
        namedButMissing ? RunLockOutcome{}
                        : TakeRunLock({programFiles.lockPath, DescribeRun(processId, options.grabberMode, clock->Now())},
                                      pauser, signal.get(), std::cerr);
    if (!lock.message.empty()) ErrorLine(std::cerr, lock.message);
    if (lock.gaveUp) return kExitNotInstalled;

    const std::unique_ptr<platform::HttpClientFactory> http = platform::MakeSystemHttpClientFactory();
    // A grabber shows progress only to a person: on a terminal, and not with --quiet.
    const bool progress = !options.grabberMode || (!options.quiet && platform::ErrorStreamIsTerminal());
    const std::unique_ptr<platform::Tray> tray =
        progress ? platform::MakeStatusTray(kTrayNames) : std::make_unique<NoTray>();
    const std::unique_ptr<platform::WindowMessenger> messenger =
        platform::MakeSystemWindowMessenger(UpdateEpgMessageTypes(), kUpdateEpgTimeoutMs);

    KavrelState state;
    ProgramServices services{*clock, pauser, *http, *files, *tray, *messenger, signal.get(), std::cerr};
    const std::unique_ptr<platform::Clock> utcClock = platform::MakeSystemUtcClock();
    services.utcClock = utcClock.get();
    // Off a terminal a line for every channel's day shows where a long run is.
    if (!options.quiet && !platform::ErrorStreamIsTerminal()) services.progressLines = &std::cerr;
    int status = kExitFailed;
    if (!options.grabberMode) {
      status = RunGrabberProgram(state, programFiles, services);
    } else {
      platform::SetStandardOutputBinary();
      RunResult result;
      const int runStatus = RunGrabberProgram(state, programFiles, services, &options, &result);
      status = DeliverGuide(runStatus, result, state.UserStopped, options, *files, std::cout, std::cerr,
                            state.Instellingen.Download_Comming_Number_of_days, nullptr,
                            programFiles.neighbourSuffix);
    }
    return status;
  } catch (const std::exception& e) {
    ErrorLine(std::cerr, e.what());
    return kExitFailed;
  }
}
