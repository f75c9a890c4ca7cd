#include "copier/pvrusbex/pvrusbex.h"

#include "platform/dynlib.h"

namespace pvrusbex {

const char* const kPvrUsbEntryNames[25] = {
    "InitDevice",       "DeviceArrival",       "DeviceRemoval",      "GetDeviceVidPid",
    "StartPnpNotice",   "TryDeviceOpen",       "GetDeviceVersion",   "UsbWrite",
    "UsbRead",          "UsbCommandSend",      "GetCrc16",           "Get16bit",
    "Put16bit",         "Get24bit",            "Put24bit",           "Get32bit",
    "Put32bit",         "ExtractMjd",          "MakeMjd",            "UsbTaskFileSend",
    "UsbTaskFileSendPosi", "UsbTaskGetPercent", "UsbTaskCancel",     "UsbTaskFileReceive",
    "UsbTaskFileReceivePosi",
};

namespace {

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
  const char* const* n = kPvrUsbEntryNames;
  Resolve(lib, n[0], InitDevice);
  Resolve(lib, n[1], DeviceArrival);
  Resolve(lib, n[2], DeviceRemoval);
  Resolve(lib, n[3], GetDeviceVidPid);
  Resolve(lib, n[4], StartPnpNotice);
  Resolve(lib, n[5], TryDeviceOpen);
  Resolve(lib, n[6], GetDeviceVersion);
  Resolve(lib, n[7], UsbWrite);
  Resolve(lib, n[8], UsbRead);
  Resolve(lib, n[9], UsbCommandSend);
  Resolve(lib, n[10], GetCrc16);
  Resolve(lib, n[11], Get16bit);
  Resolve(lib, n[12], Put16bit);
  Resolve(lib, n[13], Get24bit);
  Resolve(lib, n[14], Put24bit);
  Resolve(lib, n[15], Get32bit);
  Resolve(lib, n[16], Put32bit);
  Resolve(lib, n[17], ExtractMjd);
  Resolve(lib, n[18], MakeMjd);
  Resolve(lib, n[19], UsbTaskFileSend);
  Resolve(lib, n[20], UsbTaskFileSendPosi);
  Resolve(lib, n[21], UsbTaskGetPercent);
  Resolve(lib, n[22], UsbTaskCancel);
  Resolve(lib, n[23], UsbTaskFileReceive);
  Resolve(lib, n[24], UsbTaskFileReceivePosi);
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
