// How the library reaches the copier's window (StartPnpNotice, UsbTaskFileSend,
// UsbTaskFileReceive take its handle): an HWND on Windows; elsewhere a pointer to the
// copier's poster (a table of post, retain and release functions the library calls with the
// handle itself; posting a kWmDeviceChange copies the block lParam points to). The library
// may post from any thread of its own.
//
// It posts two kinds of message:
// - kWmDeviceChange with wParam kDbtDeviceArrival or kDbtDeviceRemoveComplete and lParam
//   pointing to a device-interface notification block: 32-bit size at offset 0, 32-bit
//   device type (kDbtDevTypDeviceInterface) at offset 4, a 16-byte class id and 4 reserved
//   bytes, then the zero-terminated device path from kDbtDevicePathOffset;
// - kWmCommand at the end of a background transfer, with wParam the message number the
//   transfer was started with and lParam 1 for success, anything else for failure.
#pragma once

#include <cstdint>

namespace pvrusb {

// The window messages (the system's WM_DEVICECHANGE and WM_COMMAND numbers).
inline constexpr uint32_t kWmDeviceChange = 537;
inline constexpr uint32_t kWmCommand = 273;

inline constexpr uint32_t kDbtDeviceArrival = 0x8000;
inline constexpr uint32_t kDbtDeviceRemoveComplete = 0x8004;
inline constexpr uint32_t kDbtDevTypDeviceInterface = 5;
inline constexpr uint32_t kDbtDevicePathOffset = 28;

// The window handle on systems without native window handles: the copier's poster. Any
// thread may post through it; a holder keeps the handle alive with retain/release for as
// long as it may post, and posting to a window whose owner is gone is silently dropped, like
// posting to a destroyed window. A posted kWmDeviceChange whose lParam is not 0 points to a
// block whose first 32-bit field is its size in bytes; post copies the block, so the caller
// may free it at once.
struct PostableWindow {
  // Queues a message for the window's owner thread. Returns non-zero when queued.
  int32_t (*post)(PostableWindow* self, uint32_t msg, uintptr_t wparam, intptr_t lparam);
  void (*retain)(PostableWindow* self);
  void (*release)(PostableWindow* self);
};

}  // namespace pvrusb
