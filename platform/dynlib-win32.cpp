#include <windows.h>

#include <vector>

#include "platform/dynlib.h"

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

}  // namespace

std::string SharedLibraryFileName(const std::string& baseName) {
  std::string name = baseName;
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name + ".DLL";
}

// LoadLibraryA searches the program's folder first and then the system's search path, the
// order the copier wants for the vendor library. A failed load shows no error box.
std::unique_ptr<DynamicLibrary> LoadDynamicLibrary(const std::string& fileName) {
  if (fileName.empty()) return nullptr;
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(fileName.c_str());
  SetErrorMode(oldMode);
  if (module == nullptr) return nullptr;
  return std::make_unique<WindowsLibrary>(module);
}

}  // namespace platform
