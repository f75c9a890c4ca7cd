// Telling another program on the same desktop that something happened: one window
// message to the first top-level window with a given title.
//
// On Windows this is SendMessage of the message number with its two parameters. On Linux (X11)
// the message is a ClientMessage event (format 32) whose type is the atom types.message, with
// data.l[0] = message number, l[1] = first parameter, l[2] = second parameter and l[3] = the
// id of a small unmapped window of the sender; the recipient acknowledges by sending a
// ClientMessage whose type is the atom types.acknowledgement to that window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Unavailable: the system's window library could not be loaded (Linux loads Xlib only when a
// message is to be sent, so a machine without a desktop needs no X11 library).
enum class NotifyResult { Sent, NotFound, Unavailable };

// The names of the message and of its acknowledgement where the system has no message numbers
// of its own (X11 atoms); Windows does not use them.
struct WindowMessageTypes {
  std::string message;
  std::string acknowledgement;
};

// Looks for the first top-level window whose title is exactly `title` (bytes as they are; an
// empty title matches nothing), sends it the message and waits at most timeoutMs for the
// recipient to handle it. A recipient that does not answer in time still counts as Sent: the
// message reached its window. NotFound when no such window exists or there is no desktop;
// Unavailable with the loader's reason in `*problem` when the window library cannot be loaded.
NotifyResult SendWindowMessageByTitle(const WindowMessageTypes& types, const std::string& title, uint32_t message,
                                      uintptr_t wParam, intptr_t lParam, int timeoutMs,
                                      std::string* problem = nullptr);

// The same as an object, so the logic that sends can be tested with a fake.
class WindowMessenger {
 public:
  virtual ~WindowMessenger() = default;
  virtual NotifyResult SendByTitle(const std::string& title, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam) = 0;
  // After an Unavailable answer: why the window library could not be loaded.
  virtual std::string Problem() const = 0;
};

std::unique_ptr<WindowMessenger> MakeSystemWindowMessenger(WindowMessageTypes types, int timeoutMs);

}  // namespace platform
