#include <windows.h>

#include <time.h>

#include "emulator/os.h"

namespace pvrsim {

// The handle is a real window: posting to one that is gone simply fails.
bool PostToWindow(void* window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  return window != nullptr &&
         PostMessageA(static_cast<HWND>(window), msg, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam)) != 0;
}

void RetainWindow(void*) {}
void ReleaseWindow(void*) {}

bool ToLocalTime(std::time_t t, std::tm& local) { return localtime_s(&local, &t) == 0; }

}  // namespace pvrsim
