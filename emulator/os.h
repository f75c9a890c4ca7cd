// The few things the emulated library needs from the system: the copier's window handle
// (posting, keeping it alive) and local time. Names (bytes in the program's code page) become
// folder paths through the platform's NativePath and NarrowPath.
#pragma once

#include <cstdint>
#include <ctime>

namespace emulator {

// Posts a message to the window the copier gave. For a device-change message lparam points
// to the notification block, which must stay valid until the copier handled it.
bool PostToWindow(void* window, uint32_t msg, uintptr_t wparam, intptr_t lparam);
// Keeps the window handle usable while the library may post to it.
void RetainWindow(void* window);
void ReleaseWindow(void* window);

bool ToLocalTime(std::time_t t, std::tm& local);

}  // namespace emulator
