// The one stop flag of a Windows process: set by a console control event (Ctrl+C, Ctrl+Break,
// closing the console) and by "Exit" in the tray menu, read through StopSignal.
#pragma once

namespace platform::win32 {

void RaiseStopRequest();

}  // namespace platform::win32
