// For tests that play the receiver library: how the library reaches the copier's window
// handle. On Linux the handle is a PvrWindow and the library posts through it. On Windows it
// is an HWND: messages are posted, except device notifications, which the system delivers
// synchronously (a pointer message cannot be posted), so they are sent.
#pragma once

#include <cstdint>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "platform/pvr_window_abi.h"
#endif

namespace platform::fakes {

inline bool PostAsVendorLibrary(void* window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (window == nullptr) return false;
#ifdef _WIN32
  HWND hwnd = static_cast<HWND>(window);
  if (msg == WM_DEVICECHANGE && lParam != 0) {
    SendMessageA(hwnd, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    return true;
  }
  return PostMessageA(hwnd, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)) != 0;
#else
  auto* w = static_cast<PvrWindow*>(window);
  return w->post(w, msg, wParam, lParam) == 1;
#endif
}

}  // namespace platform::fakes
