#include <windows.h>

#include "platform/window_message.h"

namespace platform {

// FindWindowA looks at top-level windows of any class; the message is sent synchronously, but
// a recipient that hangs or takes longer than timeoutMs does not hold the sender up.
NotifyResult SendWindowMessageByTitle(const WindowMessageTypes&, const std::string& title, uint32_t message,
                                      uintptr_t wParam, intptr_t lParam, int timeoutMs, std::string*) {
  if (title.empty()) return NotifyResult::NotFound;
  HWND window = FindWindowA(nullptr, title.c_str());
  if (window == nullptr) return NotifyResult::NotFound;
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(window, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam),
                      SMTO_NORMAL | SMTO_ABORTIFHUNG, timeoutMs > 0 ? static_cast<UINT>(timeoutMs) : 0u, &answer);
  return NotifyResult::Sent;
}

}  // namespace platform
