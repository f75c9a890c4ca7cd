// Low-level PC file functions with open modes and sharing, as the file stream needs them.
// Open modes: access in bits 0-3 (0 read, 1 write, 2 read and write) and sharing in bits
// 4-7 (0 or 16 exclusive, 32 deny write, 48 deny read, 64 deny none). Handles are
// non-negative; every failing call returns -1 (PcFileClose ignores bad handles).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

int32_t PcFileOpen(const std::string& path, uint32_t mode);
// Creates the file or empties an existing one; read and write access, exclusive.
int32_t PcFileCreate(const std::string& path);
int32_t PcFileRead(int32_t handle, void* buffer, int32_t count);
int32_t PcFileWrite(int32_t handle, const void* buffer, int32_t count);
// Origin 0 from the start, 1 from the current position, 2 from the end. New position or -1.
int64_t PcFileSeek(int32_t handle, int64_t offset, int origin);
// Cuts or extends the file at the current position.
bool PcSetEndOfFile(int32_t handle);
void PcFileClose(int32_t handle);
// The system's error text for the last failure of these functions on this thread.
std::string PcLastErrorText();

}  // namespace platform
