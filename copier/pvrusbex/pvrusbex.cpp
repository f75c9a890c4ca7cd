#include "copier/pvrusbex/pvrusbex.h"

#include "platform/dynlib.h"
#include "platform/message_window.h"
#include "platform/pc_dir.h"
#include "pvrusb/packet.h"
#include "pvrusb/window.h"

namespace pvrusbex {

const char* const kPvrUsbEntryNames[kPvrUsbEntryCount] = {
#define PVRUSBEX_ENTRY_NAME(ret, name, params) #name,
    PVRUSB_ENTRY_POINTS(PVRUSBEX_ENTRY_NAME)
#undef PVRUSBEX_ENTRY_NAME
};

namespace {

// The contract names the window messages and the attribute bits on its own; the copier
// hands the library the platform's, so both must be the same.
static_assert(pvrusb::kWmDeviceChange == platform::kWmDeviceChange);
static_assert(pvrusb::kWmCommand == platform::kWmCommand);
static_assert(pvrusb::kAttrReadOnly == platform::kFaReadOnly && pvrusb::kAttrHidden == platform::kFaHidden &&
              pvrusb::kAttrSysFile == platform::kFaSysFile && pvrusb::kAttrVolumeId == platform::kFaVolumeId &&
              pvrusb::kAttrDirectory == platform::kFaDirectory && pvrusb::kAttrArchive == platform::kFaArchive);

// Symbols come back as data pointers; the platform guarantees they are the functions.
template <typename Fn>
void Resolve(const platform::DynamicLibrary& lib, const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(lib.Symbol(name));
}

}  // namespace

TPvrUsb::TPvrUsb() = default;

TPvrUsb::~TPvrUsb() { Unload(); }

bool TPvrUsb::Load(const std::string& fileName) {
  Unload();
  library_ = platform::LoadDynamicLibrary(fileName);
  loadError_ = library_ ? std::string() : platform::LastDynamicLibraryError();
  if (!library_) return false;
  const platform::DynamicLibrary& lib = *library_;
#define PVRUSBEX_RESOLVE(ret, name, params) Resolve(lib, #name, name);
  PVRUSB_ENTRY_POINTS(PVRUSBEX_RESOLVE)
#undef PVRUSBEX_RESOLVE
  loaded_ = true;
  return true;
}

bool TPvrUsb::LoadDefault() { return Load(platform::SharedLibraryFileName(kPvrUsbBaseName)); }

void TPvrUsb::Unload() {
  static_cast<TPvrUsbEntries&>(*this) = TPvrUsbEntries{};
  library_.reset();
  loaded_ = false;
}

}  // namespace pvrusbex
