// A thin wrapper around any table of the library's entry points, for tests: it gives back a
// table of the same entry points that records the calls and the replies, replaces chosen
// replies with scripted ones or damages them (lost, wrong check value, wrong length), and can
// decide the device life-cycle outcomes (identification failures, arrival, try-open, pnp
// start, version, transfer tasks). It handles no command: every call goes on to the wrapped
// table, and every reply is the wrapped table's until a script or a fault changes it as it
// is read. One ScriptedUsb exists at a time (the entry points are plain C functions).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pvrusb/entry_table.h"
#include "pvrusb/packet.h"

namespace emulator::testing {

struct SentCommand {
  int32_t code = 0;
  std::vector<uint8_t> data;
  const void* from = nullptr;  // where the caller's data lay (a test may ask whose memory it was)
};

// A reply as the caller gets it (before any damage a Fault does): command code and data.
struct ReplyRecord {
  uint32_t code = 0;
  std::vector<uint8_t> data;
};

enum class Fault { None, BadCheck, Drop, ShortLength, TinyLength };

class ScriptedUsb {
 public:
  explicit ScriptedUsb(const pvrusb::EntryTable& inner);
  ~ScriptedUsb();
  ScriptedUsb(const ScriptedUsb&) = delete;
  ScriptedUsb& operator=(const ScriptedUsb&) = delete;

  // The wrapping table.
  const pvrusb::EntryTable& Entries() const { return entries_; }

  // --- scripted replies ---
  // Queues a reply; each one replaces the next reply the wrapped table gives.
  void Script(uint32_t code, const std::vector<uint8_t>& data = {});
  void ScriptRaw(std::vector<uint8_t> packet);
  void ClearScript() { script_.clear(); }
  // Called for every reply (1-based count, the wrapped table's reply code) to damage it.
  std::function<Fault(uint64_t n, uint32_t code)> fault;
  bool sendFails = false;  // UsbCommandSend fails without reaching the wrapped table

  // --- scripted life-cycle outcomes (unset: the wrapped table's own answer) ---
  std::optional<int32_t> pnp, tryOpen, arrival;
  std::optional<int32_t> taskResult;  // set: a transfer task is recorded, not started
  int vidPidFailures = 0;             // the next identifications fail
  bool versionOk = true;

  // --- records ---
  int Count(int32_t code) const;
  // The data of the last file header sent (empty if none).
  std::vector<uint8_t> LastHeader() const;
  // Offset and length of each data block of the last write transfer.
  std::vector<std::pair<uint64_t, size_t>> WrittenBlocks() const;
  // The entry bytes of every listing part replied.
  uint64_t ListingBytes() const;
  // The names of every listing part replied, in the order given.
  std::vector<std::string> ListedNames() const;
  void ClearRecords();  // sent, readLimits, replies

  std::vector<SentCommand> sent;
  std::vector<int32_t> readLimits;
  std::vector<ReplyRecord> replies;
  std::vector<std::string> arrivals, removals, tasks;
  int vidPidCalls = 0, tryOpenCalls = 0, initCalls = 0;
  void* window = nullptr;  // the window the caller gave StartPnpNotice
  void* taskWindow = nullptr;
  uint64_t replyCount = 0;

  // The entry points this wrapper takes part in, with the list's signatures.
  int32_t InitDevice();
  int32_t DeviceArrival(const char* devicePath);
  int32_t DeviceRemoval(const char* devicePath);
  int32_t GetDeviceVidPid(uint32_t* vendorId, uint32_t* productId);
  int32_t StartPnpNotice(void* w);
  int32_t TryDeviceOpen();
  int32_t GetDeviceVersion(uint16_t* version);
  int32_t UsbWrite(const void* data, int32_t length);
  int32_t UsbRead(void* buffer, int32_t limit);
  int32_t UsbCommandSend(int32_t command, const void* data, int32_t length);
  int32_t UsbTaskFileSend(const char* receiverPath, const char* pcPath, void* w, int32_t message);
  int32_t UsbTaskFileSendPosi(const char* receiverPath, const char* pcPath, void* w, int32_t message,
                              uint32_t offsetHigh, uint32_t offsetLow);
  int32_t UsbTaskFileReceive(const char* pcPath, const char* receiverPath, void* w, int32_t message);
  int32_t UsbTaskFileReceivePosi(const char* pcPath, const char* receiverPath, void* w, int32_t message,
                                 uint32_t offsetHigh, uint32_t offsetLow);

 private:
  void RecordSent(int32_t command, const void* data, int32_t length);
  // Records a transfer task; true when taskResult decides it instead of the wrapped table.
  bool RecordTask(bool toReceiver, const char* receiverPath, const char* pcPath, void* w, int32_t message,
                  std::optional<uint64_t> offset);

  pvrusb::EntryTable inner_;
  pvrusb::EntryTable entries_;
  std::deque<std::vector<uint8_t>> script_;
  std::vector<uint8_t> reply_ = std::vector<uint8_t>(pvrusb::kReplyLimit);  // takes the wrapped reply
};

}  // namespace emulator::testing
