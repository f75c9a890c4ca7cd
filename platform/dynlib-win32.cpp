/*
 * Loads DLLs through the Windows loader and keeps the reason for a failed load as text.
 * LoadDynamicLibrary hands out an object that owns the module, so addresses got from Symbol must
 * not be used once that object is destroyed. The failure text is held per thread, so it has to be
 * read on the thread that tried the load.
 */
#include <windows.h>

#include <vector>

#include "platform/dynlib.h"
#include "platform/system_message-win32.h"

namespace platform {
namespace {

class WindowsLibrary : public DynamicLibrary {
 public:
  explicit WindowsLibrary(HMODULE module) : module_(module) {}
  ~WindowsLibrary() override { FreeLibrary(module_); }
  WindowsLibrary(const WindowsLibrary&) = delete;
  WindowsLibrary& operator=(const WindowsLibrary&) = delete;

  void* Symbol(const char* name) const override {
    return reinterpret_cast<void*>(GetProcAddress(module_, name));
  }

 private:
  HMODULE module_;
};

thread_local std::string lastError;

}  // namespace

std::string SharedLibraryFileName(const std::string& baseName) {
  std::string name = baseName;
  for (char& c : name) {
    // Only ASCII letters are raised: "vendor" gives "VENDOR.DLL".
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name + ".DLL";
}

std::string SharedLibrarySearchPlaces() { return "in a folder named by PATH"; }

// LoadLibraryA searches the program's folder first and then the system's search path, the
// order the copier wants for the vendor library. A failed load shows no error box.
std::unique_ptr<DynamicLibrary> LoadDynamicLibrary(const std::string& fileName) {
  if (fileName.empty()) return nullptr;
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(fileName.c_str());
  // Read before SetErrorMode puts the old mode back, since a later system call may overwrite the
  // code.
  const DWORD error = GetLastError();
  SetErrorMode(oldMode);
  if (module == nullptr) {
    lastError = win32::SystemMessageText(error);
    if (lastError.empty()) lastError = "system error " + std::to_string(error);
    return nullptr;
  }
  lastError.clear();
  return std::make_unique<WindowsLibrary>(module);
}

std::string LastDynamicLibraryError() { return lastError; }

}  // namespace platform
