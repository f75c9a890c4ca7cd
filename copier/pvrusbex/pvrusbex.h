// The binding of the receiver maker's USB library: it is loaded by name once at program
// start and its entry points are published as C function pointers. A missing library is
// not an error here: every pointer stays null and PvrUsbLoaded() is false.
#pragma once

#include <memory>
#include <string>

#include "pvrusb/entry_table.h"

namespace platform {
class DynamicLibrary;
}

namespace pvrusbex {

// The library's base name; the platform turns it into libpvrusb.so or PVRUSB.DLL.
inline constexpr const char* kPvrUsbBaseName = "pvrusb";

// The entry points, one pointer per name of the list, in resolution order. A name the
// library lacks stays null.
using TPvrUsbEntries = pvrusb::EntryTable;

inline constexpr int kPvrUsbEntryCount = PVRUSB_ENTRY_POINT_COUNT;

// The names in resolution order.
extern const char* const kPvrUsbEntryNames[kPvrUsbEntryCount];

// The loaded library with its entry points. A test may bring a table of its own (the receiver
// component's tests use the emulated receiver in their own process).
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

  // True while a library is loaded, or after Use.
  bool PvrUsbLoaded() const { return loaded_; }
  // For tests: these entries instead of a loaded library's, marked loaded.
  void Use(const TPvrUsbEntries& entries) {
    Unload();
    static_cast<TPvrUsbEntries&>(*this) = entries;
    loaded_ = true;
  }

 private:
  std::unique_ptr<platform::DynamicLibrary> library_;
  bool loaded_ = false;
  std::string loadError_;
};

}  // namespace pvrusbex
