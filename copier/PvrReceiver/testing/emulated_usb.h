// The vendor library for the receiver component's tests: a table of entry points, made from
// the entry point list, over an emulated receiver in this process whose disk is a scratch
// folder. In front of the receiver sits a thin scripted replier and recorder: it records the
// commands sent, the read limits and the replies, can replace the next replies or damage
// them (lost, wrong check value, wrong length), and can decide the device life-cycle outcomes
// (identification failures, arrival, try-open, pnp start, version, transfer tasks). It holds
// no command handling of its own: every reply starts as the emulated receiver's, and a
// scripted reply takes the place of the one the receiver gave, so the exchange stays in step.
// One EmulatedUsb exists at a time (the entry points are plain C functions).
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/calendar.h"
#include "copier/pvrusbex/pvrusbex.h"
#include "emulator/receiver.h"
#include "platform/testing/scratch_dir.h"
#include "pvrusb/packet.h"

namespace pvr::testing {

// The tests' local time and tick count start here.
inline constexpr common::LocalDateTime kTestNow{2024, 5, 17, 20, 30, 10, 0};
inline constexpr uint32_t kTestTicks = 5000;

struct SentCommand {
  int32_t code = 0;
  std::vector<uint8_t> data;
};

// A reply as the component gets it (before any damage a Fault does): command code and data.
struct ReplyRecord {
  uint32_t code = 0;
  std::vector<uint8_t> data;
};

enum class Fault { None, BadCheck, Drop, ShortLength, TinyLength };

// One entry of a listing as the contract lays it out, for listings the emulated disk cannot
// give (a reported size unlike the data, hidden entries, an impossible time, "." entries).
struct ListingEntry {
  std::string name;
  bool dir = false;
  uint64_t size = 0;
  uint8_t attrBits = 0;  // the top 8 bits of the attribute word
  int32_t mjd = 60447;   // 2024-05-17
  uint8_t hour = 12, minute = 34, second = 56;

  std::vector<uint8_t> Bytes() const;
};

// How the entries of each listing part reach the component.
enum class ListingOrder { AsListed, ByName, ByNameReversed };

class EmulatedUsb {
 public:
  EmulatedUsb();
  ~EmulatedUsb();
  EmulatedUsb(const EmulatedUsb&) = delete;
  EmulatedUsb& operator=(const EmulatedUsb&) = delete;

  // The entry points, one member per name of the list, with the list's signature.
#define PVR_TESTING_ENTRY_MEMBER(ret, name, params) ret name params;
  PVRUSB_ENTRY_POINTS(PVR_TESTING_ENTRY_MEMBER)
#undef PVR_TESTING_ENTRY_MEMBER

  // --- the emulated disk, by receiver path ("\\D\\f.rec") ---
  std::filesystem::path HostPath(const std::string& receiverPath) const;
  void AddFolder(const std::string& receiverPath) const;
  void AddFile(const std::string& receiverPath, const std::string& content) const;
  void AppendFile(const std::string& receiverPath, const std::string& content) const;
  // Clears the write permission, which the receiver lists as the read-only attribute.
  void SetReadOnly(const std::string& receiverPath) const;
  // The modification time, which the receiver lists as the entry's local date and time.
  void SetTime(const std::string& receiverPath, const common::LocalDateTime& local) const;
  // The file's bytes, or nothing when there is no such file.
  std::optional<std::string> Content(const std::string& receiverPath) const;
  bool IsFile(const std::string& receiverPath) const;
  void Remove(const std::string& receiverPath) const;  // a file, or a folder with all it holds
  // The disk folder is there (the receiver plugged in) or not.
  void SetAttached(bool attached) const;

  // --- settings of the emulated receiver (they apply from the next InitDevice on, and at once
  // for tests that drive the protocol without the component) ---
  void SetListPartEntries(size_t entries);

  // --- scripted replies ---
  // Queues a reply; each one replaces the next reply the receiver gives.
  void Script(uint32_t code, const std::vector<uint8_t>& data = {});
  void ScriptRaw(std::vector<uint8_t> packet);
  void ClearScript() { script_.clear(); }
  // The first reply to every listing of this folder ("\\V\\") becomes one listing part with
  // these entries. The folder must exist on the disk with few enough entries for one part,
  // so the receiver's next reply ends the listing.
  std::map<std::string, std::vector<ListingEntry>> listings;
  ListingOrder listingOrder = ListingOrder::AsListed;
  // Called for every reply (1-based count, the receiver's reply code) to damage it.
  std::function<Fault(uint64_t n, uint32_t code)> fault;
  bool sendFails = false;  // UsbCommandSend fails without reaching the receiver

  // --- scripted life-cycle outcomes (unset: the receiver's own answer) ---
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

  pvrusbex::TPvrUsb usb;
  std::vector<SentCommand> sent;
  std::vector<int32_t> readLimits;
  std::vector<ReplyRecord> replies;
  std::vector<std::string> arrivals, removals, tasks;
  int vidPidCalls = 0, tryOpenCalls = 0, initCalls = 0;
  void* window = nullptr;  // the window the component gave StartPnpNotice
  void* taskWindow = nullptr;
  uint64_t replyCount = 0;

 private:
  void Restart();  // a fresh receiver session, attached when the disk is there
  void Deliver(uint32_t command, const uint8_t* data, int32_t length);
  // Records a transfer task and starts it on the receiver (unless taskResult decides it).
  int32_t Task(bool toReceiver, const char* receiverPath, const char* pcPath, void* w, int32_t message,
               std::optional<uint64_t> offset);

  platform::ScratchDir scratch_{"pvrdisk"};
  std::filesystem::path disk_;
  pvrsim::Settings settings_;
  std::unique_ptr<pvrsim::Receiver> device_;
  std::deque<std::vector<uint8_t>> script_;
  std::deque<std::vector<uint8_t>> pending_;  // an empty packet stands for a lost reply
  std::vector<uint8_t> drain_ = std::vector<uint8_t>(pvrusb::kReplyLimit);  // takes the receiver's reply
};

}  // namespace pvr::testing
