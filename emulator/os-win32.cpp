#include <windows.h>
#include <dbt.h>

#include <time.h>

#include <cstring>
#include <string>

#include "emulator/os.h"

namespace emulator {
namespace {

// One device notification on its way: a real DEV_BROADCAST_DEVICEINTERFACE_A with the device
// path in place, owned by the thread that delivers it.
struct Delivery {
  HWND window = nullptr;
  WPARAM event = 0;
  std::string block;
};

// Device notifications carry a pointer, so the system sends them rather than posting (a
// posted pointer message is refused). The library sends from a thread of its own, which waits
// until the copier's thread handles the message while pumping, as a real device manager does.
// The thread holds a reference on this DLL and gives it back as it ends, so unloading the
// library never pulls the code from under it.
DWORD WINAPI DeliverNotification(void* parameter) {
  auto* delivery = static_cast<Delivery*>(parameter);
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(delivery->window, WM_DEVICECHANGE, delivery->event,
                      reinterpret_cast<LPARAM>(delivery->block.data()), SMTO_NORMAL, 60000, &answer);
  delete delivery;
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&DeliverNotification), &self);
  FreeLibraryAndExitThread(self, 0);
  return 0;
}

bool SendDeviceNotification(HWND window, WPARAM event, const uint8_t* generic) {
  uint32_t size = 0;
  std::memcpy(&size, generic, sizeof size);
  if (size < 28 || size > 65536) return false;
  const char* name = reinterpret_cast<const char*>(generic + 28);
  const size_t nameLength = strnlen(name, size - 28);

  auto* delivery = new Delivery;
  delivery->window = window;
  delivery->event = event;
  delivery->block.assign(sizeof(DEV_BROADCAST_DEVICEINTERFACE_A) + nameLength + 1, '\0');
  auto* header = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(delivery->block.data());
  header->dbcc_size = static_cast<DWORD>(delivery->block.size());
  header->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  std::memcpy(header->dbcc_name, name, nameLength);

  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&DeliverNotification),
                          &self)) {
    delete delivery;
    return false;
  }
  HANDLE thread = CreateThread(nullptr, 0, &DeliverNotification, delivery, 0, nullptr);
  if (thread == nullptr) {
    delete delivery;
    FreeLibrary(self);
    return false;
  }
  CloseHandle(thread);
  return true;
}

static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) == 28, "the device path starts at byte 28");

}  // namespace

// The handle is a real window: posting to one that is gone simply fails.
bool PostToWindow(void* window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (window == nullptr) return false;
  HWND hwnd = static_cast<HWND>(window);
  if (msg == WM_DEVICECHANGE && lparam != 0) {
    return SendDeviceNotification(hwnd, static_cast<WPARAM>(wparam), reinterpret_cast<const uint8_t*>(lparam));
  }
  return PostMessageA(hwnd, msg, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam)) != 0;
}

void RetainWindow(void*) {}
void ReleaseWindow(void*) {}

bool ToLocalTime(std::time_t t, std::tm& local) { return localtime_s(&local, &t) == 0; }

}  // namespace emulator

// The library stays loaded until the process ends. A transfer thread ends by itself right
// after posting its end message, and a thread's end takes the system's loader lock. Unloading
// holds that same lock while the receiver's destructor waits for its threads, so a program
// that frees the library as soon as the end message arrives (boxferry at exit does) could wait
// forever for a thread that waits for the lock. At process end the system stops the other
// threads before the destructor runs, so that wait always returns.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    HMODULE pinned = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(instance), &pinned);
  }
  return TRUE;
}
