#include <dlfcn.h>
#include <errno.h>
#include <string.h>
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

thread_local std::string lastError;

// Opens the library; on failure keeps the loader's reason, unless an earlier attempt found a
// file that exists (its reason says more than "no such file" of a later place).
std::unique_ptr<DynamicLibrary> Open(const std::string& path, bool keep_existing_reason) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    if (!keep_existing_reason || lastError.empty()) lastError = error != nullptr ? error : "cannot be loaded";
    return nullptr;
  }
  lastError.clear();
  return std::make_unique<PosixLibrary>(handle);
}

}  // namespace

std::string SharedLibraryFileName(const std::string& baseName) { return "lib" + baseName + ".so"; }

std::string SharedLibrarySearchPlaces() {
  return "in /usr/local/lib (then run ldconfig) or in a folder named by LD_LIBRARY_PATH";
}

std::unique_ptr<DynamicLibrary> LoadDynamicLibrary(const std::string& fileName) {
  lastError.clear();
  if (fileName.empty()) return nullptr;
  if (fileName.find('/') != std::string::npos) return Open(fileName, false);
  // Beside the program first, so the library shipped with the program wins.
  std::string dir = ProgramDirectory();
  if (dir.empty() || dir.back() != '/') dir += '/';
  const bool beside = access((dir + fileName).c_str(), F_OK) == 0;
  if (auto lib = Open(dir + fileName, false)) return lib;
  if (!beside) lastError.clear();
  auto lib = Open(fileName, true);
  // Found nowhere: no loader's reason, the caller says where it looked.
  if (!lib && !beside && lastError.find(strerror(ENOENT)) != std::string::npos) lastError.clear();
  return lib;
}

std::string LastDynamicLibraryError() { return lastError; }

}  // namespace platform
