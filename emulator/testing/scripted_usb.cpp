/*
 * Stands between a caller and a wrapped table of entry points, recording what passes and changing
 * results as a test asks. The constructor copies the table and puts in static functions that find
 * the one live object through a global pointer. Commands and tasks are recorded before they are
 * handed on, and a test setting can answer in the wrapped table's place. A read takes a longer
 * path: it fetches the wrapped table's reply, swaps in a scripted one if any is queued, records it
 * and only then applies the fault, so the records hold replies undamaged.
 */
#include "emulator/testing/scripted_usb.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "emulator/disk.h"
#include "emulator/entry_calls.h"
#include "pvrusb/wire.h"

namespace emulator::testing {
namespace {

// Entry points are plain functions without a context argument, so the object they act on has to be
// found here.
ScriptedUsb* current = nullptr;

// A plain function with an entry point's signature that calls the member of that name on
// the current ScriptedUsb.
template <typename Fn>
struct Trampoline;
// Takes the function pointer type apart into result and arguments, so that Call gets exactly the
// signature the table's slot expects.
template <typename R, typename... A>
struct Trampoline<R(PVRUSB_CALL*)(A...)> {
  // The member is a template argument, so each entry point gets a function of its own.
  template <R (ScriptedUsb::*Member)(A...)>
  static R PVRUSB_CALL Call(A... args) {
    return (current->*Member)(args...);
  }
};

std::string Text(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

}  // namespace

// Because entries_ starts as a copy, an entry point not wrapped below, such as Get16bit, goes
// straight to the inner table.
ScriptedUsb::ScriptedUsb(const pvrusb::EntryTable& inner) : inner_(inner), entries_(inner) {
  // Thrown before current is set; the destructor of a half-built object does not run, so the first
  // one stays current.
  if (current != nullptr) throw std::logic_error("one ScriptedUsb at a time");
  current = this;
// The name serves three times: for the table's slot, the function type and the member, which must
// therefore match. InitDevice uses PvrInitDeviceFn and ScriptedUsb::InitDevice.
#define PVRSIM_WRAP(name) entries_.name = &Trampoline<Pvr##name##Fn>::Call<&ScriptedUsb::name>;
  PVRSIM_WRAP(InitDevice)
  PVRSIM_WRAP(DeviceArrival)
  PVRSIM_WRAP(DeviceRemoval)
  PVRSIM_WRAP(GetDeviceVidPid)
  PVRSIM_WRAP(StartPnpNotice)
  PVRSIM_WRAP(TryDeviceOpen)
  PVRSIM_WRAP(GetDeviceVersion)
  PVRSIM_WRAP(UsbWrite)
  PVRSIM_WRAP(UsbRead)
  PVRSIM_WRAP(UsbCommandSend)
  PVRSIM_WRAP(UsbTaskFileSend)
  PVRSIM_WRAP(UsbTaskFileSendPosi)
  PVRSIM_WRAP(UsbTaskFileReceive)
  PVRSIM_WRAP(UsbTaskFileReceivePosi)
#undef PVRSIM_WRAP
}

// From here on the wrapped entry points must not be called, as they would go through a null
// pointer.
ScriptedUsb::~ScriptedUsb() { current = nullptr; }

// --- scripted replies ---

void ScriptedUsb::Script(uint32_t code, const std::vector<uint8_t>& data) {
  script_.push_back(pvrusb::MakePacket(code, data.data(), data.size()));
}

// Queued without building a header, so a test can send a packet that Script could not make.
void ScriptedUsb::ScriptRaw(std::vector<uint8_t> packet) { script_.push_back(std::move(packet)); }

// --- records ---

int ScriptedUsb::Count(int32_t code) const {
  return static_cast<int>(std::count_if(sent.begin(), sent.end(), [code](const SentCommand& s) { return s.code == code; }));
}

// Searches from the newest command back; empty when no header was sent.
std::vector<uint8_t> ScriptedUsb::LastHeader() const {
  for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
    if (it->code == pvrusb::kCmdHddFileHeader) return it->data;
  }
  return {};
}

std::vector<std::pair<uint64_t, size_t>> ScriptedUsb::WrittenBlocks() const {
  std::vector<std::pair<uint64_t, size_t>> blocks;
  for (const SentCommand& s : sent) {
    // A new transfer to the receiver starts the list afresh, so only the blocks since the last
    // such start are returned.
    if (s.code == pvrusb::kCmdHddFileSend && !s.data.empty() && s.data[0] == pvrusb::kDirectionToReceiver) blocks.clear();
    // The data opens with an 8-byte offset: 1008 bytes at offset 4096 give the pair 4096 and 1000.
    if (s.code == pvrusb::kCmdHddFileData && s.data.size() >= 8) blocks.emplace_back(pvrusb::Load64(s.data.data()), s.data.size() - 8);
  }
  return blocks;
}

uint64_t ScriptedUsb::ListingBytes() const {
  uint64_t n = 0;
  // Counts the data without packet headers, including replies that a fault then dropped.
  for (const ReplyRecord& r : replies) n += r.code == pvrusb::kCmdHddDirPart ? r.data.size() : 0;
  return n;
}

std::vector<std::string> ScriptedUsb::ListedNames() const {
  std::vector<std::string> names;
  for (const ReplyRecord& r : replies) {
    if (r.code != pvrusb::kCmdHddDirPart) continue;
    // An incomplete entry at the end is ignored: data two and a half entries long gives two names.
    for (size_t at = 0; at + pvrusb::kEntrySize <= r.data.size(); at += pvrusb::kEntrySize) {
      names.push_back(EntryName(&r.data[at]));
    }
  }
  return names;
}

// Call counters, tasks and replyCount go on, so a fault that picks replies by number does not
// start again from 1.
void ScriptedUsb::ClearRecords() {
  sent.clear();
  readLimits.clear();
  replies.clear();
}

void ScriptedUsb::RecordSent(int32_t command, const void* data, int32_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The bytes are copied because the caller's buffer may not last; the pointer kept beside them is
  // for comparing, not for reading later.
  sent.push_back(SentCommand{command,
                             bytes != nullptr && length > 0 ? std::vector<uint8_t>(bytes, bytes + length)
                                                            : std::vector<uint8_t>(),
                             data});
}

// --- the entry points ---

int32_t ScriptedUsb::InitDevice() {
  ++initCalls;
  return inner_.InitDevice();
}

int32_t ScriptedUsb::DeviceArrival(const char* devicePath) {
  arrivals.push_back(devicePath != nullptr ? devicePath : "<nil>");
  // Called even when the test sets the result, so the wrapped table still sees the event.
  // StartPnpNotice and TryDeviceOpen do the same.
  const int32_t r = inner_.DeviceArrival(devicePath);
  return arrival.value_or(r);
}

int32_t ScriptedUsb::DeviceRemoval(const char* devicePath) {
  removals.push_back(devicePath != nullptr ? devicePath : "<nil>");
  return inner_.DeviceRemoval(devicePath);
}

int32_t ScriptedUsb::GetDeviceVidPid(uint32_t* vendorId, uint32_t* productId) {
  ++vidPidCalls;
  // Failures are used up one per call: with 2, the first two calls return 0 and the third reaches
  // the wrapped table. All three are counted.
  if (vidPidFailures > 0) {
    --vidPidFailures;
    return 0;
  }
  return inner_.GetDeviceVidPid(vendorId, productId);
}

// The wrapped table gets no window: a library's hot-plug watcher would post into the tests'
// message loop.
int32_t ScriptedUsb::StartPnpNotice(void* w) {
  window = w;
  const int32_t r = inner_.StartPnpNotice(nullptr);
  return pnp.value_or(r);
}

int32_t ScriptedUsb::TryDeviceOpen() {
  ++tryOpenCalls;
  const int32_t r = inner_.TryDeviceOpen();
  return tryOpen.value_or(r);
}

int32_t ScriptedUsb::GetDeviceVersion(uint16_t* version) {
  if (!versionOk) return 0;
  return inner_.GetDeviceVersion(version);
}

// A whole packet is recorded as the command it carries.
int32_t ScriptedUsb::UsbWrite(const void* data, int32_t length) {
  // A failed send leaves no record and does not reach the wrapped table.
  if (sendFails) return 0;
  uint32_t command = 0;
  const uint8_t* commandData = nullptr;
  int32_t commandLength = 0;
  const uint8_t probe[2] = {0, 1};  // the packet byte order, as the wrapped table reads fields
  // The bytes 0, 1 read as 1 in big-endian order and as 256 in little-endian order.
  const auto order = inner_.Get16bit(probe) == 1 ? pvrusb::ByteOrder::Big : pvrusb::ByteOrder::Little;
  // A packet that cannot be unframed is not recorded but is still passed on.
  if (UnframePacket(data, length, order, command, commandData, commandLength) != 0) {
    RecordSent(static_cast<int32_t>(command), commandData, commandLength);
  }
  return inner_.UsbWrite(data, length);
}

// The wrapped table's next reply, replaced by the next scripted one, recorded, then damaged
// as the fault decides.
int32_t ScriptedUsb::UsbRead(void* buffer, int32_t limit) {
  readLimits.push_back(limit);
  if (buffer == nullptr || limit <= 0) return 0;
  // Read into the object's own buffer at its full size, so a small limit from the caller does not
  // shorten the record.
  const int32_t n = inner_.UsbRead(reply_.data(), static_cast<int32_t>(reply_.size()));
  // Without a reply from the wrapped table the script is left alone: a scripted packet replaces a
  // reply and never adds one.
  if (n <= 0) return 0;
  std::vector<uint8_t> packet(reply_.begin(), reply_.begin() + n);
  // Taken before the swap, so the fault function sees the code of the real reply while the record
  // holds that of the scripted one.
  const uint32_t code = packet.size() >= pvrusb::kPacketHeaderSize ? pvrusb::Load32(&packet[4]) : 0;
  if (!script_.empty()) {
    packet = std::move(script_.front());
    script_.pop_front();
  }
  ++replyCount;
  if (packet.size() >= pvrusb::kPacketHeaderSize) {
    replies.push_back(ReplyRecord{pvrusb::Load32(&packet[4]),
                                  std::vector<uint8_t>(packet.begin() + pvrusb::kPacketHeaderSize, packet.end())});
  }
  const Fault f = fault ? fault(replyCount, code) : Fault::None;
  if (f == Fault::Drop) return 0;
  // Bytes 2 and 3 hold the check value; flipping bits in one of them is sure to make it differ.
  if (f == Fault::BadCheck) packet[3] ^= 0x21;
  // Claims one byte more than there is: a packet of 100 bytes says 101.
  if (f == Fault::ShortLength) pvrusb::Store16(&packet[0], static_cast<uint16_t>(packet.size() + 1));
  // Less than the 8 bytes of the header itself.
  if (f == Fault::TinyLength) pvrusb::Store16(&packet[0], 7);
  const size_t count = std::min(packet.size(), static_cast<size_t>(limit));
  if (count > 0) std::memcpy(buffer, packet.data(), count);
  return static_cast<int32_t>(count);
}

int32_t ScriptedUsb::UsbCommandSend(int32_t command, const void* data, int32_t length) {
  if (sendFails) return 0;
  RecordSent(command, data, length);
  return inner_.UsbCommandSend(command, data, length);
}

// Transfer tasks are recorded in one line each: direction, paths, message, and the start
// offset of the entry points that take one.
bool ScriptedUsb::RecordTask(bool toReceiver, const char* receiverPath, const char* pcPath, void* w, int32_t message,
                             std::optional<uint64_t> offset) {
  // A resumed download reads like "receive \D\f.rec -> f.rec msg 5 from 4096". A null path appears
  // as empty text.
  tasks.push_back((toReceiver ? "send " + Text(receiverPath) + " <- " : "receive " + Text(receiverPath) + " -> ") +
                  Text(pcPath) + " msg " + std::to_string(message) +
                  (offset ? " from " + std::to_string(*offset) : ""));
  taskWindow = w;
  // True tells the caller to return taskResult at once, so no transfer is started.
  return taskResult.has_value();
}

int32_t ScriptedUsb::UsbTaskFileSend(const char* receiverPath, const char* pcPath, void* w, int32_t message) {
  if (RecordTask(true, receiverPath, pcPath, w, message, std::nullopt)) return *taskResult;
  return inner_.UsbTaskFileSend(receiverPath, pcPath, w, message);
}

int32_t ScriptedUsb::UsbTaskFileSendPosi(const char* receiverPath, const char* pcPath, void* w, int32_t message,
                                         uint32_t offsetHigh, uint32_t offsetLow) {
  if (RecordTask(true, receiverPath, pcPath, w, message, JoinOffset(offsetHigh, offsetLow))) return *taskResult;
  return inner_.UsbTaskFileSendPosi(receiverPath, pcPath, w, message, offsetHigh, offsetLow);
}

// The receive calls take the PC path first, but RecordTask wants the receiver path first, so the
// two change places.
int32_t ScriptedUsb::UsbTaskFileReceive(const char* pcPath, const char* receiverPath, void* w, int32_t message) {
  if (RecordTask(false, receiverPath, pcPath, w, message, std::nullopt)) return *taskResult;
  return inner_.UsbTaskFileReceive(pcPath, receiverPath, w, message);
}

int32_t ScriptedUsb::UsbTaskFileReceivePosi(const char* pcPath, const char* receiverPath, void* w, int32_t message,
                                            uint32_t offsetHigh, uint32_t offsetLow) {
  if (RecordTask(false, receiverPath, pcPath, w, message, JoinOffset(offsetHigh, offsetLow))) return *taskResult;
  return inner_.UsbTaskFileReceivePosi(pcPath, receiverPath, w, message, offsetHigh, offsetLow);
}

}  // namespace emulator::testing
