// boxferry: copies files between PC folders and the disk of a PVR receiver.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "copier/cli/command_line.h"
#include "copier/cli/copy_driver.h"
#include "copier/cli/messages.h"
#include "copier/cli/pvr_port.h"
#include "copier/cli/run_stop.h"
#include "copier/pvrusbex/pvrusbex.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dynlib.h"
#include "platform/message_window.h"
#include "platform/file_system.h"
#include "platform/standard_streams.h"
#include "platform/stop_signal.h"

int main(int argc, char** argv) {
  // Before anything is opened: a closed standard stream gets the null device, so no file of
  // ours takes its number and receives the lines meant for it.
  const platform::ClosedStandardStreams closed = platform::OpenClosedStandardStreams();
  auto stdout_console = platform::MakeStdoutConsole();
  auto stderr_console = platform::MakeStderrConsole();
  // Ctrl+C, SIGTERM and closing the terminal end the copy after the block in progress; so does
  // a standard stream that can no longer be written (a closed pipe).
  const auto outside_stop = platform::InstallStopSignal();
  copier::RunStop stop(outside_stop.get());
  copier::WatchedConsole console_watch(*stdout_console, [] { return std::ferror(stdout) != 0; }, stop);
  copier::WatchedConsole errors(*stderr_console, [] { return std::ferror(stderr) != 0; }, stop);
  platform::Console* console = &console_watch;
  if (closed.output) errors.Print(copier::CauseLine("standard output was closed; its lines go nowhere"));
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto ticks = platform::MakeSystemTicks();
    auto clock = platform::MakeSystemClock();
    auto pc_files = platform::MakeSystemFileSystem();
    // The vendor library is loaded once, before any receiver component exists; a missing
    // library is reported by the driver.
    pvrusbex::TPvrUsb usb;
    usb.LoadDefault();
    auto loop = platform::MakeMessageLoop(*ticks);

    copier::CopyEnvironment env;
    env.console = console;
    env.errors = &errors;
    env.libraryFile = platform::SharedLibraryFileName(pvrusbex::kPvrUsbBaseName);
    env.libraryError = usb.LoadError();
    env.programFolder = platform::ProgramDirectory();
    env.librarySearchPlaces = platform::SharedLibrarySearchPlaces();
    env.pcFiles = pc_files.get();
    env.ticks = ticks.get();
    env.clock = clock.get();
    env.stop = &stop;
    env.makeReceiver = [&](copier::TEventHandler& handler) {
      return copier::MakePvrReceiverPort(usb, *loop, *clock, *console, *pc_files, handler);
    };
    // BOXFERRY_TRACE names a file that gets a line per copied file saying how it was copied.
    std::ofstream trace;
    if (const char* trace_path = std::getenv("BOXFERRY_TRACE"); trace_path != nullptr && *trace_path != '\0') {
      trace.open(trace_path, std::ios::app);
      env.trace = [&trace](const std::string& line) { trace << line << '\n' << std::flush; };
    }
    return copier::BoxferryMain(args, copier::PlatformSwitchRules(*pc_files), env);
  } catch (const std::exception& e) {
    console->Print(std::string("Internal error. ") + e.what());
    return copier::kExitFailed;
  }
}
