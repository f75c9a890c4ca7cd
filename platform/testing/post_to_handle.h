// For tests that play a loaded library or another thread: reaching a window through its
// handle. On Linux the handle is a PostableWindow and the message is posted through it. On
// Windows it is an HWND: messages are posted, except device notifications, which the system
// delivers synchronously (a pointer message cannot be posted), so they are sent.
#pragma once

#include <cstdint>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "platform/message_window.h"
#endif

namespace platform::testing {

inline bool PostThroughHandle(void* window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (window == nullptr) return false;
#ifdef _WIN32
  HWND hwnd = static_cast<HWND>(window);
  if (msg == WM_DEVICECHANGE && lParam != 0) {
    SendMessageA(hwnd, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    return true;
  }
  return PostMessageA(hwnd, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)) != 0;
#else
  auto* w = static_cast<PostableWindow*>(window);
  return w->post(w, msg, wParam, lParam) == 1;
#endif
}

}  // namespace platform::testing
