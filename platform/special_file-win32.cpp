/*
 * Writes a string into an existing device or pipe through a Windows file handle and refuses
 * sockets before opening anything. The first failed write ends the loop, and the handle is closed
 * on success and failure alike.
 */
#include <windows.h>

#include "platform/native_path.h"
#include "platform/special_file.h"
#include "platform/system_message-win32.h"

namespace platform {

Status WriteIntoSpecialFile(const std::string& path, bool socket, const std::string& content) {
  if (socket) return Status::Failure(Status::Code::kFailed, "cannot connect to", path, "sockets are not written on this system");
  // An existing device or pipe, opened as it is: never made, emptied or replaced.
  const HANDLE file = CreateFileW(NativePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Status::Failure(Status::Code::kFailed, "cannot open", path, win32::SystemMessageText(GetLastError()));
  }
  size_t done = 0;
  Status result;
  while (done < content.size()) {
    DWORD written = 0;
    // At most 1 MiB goes out per call, which also keeps the count within a DWORD: 2621440 bytes go
    // as 1048576, 1048576 and 524288.
    const DWORD chunk = static_cast<DWORD>(content.size() - done > (1u << 20) ? (1u << 20) : content.size() - done);
    if (!WriteFile(file, content.data() + done, chunk, &written, nullptr) || written == 0) {
      // The error text is fetched before CloseHandle, which could change the last error.
      result = Status::Failure(Status::Code::kFailed, "cannot write to", path, win32::SystemMessageText(GetLastError()));
      break;
    }
    done += written;
  }
  CloseHandle(file);
  return result;
}

}  // namespace platform
