#include <windows.h>

#include <atomic>
#include <stdexcept>

#include "platform/stop_request-win32.h"
#include "platform/stop_signal.h"

namespace platform {
namespace {

// A console control handler runs on a thread of its own and can reach only static data;
// these belong to the one live StopSignal.
std::atomic<bool> stopRaised{false};
std::atomic<bool> stopInstalled{false};

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      // The second request goes on to the default handling, which ends the process.
      if (stopRaised.exchange(true)) return FALSE;
      return TRUE;
    default:
      return FALSE;
  }
}

class WindowsStopSignal : public StopSignal {
 public:
  WindowsStopSignal() {
    if (stopInstalled.exchange(true)) throw std::logic_error("a stop signal handler is installed already");
    stopRaised.store(false);
    SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
  }
  ~WindowsStopSignal() override {
    SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
    stopRaised.store(false);
    stopInstalled.store(false);
  }
  WindowsStopSignal(const WindowsStopSignal&) = delete;
  WindowsStopSignal& operator=(const WindowsStopSignal&) = delete;

  bool Raised() const override { return stopRaised.load(); }
};

}  // namespace

namespace win32 {
void RaiseStopRequest() { stopRaised.store(true); }
}  // namespace win32

std::unique_ptr<StopSignal> InstallStopSignal() { return std::make_unique<WindowsStopSignal>(); }

}  // namespace platform
