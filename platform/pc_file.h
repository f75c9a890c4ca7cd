// The open modes of files opened by handle through platform::FileSystem (FileOpen,
// FileCreate, FilePartialOpen): access in bits 0-3 and sharing in bits 4-7 (0 counts as
// exclusive); kFmCreate is the mode of a stream that creates its file (FileCreate).
#pragma once

#include <cstdint>

namespace platform {

inline constexpr uint32_t kFmCreate = 0xFFFF;
inline constexpr uint32_t kFmOpenRead = 0;
inline constexpr uint32_t kFmOpenWrite = 1;
inline constexpr uint32_t kFmOpenReadWrite = 2;
inline constexpr uint32_t kFmShareExclusive = 16;
inline constexpr uint32_t kFmShareDenyWrite = 32;
inline constexpr uint32_t kFmShareDenyRead = 48;
inline constexpr uint32_t kFmShareDenyNone = 64;

// The partial file a copy grows in before it gets its final name. FilePartialOpen opens it
// read and write, never through a link, and holds it against other runs (as exclusive sharing
// does): kFmPartialNew creates it and fails when anything has the name already; the
// kFmPartialTake modes take an existing one only when it is a regular file with a single name,
// owned by this user, that no other run holds (kFmPartialTakeEmpty also empties it);
// kFmPartialHold takes one the same way while letting another writer (the receiver library)
// write it.
inline constexpr uint32_t kFmPartialNew = 0xFFF0;
inline constexpr uint32_t kFmPartialTake = 0xFFF1;
inline constexpr uint32_t kFmPartialTakeEmpty = 0xFFF2;
inline constexpr uint32_t kFmPartialHold = 0xFFF3;
inline constexpr bool IsPartialMode(uint32_t mode) { return mode >= kFmPartialNew && mode <= kFmPartialHold; }

// FileKernelCopy's answer when the system cannot copy between these two files itself.
inline constexpr int64_t kPcKernelCopyUnsupported = -2;

}  // namespace platform
