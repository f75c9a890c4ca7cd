// The copier's main run after the arguments are parsed: it creates the receiver component,
// waits for the receiver when a path lies on it, lists the matching files and copies them
// one by one through two streams (or the receiver's assist transfer), reporting on the console.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "copier/cli/command_line.h"
#include "copier/cli/receiver_port.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/pc_dir.h"
#include "platform/stop_signal.h"

namespace copier {

// Exit statuses: every matched file copied (or help shown, or a date filter left nothing to
// copy); a copy failed or a named source is missing; the command line could not be used; the
// receiver library could not be used.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoLibrary = 3;
// Stopped by Ctrl+C, a termination request or the console's closing (128 + SIGINT, as shells report it).
inline constexpr int kExitStopped = 130;

// The receiver events the driver listens to; the receiver port calls these methods.
class TEventHandler {
 public:
  explicit TEventHandler(platform::Console& console) : console_(console) {}
  void ShowTryDetect() { console_.Print("Try to detect PVR device..."); }
  void ShowWaiting() { console_.Print("Waiting for PVR device..."); }
  void ShowDeviceFound() { console_.Print("PVR device found. Ready to copy file."); }
  void HandleTaskDone() { TaskDone = true; }
  void HandleTaskFailed() {
    TaskDone = true;
    TaskFailed = true;
  }

  bool TaskDone = false;
  bool TaskFailed = false;

 private:
  platform::Console& console_;
};

// Everything the driver reaches outside itself.
struct CopyEnvironment {
  platform::Console* console = nullptr;
  // The error stream: causes behind the fixed result lines. May be null.
  platform::Console* errors = nullptr;
  // The receiver library's file name on this system, for the message when it is missing.
  std::string libraryFile;
  // Why the loader could not load it (the loader's own text); empty when it was not found at all.
  std::string libraryError;
  // Where to install it when it was not found: the program's folder and the system's places
  // (platform::SharedLibrarySearchPlaces); no such line when empty.
  std::string programFolder;
  std::string librarySearchPlaces;
  // The PC's files and folders.
  platform::FileSystem* pcFiles = nullptr;
  const platform::TickSource* ticks = nullptr;
  const platform::Clock* clock = nullptr;
  // Ctrl+C, termination requests, the console's closing; may be null (nothing stops the run).
  const platform::StopSignal* stop = nullptr;
  // Creates the receiver component with the handler's methods assigned to its events.
  // May throw ("Initalization error.").
  std::function<std::unique_ptr<ReceiverPort>(TEventHandler&)> makeReceiver;
  // Receives one line per copied file saying how it was copied ("kernel copy", "buffer copy",
  // "assist copy", each with the path and the bytes moved; "resume" with the kept bytes), for
  // tests and anyone who wants to know; may be empty.
  std::function<void(const std::string&)> trace;
};

// The date filter (/D): true when the packed stamp lies on first_day (a day number) or later;
// a stamp that is no calendar date counts as older than any day.
bool StampedOnOrAfter(uint32_t packed, int64_t first_day);

// Runs one copy with settings that ParseCommandLine accepted or refused; returns the exit status.
int RunCopy(RunSettings settings, const CopyEnvironment& env);

// The whole program after start: parse the arguments, then RunCopy.
int BoxferryMain(const std::vector<std::string>& args, const SwitchRules& rules, const CopyEnvironment& env);

}  // namespace copier
