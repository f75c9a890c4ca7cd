// The library's C entry points over the one emulated receiver of this process, and the same
// entry points as a table for callers in the process.
#include "pvrusb/pvrusb.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "emulator/disk.h"
#include "emulator/entry_calls.h"
#include "emulator/in_process.h"
#include "emulator/receiver.h"

namespace {

emulator::Receiver& R() { return emulator::TheReceiver(); }

// A null path becomes an empty string, since building a std::string from null is undefined.
std::string Text(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

}  // namespace

extern "C" {

// Each call starts a fresh receiver session: settings are read from the environment again.
int32_t PVRUSB_CALL InitDevice(void) {
  // Settings given in process win over the environment's. The answer is 1 even with no disk folder
  // there; StartPnpNotice and TryDeviceOpen are the calls that tell whether the receiver is
  // attached.
  R().Init();
  return 1;
}

int32_t PVRUSB_CALL DeviceArrival(const char* devicePath) { return R().DeviceArrival(devicePath); }

// The path is ignored and only the open mark is cleared, so TryDeviceOpen can open the receiver
// again while it is still attached.
int32_t PVRUSB_CALL DeviceRemoval(const char*) {
  R().DeviceRemoval();
  return 1;
}

int32_t PVRUSB_CALL GetDeviceVidPid(uint32_t* vendorId, uint32_t* productId) {
  return R().Identify(vendorId, productId);
}

int32_t PVRUSB_CALL StartPnpNotice(void* window) { return R().StartPnpNotice(window); }

int32_t PVRUSB_CALL TryDeviceOpen(void) { return R().TryDeviceOpen(); }

int32_t PVRUSB_CALL GetDeviceVersion(uint16_t* version) { return R().Version(version); }

// A whole packet written raw: its command is handled like UsbCommandSend.
int32_t PVRUSB_CALL UsbWrite(const void* data, int32_t length) {
  uint32_t command = 0;
  const uint8_t* commandData = nullptr;
  int32_t commandLength = 0;
  const int32_t declared = emulator::UnframePacket(data, length, R().Order(), command, commandData, commandLength);
  // An accepted packet is at least a header long, so 0 can only mean it was refused.
  if (declared == 0) return 0;
  // Success is told as the whole packet's length, header included, not as CommandSend's own
  // answer: a packet declaring 12 bytes gives 12.
  return R().CommandSend(command, commandData, commandLength) != 0 ? declared : 0;
}

int32_t PVRUSB_CALL UsbRead(void* buffer, int32_t limit) { return R().Read(static_cast<uint8_t*>(buffer), limit); }

int32_t PVRUSB_CALL UsbCommandSend(int32_t command, const void* data, int32_t length) {
  return R().CommandSend(static_cast<uint32_t>(command), static_cast<const uint8_t*>(data), length);
}

uint16_t PVRUSB_CALL GetCrc16(const void* data, int32_t count) {
  // Null or a count of zero or less gives the check value of no bytes. The test also keeps a
  // negative count from turning into a huge size_t.
  if (data == nullptr || count <= 0) return emulator::Crc16(nullptr, 0);
  return emulator::Crc16(static_cast<const uint8_t*>(data), static_cast<size_t>(count));
}

// Fields in the packet byte order of the current session.
uint16_t PVRUSB_CALL Get16bit(const void* p) { return emulator::Load16(static_cast<const uint8_t*>(p), R().Order()); }
// Order() reads an atomic without the session lock, so these calls never wait for a command in
// progress. Until the first InitDevice the order is big-endian.
void PVRUSB_CALL Put16bit(void* p, uint16_t value) { emulator::Store16(static_cast<uint8_t*>(p), value, R().Order()); }
uint32_t PVRUSB_CALL Get24bit(const void* p) { return emulator::Load24(static_cast<const uint8_t*>(p), R().Order()); }
void PVRUSB_CALL Put24bit(void* p, uint32_t value) { emulator::Store24(static_cast<uint8_t*>(p), value, R().Order()); }
uint32_t PVRUSB_CALL Get32bit(const void* p) { return emulator::Load32(static_cast<const uint8_t*>(p), R().Order()); }
void PVRUSB_CALL Put32bit(void* p, uint32_t value) { emulator::Store32(static_cast<uint8_t*>(p), value, R().Order()); }

int32_t PVRUSB_CALL ExtractMjd(int32_t mjd, uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* weekday) {
  // The qualifier is needed: the bare name would find this very function and call it without end.
  return emulator::ExtractMjd(mjd, year, month, day, weekday);
}

int32_t PVRUSB_CALL MakeMjd(int32_t year, int32_t month, int32_t day) { return emulator::MakeMjd(year, month, day); }

int32_t PVRUSB_CALL UsbTaskFileSend(const char* receiverPath, const char* pcPath, void* window, int32_t message) {
  // The first argument true means towards the receiver. Text copies both paths, so the caller's
  // buffers need not outlive this call.
  return R().StartTask(true, Text(receiverPath), Text(pcPath), window, message, 0);
}

int32_t PVRUSB_CALL UsbTaskFileSendPosi(const char* receiverPath, const char* pcPath, void* window, int32_t message,
                                        uint32_t offsetHigh, uint32_t offsetLow) {
  // The halves join into one offset: high 1 and low 16 give 4294967312, which is 4 GiB plus 16
  // bytes.
  return R().StartTask(true, Text(receiverPath), Text(pcPath), window, message,
                       emulator::JoinOffset(offsetHigh, offsetLow));
}

int32_t PVRUSB_CALL UsbTaskGetPercent(void) { return R().TaskPercent(); }

int32_t PVRUSB_CALL UsbTaskCancel(void) { return R().CancelTask(); }

int32_t PVRUSB_CALL UsbTaskFileReceive(const char* pcPath, const char* receiverPath, void* window, int32_t message) {
  // The caller gives the PC path first here, but StartTask takes the receiver path first in both
  // directions, so the two change places.
  return R().StartTask(false, Text(receiverPath), Text(pcPath), window, message, 0);
}

int32_t PVRUSB_CALL UsbTaskFileReceivePosi(const char* pcPath, const char* receiverPath, void* window,
                                           int32_t message, uint32_t offsetHigh, uint32_t offsetLow) {
  return R().StartTask(false, Text(receiverPath), Text(pcPath), window, message,
                       emulator::JoinOffset(offsetHigh, offsetLow));
}

}  // extern "C"

// Every entry point of the list is defined here with the list's signature.
#define PVRSIM_CHECK_ENTRY(ret, name, params) \
  static_assert(std::is_same_v<decltype(&::name), Pvr##name##Fn>, #name " differs from the list");
// For InitDevice this compares the type of &::InitDevice with PvrInitDeviceFn, so a signature that
// drifts from the list stops the build.
PVRUSB_ENTRY_POINTS(PVRSIM_CHECK_ENTRY)
#undef PVRSIM_CHECK_ENTRY

namespace emulator {

const pvrusb::EntryTable& InProcessEntries() {
  // The table is filled once, on the first call, and the reference handed out stays valid until
  // the process ends.
  static const pvrusb::EntryTable table = [] {
    pvrusb::EntryTable t;
// The leading :: picks the C entry point; inside this namespace a bare ExtractMjd or MakeMjd would
// name the emulator's own function.
#define PVRSIM_TABLE_ENTRY(ret, name, params) t.name = &::name;
    PVRUSB_ENTRY_POINTS(PVRSIM_TABLE_ENTRY)
#undef PVRSIM_TABLE_ENTRY
    return t;
  }();
  return table;
}

}  // namespace emulator
