// kavreltoxml: grabs the TV guide into XMLTV files. Wires the system's clock, pauses (scaled
// by KAVREL_PAUSE_SCALE), HTTP client, status line, stop signal and window messages into the
// grabber and returns its exit status.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "grabber/run/grabber_app.h"
#include "grabber/run/system_services.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/process.h"
#include "platform/stop_signal.h"
#include "platform/tray.h"

int main(int argc, char** argv) {
  using namespace kavrel;
  std::string iniOption, error;
  if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), iniOption, error)) {
    std::cerr << "kavreltoxml: " << error << "\n";
    return kExitFailed;
  }
  const auto scale = PauseScale(platform::EnvironmentVariable("KAVREL_PAUSE_SCALE"));
  if (!scale) {
    std::cerr << "kavreltoxml: KAVREL_PAUSE_SCALE must be a non-negative number\n";
    return kExitFailed;
  }
  const std::string programPath = platform::ProgramPath();
  if (programPath.empty()) {
    std::cerr << "kavreltoxml: cannot tell where the program file lies\n";
    return kExitFailed;
  }

  try {
    const ProgramFiles files = LocateFiles(programPath, platform::CurrentDirectory(), iniOption);
    const std::unique_ptr<platform::StopSignal> signal = platform::InstallStopSignal();
    const StopSignalRequest stop(*signal);
    const std::unique_ptr<platform::Clock> clock = platform::MakeSystemClock();
    const std::unique_ptr<platform::Pauser> sleeper = platform::MakeSystemPauser(*scale);
    StopAwarePauser pauser(*sleeper, stop);
    const std::unique_ptr<platform::HttpClientFactory> http = platform::MakeSystemHttpClientFactory();
    const std::unique_ptr<platform::Tray> statusLine = platform::MakeConsoleTray();
    PlatformTray tray(*statusLine);
    const std::unique_ptr<EpgNotifier> notifier = MakeSystemEpgNotifier();

    KavrelState state;
    ProgramServices services{*clock, pauser, *http, tray, *notifier, &stop, std::cerr};
    return RunGrabberProgram(state, files, services);
  } catch (const std::exception& e) {
    std::cerr << "kavreltoxml: " << e.what() << "\n";
    return kExitFailed;
  }
}
