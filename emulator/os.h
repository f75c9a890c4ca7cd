// The few things the emulated library needs from the system: the copier's window handle
// (posting, keeping it alive), local time, and the mapping between receiver names (bytes in
// the program's code page) and folder paths.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace pvrsim {

// Posts a message to the window the copier gave. For a device-change message lparam points
// to the notification block, which must stay valid until the copier handled it.
bool PostToWindow(void* window, uint32_t msg, uintptr_t wparam, intptr_t lparam);
// Keeps the window handle usable while the library may post to it.
void RetainWindow(void* window);
void ReleaseWindow(void* window);

bool ToLocalTime(std::time_t t, std::tm& local);

// A name or path as the copier writes it, as a path of this system, and back. On Windows the
// bytes are in the ANSI code page; elsewhere names are kept byte for byte.
std::filesystem::path PathFromName(const std::string& name);
std::string NameFromPath(const std::filesystem::path& path);

}  // namespace pvrsim
