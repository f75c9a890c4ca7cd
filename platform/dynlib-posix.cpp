#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "platform/dynlib.h"

namespace platform {
namespace {

class PosixLibrary : public DynamicLibrary {
 public:
  explicit PosixLibrary(void* handle) : handle_(handle) {}
  ~PosixLibrary() override { dlclose(handle_); }
  PosixLibrary(const PosixLibrary&) = delete;
  PosixLibrary& operator=(const PosixLibrary&) = delete;

  void* Symbol(const char* name) const override { return dlsym(handle_, name); }

 private:
  void* handle_;
};

std::unique_ptr<DynamicLibrary> Open(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return std::make_unique<PosixLibrary>(handle);
}

}  // namespace

std::string SharedLibraryFileName(const std::string& baseName) { return "lib" + baseName + ".so"; }

std::unique_ptr<DynamicLibrary> LoadDynamicLibrary(const std::string& fileName) {
  if (fileName.empty()) return nullptr;
  if (fileName.find('/') != std::string::npos) return Open(fileName);
  // Beside the program first, so the library shipped with the program wins.
  std::string dir = ProgramDirectory();
  if (dir.empty() || dir.back() != '/') dir += '/';
  if (auto lib = Open(dir + fileName)) return lib;
  return Open(fileName);
}

}  // namespace platform
