/*
 * Carries out the open-file functions with Win32 calls, handing out each system handle as an
 * int32_t and turning it back for the next call. Failed system calls and refused arguments go
 * through Fail or FailWith, which keep the error code in a per-thread variable that LastErrorText
 * later puts into words. A success does not clear that code, so the text has meaning only straight
 * after a failure or a short write.
 */
#include <windows.h>

#include "platform/open_files.h"
#include "platform/system_message-win32.h"

// Handles are the system's file handles, which always fit in 32 bits.

namespace platform::open_files {
namespace {

// Kept apart from the system's own last error, which later calls such as CloseHandle may overwrite
// before the caller asks for the text.
thread_local DWORD lastError = 0;

// Call it directly after the failing system call, before another call can change the code. The -1
// lets callers return the result as their own.
int32_t Fail() {
  lastError = GetLastError();
  return -1;
}

// For failures found here and not reported by the system, and for putting back a code saved
// earlier.
int32_t FailWith(DWORD error) {
  SetLastError(error);
  return Fail();
}

// Widening through intptr_t keeps the sign, so -1 becomes INVALID_HANDLE_VALUE again on 64-bit
// systems.
HANDLE ToHandle(int32_t handle) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)); }

int32_t FromHandle(HANDLE h) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(h)); }

}  // namespace

int32_t Open(const std::string& path, uint32_t mode) {
  static const DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  // The low four bits hold the access and the next four the sharing: 66 is 64 + 2, read and write
  // with both shared. Higher bits are ignored.
  const uint32_t access = mode & 15;
  const uint32_t sharing = mode & 240;
  // Also keeps the index into kAccess within 0 to 2.
  if (access > 2 || sharing > 64) return FailWith(ERROR_INVALID_PARAMETER);
  DWORD share = 0;  // 0 and 16: exclusive
  if (sharing == 32) share = FILE_SHARE_READ;
  if (sharing == 48) share = FILE_SHARE_WRITE;
  if (sharing == 64) share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE h = CreateFileA(path.c_str(), kAccess[access], share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail();
  return FromHandle(h);
}

int32_t Create(const std::string& path) {
  // Sharing 0 keeps others from opening the file until it is closed, and CREATE_ALWAYS empties one
  // that exists.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail();
  return FromHandle(h);
}

int32_t Read(int32_t handle, void* buffer, int32_t count) {
  // Cast to DWORD, a negative count would become a huge one.
  if (count < 0) return FailWith(ERROR_INVALID_PARAMETER);
  int32_t total = 0;
  auto* p = static_cast<char*>(buffer);
  // Goes on until the count is met or a read gives 0 bytes, the end of the file. Asked for 4 with
  // two bytes left, it reads 2, then 0, and returns 2.
  while (total < count) {
    DWORD n = 0;
    if (!ReadFile(ToHandle(handle), p + total, static_cast<DWORD>(count - total), &n, nullptr)) return Fail();
    if (n == 0) break;
    total += static_cast<int32_t>(n);
  }
  return total;
}

int32_t Write(int32_t handle, const void* buffer, int32_t count) {
  if (count < 0) return FailWith(ERROR_INVALID_PARAMETER);
  int32_t total = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (total < count) {
    DWORD n = 0;
    if (!WriteFile(ToHandle(handle), p + total, static_cast<DWORD>(count - total), &n, nullptr)) {
      // Bytes already written stay counted: the file holds them.
      if (total > 0) {
        // Stored although the result is a count, so a caller that sees a short write can still ask
        // for the reason.
        lastError = GetLastError();
        return total;
      }
      return Fail();
    }
    // A write that succeeds with 0 bytes would otherwise repeat this loop forever.
    if (n == 0) return FailWith(ERROR_WRITE_FAULT);
    total += static_cast<int32_t>(n);
  }
  return total;
}

int64_t Seek(int32_t handle, int64_t offset, int origin) {
  DWORD method = FILE_BEGIN;
  switch (origin) {
    case 0: method = FILE_BEGIN; break;
    case 1: method = FILE_CURRENT; break;
    case 2: method = FILE_END; break;
    default: return FailWith(ERROR_INVALID_PARAMETER);
  }
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(ToHandle(handle), distance, &position, method)) return Fail();
  return static_cast<int64_t>(position.QuadPart);
}

bool SetEnd(int32_t handle) {
  if (!SetEndOfFile(ToHandle(handle))) {
    Fail();
    return false;
  }
  return true;
}

void Close(int32_t handle) {
  // A negative handle is skipped, so the result of a failed open can be passed in.
  if (handle >= 0) CloseHandle(ToHandle(handle));
}

std::string LastErrorText() {
  const std::string message = win32::SystemMessageText(lastError);
  return message.empty() ? "system error " + std::to_string(lastError) : message;
}

int32_t PartialOpen(const std::string& path, uint32_t mode) {
  if (!IsPartialMode(mode)) return FailWith(ERROR_INVALID_PARAMETER);
  const bool create = mode == kFmPartialNew;
  // Held against other runs by sharing nothing; the receiver library writes a held file.
  const DWORD share = mode == kFmPartialHold ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
  // CREATE_NEW fails when the name exists, in the same step that creates it.
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself and not its target, so the attribute check
  // below can see it.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, create ? CREATE_NEW : OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail();
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD error = 0;
  // Asks about the open handle and not the path, so the answer concerns this very file even if the
  // name is changed meanwhile.
  if (!GetFileInformationByHandle(h, &info)) {
    error = GetLastError();
  } else if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
             (!create && info.nNumberOfLinks != 1)) {
    error = ERROR_ACCESS_DENIED;
  } else if (mode == kFmPartialTakeEmpty && !SetEndOfFile(h)) {
    error = GetLastError();
  }
  if (error != 0) {
    // CloseHandle may change the last error, which is why the code waits in a local until FailWith
    // stores it.
    CloseHandle(h);
    return FailWith(error);
  }
  return FromHandle(h);
}


// The buffer loop copies PC files on Windows.
int64_t KernelCopy(int32_t, int32_t, int64_t) { return kPcKernelCopyUnsupported; }

}  // namespace platform::open_files
