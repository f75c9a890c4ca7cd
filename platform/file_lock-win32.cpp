/*
 * Takes an exclusive lock on one byte of an opened file and hands the open handle to a lock
 * object, whose destructor unlocks the byte and closes the file. A caller that meets a held lock
 * reads the holder's text through its own handle, closes it and gets kBusy, so only a taken lock
 * leaves a handle open. Describe fills in that text, so it is called after the lock is taken.
 */
#include <windows.h>

#include "platform/file_lock.h"
#include "platform/native_path.h"
#include "platform/system_message-win32.h"

namespace platform {
namespace {

// The lock covers one byte far past the text, so the one that waits can still read the text.
constexpr DWORD kLockOffsetHigh = 1;

class Win32FileLock : public FileLock {
 public:
  explicit Win32FileLock(HANDLE file) : file_(file) {}
  ~Win32FileLock() override {
    OVERLAPPED at{};
    // Must name the same range as the LockFileEx call: one byte at offset 1 * 2^32 = 4294967296.
    at.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(file_, 0, 1, 0, &at);
    CloseHandle(file_);
  }
  Win32FileLock(const Win32FileLock&) = delete;
  Win32FileLock& operator=(const Win32FileLock&) = delete;

  void Describe(const std::string& text) override {
    SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
    // Cutting at position 0 first keeps the tail of a longer old text from staying behind a
    // shorter new one.
    SetEndOfFile(file_);
    DWORD written = 0;
    WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

 private:
  HANDLE file_;
};

std::string ReadAll(HANDLE file) {
  // At most the first 4096 bytes are returned; a failed read gives an empty text.
  std::string text(4096, '\0');
  DWORD got = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  if (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) got = 0;
  text.resize(got);
  return text;
}

}  // namespace

LockResult TryLockFile(const std::string& path, std::unique_ptr<FileLock>& lock, std::string& holder,
                       std::string& error) {
  // Full sharing lets a second process open the file and get as far as the lock attempt.
  // OPEN_ALWAYS does not empty an existing file, so the holder's text survives.
  const HANDLE file = CreateFileW(NativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot open " + path + ": " + win32::SystemMessageText(GetLastError());
    return LockResult::kFailed;
  }
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    // Kept before CloseHandle, which may replace the thread's last error.
    const DWORD cause = GetLastError();
    if (cause == ERROR_LOCK_VIOLATION || cause == ERROR_IO_PENDING) {
      holder = ReadAll(file);
      CloseHandle(file);
      return LockResult::kBusy;
    }
    CloseHandle(file);
    error = "cannot lock " + path + ": " + win32::SystemMessageText(cause);
    return LockResult::kFailed;
  }
  lock = std::make_unique<Win32FileLock>(file);
  return LockResult::kTaken;
}

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

}  // namespace platform
