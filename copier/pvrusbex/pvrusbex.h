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

// The 25 entry points, in resolution order. A name the library lacks stays null.
struct TPvrUsbEntries {
  PvrInitDeviceFn InitDevice = nullptr;
  PvrDeviceArrivalFn DeviceArrival = nullptr;
  PvrDeviceRemovalFn DeviceRemoval = nullptr;
  PvrGetDeviceVidPidFn GetDeviceVidPid = nullptr;
  PvrStartPnpNoticeFn StartPnpNotice = nullptr;
  PvrTryDeviceOpenFn TryDeviceOpen = nullptr;
  PvrGetDeviceVersionFn GetDeviceVersion = nullptr;
  PvrUsbWriteFn UsbWrite = nullptr;
  PvrUsbReadFn UsbRead = nullptr;
  PvrUsbCommandSendFn UsbCommandSend = nullptr;
  PvrGetCrc16Fn GetCrc16 = nullptr;
  PvrGet16bitFn Get16bit = nullptr;
  PvrPut16bitFn Put16bit = nullptr;
  PvrGet24bitFn Get24bit = nullptr;
  PvrPut24bitFn Put24bit = nullptr;
  PvrGet32bitFn Get32bit = nullptr;
  PvrPut32bitFn Put32bit = nullptr;
  PvrExtractMjdFn ExtractMjd = nullptr;
  PvrMakeMjdFn MakeMjd = nullptr;
  PvrUsbTaskFileSendFn UsbTaskFileSend = nullptr;
  PvrUsbTaskFileSendPosiFn UsbTaskFileSendPosi = nullptr;
  PvrUsbTaskGetPercentFn UsbTaskGetPercent = nullptr;
  PvrUsbTaskCancelFn UsbTaskCancel = nullptr;
  PvrUsbTaskFileReceiveFn UsbTaskFileReceive = nullptr;
  PvrUsbTaskFileReceivePosiFn UsbTaskFileReceivePosi = nullptr;
};

// The names in resolution order (25 of them).
extern const char* const kPvrUsbEntryNames[25];

// The loaded library with its entry points. Tests fill the entries with fakes directly.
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

  // True while a library is loaded, or after MarkLoaded for a table of fakes.
  bool PvrUsbLoaded() const { return loaded_; }
  // For tests that fill the entries themselves.
  void MarkLoaded(bool loaded) { loaded_ = loaded; }

 private:
  std::unique_ptr<platform::DynamicLibrary> library_;
  bool loaded_ = false;
  std::string loadError_;
};

}  // namespace pvrusbex
