// The copier's window handle on this system is the contract's poster.
#include <time.h>

#include "emulator/os.h"
#include "pvrusb/window.h"

namespace emulator {

bool PostToWindow(void* window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  auto* w = static_cast<pvrusb::PostableWindow*>(window);
  return w != nullptr && w->post(w, msg, wparam, lparam) != 0;
}

void RetainWindow(void* window) {
  if (auto* w = static_cast<pvrusb::PostableWindow*>(window)) w->retain(w);
}

void ReleaseWindow(void* window) {
  if (auto* w = static_cast<pvrusb::PostableWindow*>(window)) w->release(w);
}

bool ToLocalTime(std::time_t t, std::tm& local) { return localtime_r(&t, &local) != nullptr; }

}  // namespace emulator
