// Open PC files by handle, with open modes and sharing, as the receiver component's file
// stream reads and writes them. (Everything done to files and folders by name is
// platform::FileSystem's.)
//
// Open modes: access in bits 0-3 and sharing in bits 4-7 (0 counts as exclusive); kFmCreate
// is the mode of a stream that creates its file (PcFileCreate). Handles are non-negative;
// every failing call returns -1 (PcFileClose ignores bad handles).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

inline constexpr uint32_t kFmCreate = 0xFFFF;
inline constexpr uint32_t kFmOpenRead = 0;
inline constexpr uint32_t kFmOpenWrite = 1;
inline constexpr uint32_t kFmOpenReadWrite = 2;
inline constexpr uint32_t kFmShareExclusive = 16;
inline constexpr uint32_t kFmShareDenyWrite = 32;
inline constexpr uint32_t kFmShareDenyRead = 48;
inline constexpr uint32_t kFmShareDenyNone = 64;

int32_t PcFileOpen(const std::string& path, uint32_t mode);
// Creates the file or empties an existing one; read and write access, exclusive.
int32_t PcFileCreate(const std::string& path);
int32_t PcFileRead(int32_t handle, void* buffer, int32_t count);
// Bytes written; fewer than count when the file system stopped taking them after some (then
// PcLastErrorText says why); -1 when none could be written.
int32_t PcFileWrite(int32_t handle, const void* buffer, int32_t count);
// Origin 0 from the start, 1 from the current position, 2 from the end. New position or -1.
int64_t PcFileSeek(int32_t handle, int64_t offset, int origin);
// Cuts or extends the file at the current position.
bool PcSetEndOfFile(int32_t handle);
void PcFileClose(int32_t handle);
// The system's error text for the last failure of these functions on this thread.
std::string PcLastErrorText();

// The partial file a copy grows in before it gets its final name. These open it read and
// write, never through a link, and hold it against other runs (as exclusive sharing does):
// kFmPartialNew creates it and fails when anything has the name already; the kFmPartialTake
// modes take an existing one only when it is a regular file with a single name, owned by this
// user, that no other run holds (kFmPartialTakeEmpty also empties it); kFmPartialHold takes
// one the same way while letting another writer (the receiver library) write it.
inline constexpr uint32_t kFmPartialNew = 0xFFF0;
inline constexpr uint32_t kFmPartialTake = 0xFFF1;
inline constexpr uint32_t kFmPartialTakeEmpty = 0xFFF2;
inline constexpr uint32_t kFmPartialHold = 0xFFF3;
inline constexpr bool IsPartialMode(uint32_t mode) { return mode >= kFmPartialNew && mode <= kFmPartialHold; }
int32_t PcPartialOpen(const std::string& path, uint32_t mode);

// PcKernelCopy's answer when the system cannot copy between these two files itself.
inline constexpr int64_t kPcKernelCopyUnsupported = -2;
// Copies up to count bytes from the source's position to the destination's position inside
// the system (the data never passes through the program), advancing both. Returns the bytes
// copied (0 at the source's end), -1 on failure, or kPcKernelCopyUnsupported when nothing was
// copied because the system cannot copy between these files (the caller copies itself).
int64_t PcKernelCopy(int32_t source, int32_t dest, int64_t count);

}  // namespace platform
