// The system's side of the open files of platform::FileSystem, written once per system
// (open_files-posix.cpp, open_files-win32.cpp). Only the system's FileSystem
// (file_system.cpp) calls these; everything else takes the interface.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc_file.h"

namespace platform::open_files {

int32_t Open(const std::string& path, uint32_t mode);
int32_t Create(const std::string& path);
int32_t PartialOpen(const std::string& path, uint32_t mode);
int32_t Read(int32_t handle, void* buffer, int32_t count);
int32_t Write(int32_t handle, const void* buffer, int32_t count);
int64_t Seek(int32_t handle, int64_t offset, int origin);
bool SetEnd(int32_t handle);
void Close(int32_t handle);
int64_t KernelCopy(int32_t source, int32_t dest, int64_t count);
// The system's words for the last failure of these functions on this thread.
std::string LastErrorText();

}  // namespace platform::open_files
