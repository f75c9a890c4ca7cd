#include <windows.h>

#include "platform/native_path.h"
#include "platform/special_file.h"
#include "platform/system_message-win32.h"

namespace platform {

bool WriteIntoSpecialFile(const std::string& path, bool socket, const std::string& content, std::string& error) {
  if (socket) {
    error = "cannot connect to " + path + ": sockets are not written on this system";
    return false;
  }
  // An existing device or pipe, opened as it is: never made, emptied or replaced.
  const HANDLE file = CreateFileW(NativePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot open " + path + ": " + win32::SystemMessageText(GetLastError());
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < content.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(content.size() - done > (1u << 20) ? (1u << 20) : content.size() - done);
    if (!WriteFile(file, content.data() + done, chunk, &written, nullptr) || written == 0) {
      error = "cannot write to " + path + ": " + win32::SystemMessageText(GetLastError());
      ok = false;
      break;
    }
    done += written;
  }
  CloseHandle(file);
  return ok;
}

}  // namespace platform
