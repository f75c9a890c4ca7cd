// Hidden message windows, timers and the application's message pump.
// Messages are handled only while the owner thread pumps (ProcessMessages) or when it
// sends to its own window (Send, dispatched at once). Other threads, such as a loaded
// library's background task, reach a window only through its Handle(), by posting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "pvrusb/window.h"

namespace platform {

// The window messages the platform delivers: its own timer message, and the command and
// device-change messages that other parts of the process post to a window.
constexpr uint32_t kWmDeviceChange = 537;
constexpr uint32_t kWmCommand = 273;
constexpr uint32_t kWmTimer = 275;

// On systems without native window handles MessageWindow::Handle() points to the poster the
// receiver maker's library posts through (pvrusb::PostableWindow); no other handle is needed.
using PostableWindow = pvrusb::PostableWindow;

// A window procedure: the result is the message result. For WM_DEVICECHANGE, lParam points
// to a copy of the notification block that stays valid until the handler returns.
using WindowProc = std::function<intptr_t(uint32_t msg, uintptr_t wParam, intptr_t lParam)>;

class MessageWindow {
 public:
  virtual ~MessageWindow() = default;
  // The handle other threads post through (a PostableWindow* on Linux, an HWND on Windows).
  virtual void* Handle() const = 0;
  // Queues a message for the next pump. False when it could not be queued.
  virtual bool Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
  // Dispatches a message to the own window procedure at once and returns its result.
  virtual intptr_t Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
  // Starts (or restarts) a periodic timer; each period that falls due delivers one
  // WM_TIMER with wParam = id during pumping. False when no timer could be made.
  virtual bool SetTimer(uint32_t id, uint32_t periodMs) = 0;
  virtual bool KillTimer(uint32_t id) = 0;
};

class MessageLoop {
 public:
  virtual ~MessageLoop() = default;
  // A hidden window of the calling thread. The loop must outlive its windows.
  virtual std::unique_ptr<MessageWindow> NewWindow(WindowProc proc) = 0;
  // Handles every message pending now (timers that fell due included) and returns.
  virtual void ProcessMessages() = 0;
  // Waits at most timeoutMs for a message to arrive or a timer to fall due; handles nothing.
  // Lets a pumping loop sleep instead of spinning.
  virtual void WaitForMessage(uint32_t timeoutMs) = 0;
};

// The platform's message loop. The tick source drives the timers (tests pass a fake one).
std::unique_ptr<MessageLoop> MakeMessageLoop(const TickSource& ticks);

}  // namespace platform
