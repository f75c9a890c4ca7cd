/*
 * Looks up the text of an error code with FormatMessageA and trims it for use inside a message.
 */
#include "platform/system_message-win32.h"

namespace platform::win32 {

std::string SystemMessageText(DWORD code, HMODULE module) {
  char* text = nullptr;
  // The system allocates the buffer and stores its address in text, hence the cast. Inserts such
  // as %1 stay as they are, because no arguments are passed.
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS | (module != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : 0),
                                 module, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n != 0 && text != nullptr ? std::string(text, n) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

}  // namespace platform::win32
