// The binding of the receiver maker's USB library: it is loaded by name once at program
// start and its entry points are published as C function pointers. A missing library is
// not an error here: every pointer stays null and PvrUsbLoaded() is false.
#pragma once

#include <memory>
#include <string>

#include "pvrusb/pvrusb.h"

namespace platform {
class DynamicLibrary;
}

namespace pvrusbex {

// The library's base name; the platform turns it into libpvrusb.so or PVRUSB.DLL.
inline constexpr const char* kPvrUsbBaseName = "pvrusb";

// The entry points, one pointer per name of the list, in resolution order. A name the
// library lacks stays null.
struct TPvrUsbEntries {
#define PVRUSBEX_ENTRY_SLOT(ret, name, params) Pvr##name##Fn name = nullptr;
  PVRUSB_ENTRY_POINTS(PVRUSBEX_ENTRY_SLOT)
#undef PVRUSBEX_ENTRY_SLOT
};

inline constexpr int kPvrUsbEntryCount = PVRUSB_ENTRY_POINT_COUNT;

// The names in resolution order.
extern const char* const kPvrUsbEntryNames[kPvrUsbEntryCount];

// The loaded library with its entry points. A test may fill the entries itself (the receiver
// component's tests point them at an emulated receiver in their own process).
class TPvrUsb : public TPvrUsbEntries {
 public:
  TPvrUsb();
  ~TPvrUsb();
  TPvrUsb(const TPvrUsb&) = delete;
  TPvrUsb& operator=(const TPvrUsb&) = delete;

  // Loads the library by file name (see platform::LoadDynamicLibrary) and resolves the
  // entry points. Replaces any library loaded before. Returns PvrUsbLoaded().
  bool Load(const std::string& fileName);
  // Loads the system's vendor library (libpvrusb.so or PVRUSB.DLL).
  bool LoadDefault();
  // Why the last Load failed, in the system loader's words; empty after a success.
  const std::string& LoadError() const { return loadError_; }
  // Releases the library and clears every entry point.
  void Unload();

  // True while a library is loaded, or after MarkLoaded for a table a test filled.
  bool PvrUsbLoaded() const { return loaded_; }
  // For tests that fill the entries themselves.
  void MarkLoaded(bool loaded) { loaded_ = loaded; }

 private:
  std::unique_ptr<platform::DynamicLibrary> library_;
  bool loaded_ = false;
  std::string loadError_;
};

}  // namespace pvrusbex
